/*
 * Turns handles into controls or windows and answers questions about them. Positive handles go
 * through ControlFromHandle and negative ones through WindowFromHandle. Visibility and enablement
 * walk parent links up from a control until a non-positive handle ends the chain. The point
 * helpers convert between client points, control-relative points and the packed 16-bit form used
 * as code arguments.
 */
#include "framework/HandleOps.h"

#include "framework/EntryList.h"
#include "framework/SkinWindow.h"

ControlEntry* ControlFromHandle(ObjectHandle handle) {
    // Only ControlEntry builds objects with positive numbers.
    return handle > 0 ? static_cast<ControlEntry*>(ObjectFromHandle(handle)) : nullptr;
}

std::int32_t SendControlCode(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b) {
    ControlEntry* control = ControlFromHandle(handle);
    return control ? control->Dispatch(code, a, b) : 0;
}

HWND HostWindowOf(ObjectHandle handle) {
    if (const ControlEntry* control = ControlFromHandle(handle)) return control->EntryHostWindow();
    if (const SkinWindow* window = WindowFromHandle(handle)) return window->Hwnd();
    return nullptr;
}

ObjectHandle ParentHandle(ObjectHandle handle) {
    const ControlEntry* control = ControlFromHandle(handle);
    return control ? control->EntryParent() : 0;
}
RectRecord ControlRect(ObjectHandle handle) {
    const ControlEntry* control = ControlFromHandle(handle);
    return control ? control->EntryHostRect() : RectRecord{};
}
RectRecord VisibleRect(ObjectHandle handle) {
    const ControlEntry* control = ControlFromHandle(handle);
    return control ? control->EntryClippedRect() : RectRecord{};
}
RectRecord ReadRect(const RectRecord* address) {
    return address ? *address : RectRecord{};
}

bool IsShown(ObjectHandle handle) {
    // Walked as a loop: the parent chain ends at the window (or at a handle that names nothing).
    while (handle > 0) {
        const ControlEntry* control = ControlFromHandle(handle);
        if (!control || !control->EntryVisible()) return false;
        handle = control->EntryParent();
    }
    // For example, a visible control 7 whose parent is window -2 ends the walk at -2 and is shown.
    // If its parent were handle 0, the walk would end at 0 and the control would not be shown.
    return handle < 0;
}

bool IsDisabledHandle(ObjectHandle handle) {
    while (handle > 0) {
        const ControlEntry* control = ControlFromHandle(handle);
        if (!control) return false;
        if (control->EntryDisabled()) return true;
        handle = control->EntryParent();
    }
    // A chain ending at 0 reaches no window, so nothing counts as disabled.
    if (handle == 0) return false;
    const SkinWindow* window = WindowFromHandle(handle);
    return IsWindowEnabled(window ? window->Hwnd() : nullptr) == FALSE;
}

bool IsFocusable(ObjectHandle handle) {
    const ControlEntry* control = ControlFromHandle(handle);
    return control && control->EntryFocusable();
}

bool SwapLeftDownFlag(ObjectHandle handle, bool on) {
    ControlEntry* control = ControlFromHandle(handle);
    // The control's own SwapLeftDown decides the returned previous state, and a missing control
    // answers false.
    return control && control->SwapLeftDown(on);
}

bool SwapRightDownFlag(ObjectHandle handle, bool on) {
    ControlEntry* control = ControlFromHandle(handle);
    return control && control->SwapRightDown(on);
}

namespace orvo::framework {

bool PointInRect(const RectRecord& rect, const PointRecord& point) {
    // In 64 bits: a rectangle near the end of the range must not wrap.
    const std::int64_t x = point.x;
    const std::int64_t y = point.y;
    return rect.left < x && x < std::int64_t{rect.left} + rect.width && rect.top < y &&
           y < std::int64_t{rect.top} + rect.height;
}

std::int32_t LoWord(std::int32_t value) {
    return value & 0xFFFF;
}
std::int32_t HiWord(std::int32_t value) {
    // The shift keeps the sign: 0xFFFF0003 gives -1 here, and its LoWord gives 3.
    return value >> 16;
}
PointRecord MakePoint(std::int32_t x, std::int32_t y) {
    return PointRecord{x, y};
}

PointRecord SubtractPoint(PointRecord& point, const PointRecord& origin) {
    point.x -= origin.x;
    point.y -= origin.y;
    return point;
}

std::int32_t PackPoint(const PointRecord& point) {
    // For example, x -1 and y 2 pack to 0x0002FFFF, since x keeps only its low 16 bits.
    const auto y = static_cast<std::uint32_t>(point.y) << 16;
    const auto x = static_cast<std::uint32_t>(point.x) & 0xFFFFu;
    return static_cast<std::int32_t>(y | x);
}

}  // namespace orvo::framework

bool PrevEntryOrLast(ObjectHandle& handle) {
    // Starting from 0 makes a backward walk begin at the list's last entry.
    handle = handle == 0 ? EntryList.last : PrevEntry(handle);
    return handle != 0;
}
