#pragma once
// Operations on toolkit objects by their ObjectHandle (a positive handle names a control, a negative
// one a window), and the small point helpers of the input routing. UI thread only.

#include <cstdint>

#include "framework/ControlEntry.h"
#include "framework/RectRecord.h"
#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

// The control's Dispatch result; 0, and no call, for a handle <= 0 or one that names no control.
std::int32_t SendControlCode(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b);
// A control's host window or a window's own; 0 for 0 and for handles that name nothing.
HWND HostWindowOf(ObjectHandle handle);

// The control's parent; 0 for a handle <= 0.
ObjectHandle ParentHandle(ObjectHandle handle);
// Copies of the control's rectangle in host coordinates and of its clipped part; all 0 for a
// handle <= 0.
RectRecord ControlRect(ObjectHandle handle);
RectRecord VisibleRect(ObjectHandle handle);
// A copy of the rectangle at the address; all 0 for null.
RectRecord ReadRect(const RectRecord* address);
// False for 0; true for a window, whatever its visibility; a control is shown when it and every
// control ancestor are visible.
bool IsShown(ObjectHandle handle);
// False for 0; a window is disabled when the system says so; a control when it or an ancestor is.
bool IsDisabledHandle(ObjectHandle handle);
bool IsFocusable(ObjectHandle handle);
// Set a control's leftDown (rightDown) flag; true when it was set before. False for handle 0.
bool SwapLeftDownFlag(ObjectHandle handle, bool on);
bool SwapRightDownFlag(ObjectHandle handle, bool on);

// The point helpers of the input routing; in a namespace of their own, since the control base
// keeps a PackPoint of its own for its hooks.
namespace orvo::framework {

// Strictly inside: left < x < left + width and top < y < top + height, so a rectangle's left
// column and top row miss.
bool PointInRect(const RectRecord& rect, const PointRecord& point);
// The low 16 bits, unsigned; the high 16 bits of the 32-bit value, sign kept.
std::int32_t LoWord(std::int32_t value);
std::int32_t HiWord(std::int32_t value);
PointRecord MakePoint(std::int32_t x, std::int32_t y);
// point - origin; the first argument is changed too.
PointRecord SubtractPoint(PointRecord& point, const PointRecord& origin);
// (y << 16) | (x & 0xFFFF): each coordinate truncated to 16 bits.
std::int32_t PackPoint(const PointRecord& point);

}  // namespace orvo::framework

// Moves the variable to its entry's previous entry, or to the last entry of EntryList when it holds
// 0; false when the result is 0.
bool PrevEntryOrLast(ObjectHandle& handle);
