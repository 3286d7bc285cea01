#pragma once
// Operations on toolkit objects by their ObjectHandle (a positive handle names a control, a negative
// one a window). UI thread only.

#include <cstdint>

#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

// The control's Dispatch result; 0, and no call, for a handle <= 0 or one that names no control.
std::int32_t SendControlCode(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b);
// A control's host window or a window's own; 0 for 0 and for handles that name nothing.
HWND HostWindowOf(ObjectHandle handle);
