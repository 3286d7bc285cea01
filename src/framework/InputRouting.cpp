// Routing of a window's messages to its controls:
//   WM_CHAR, WM_KEYDOWN, WM_KEYUP        -> codes 11, 12, 13 (a = wParam) to the focused control
//   WM_LBUTTONDOWN/UP/DBLCLK, WM_R...    -> codes 14-21 (a = packed point) to the captured control,
//                                           else the one under the pointer; a release to the control
//                                           whose down flag is set adds the click (16, 20); a press
//                                           on a focusable control moves the focus (3 to it, 4 to
//                                           the old one)
//   WM_MOUSEMOVE                         -> 26 to the captured control; without a capture the hot
//                                           control follows the pointer (28 to the old, 27 to the
//                                           new) and 26 goes to the one under the pointer
//   WM_MOUSEWHEEL                        -> 22 (a = notches, truncated) to the focused control
//   WM_MOUSELEAVE                        -> 28 to the hot control, which is cleared
//   WM_SETFOCUS, WM_KILLFOCUS            -> 3, 4 (a = 0) to the focused control
//   anything else                        -> 32 (a = message, b = ControlMessageParams*) to the focused
//                                           control
// Codes for handle 0 are dropped, and every property of a destroyed window reads 0, so a handler
// that closes the window ends the routing quietly.

#include "framework/InputRouting.h"

#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/WindowProperties.h"

using namespace orvo::framework;

namespace {

constexpr int kWheelNotch = 120;

ObjectHandle PropHandle(HWND hwnd, WindowProperty property) {
    return static_cast<ObjectHandle>(GetWindowProp(hwnd, property));
}

PointRecord MessagePoint(LPARAM lparam) {
    const auto packed = static_cast<std::int32_t>(lparam);
    return MakePoint(LoWord(packed), HiWord(packed));
}

// The point relative to the control's own top-left corner, packed into 16 + 16 bits.
LPARAM PointFor(ObjectHandle control, PointRecord point) {
    const RectRecord rect = ControlRect(control);
    return PackPoint(SubtractPoint(point, MakePoint(rect.left, rect.top)));
}

void MoveFocusOnPress(HWND hwnd, ObjectHandle target) {
    const ObjectHandle focused = PropHandle(hwnd, PropFocusedControl);
    if (target == focused || !IsFocusable(target)) return;
    SetWindowProp(hwnd, PropFocusedControl, target);
    SendControlCode(target, kCodeFocus, focused, 0);
    SendControlCode(focused, kCodeBlur, target, 0);
}

void RouteButton(HWND hwnd, UINT message, LPARAM lparam) {
    const PointRecord point = MessagePoint(lparam);
    ObjectHandle target = PropHandle(hwnd, PropCapturedControl);
    if (target == 0) target = ControlAtPoint(hwnd, point);
    if (target == 0) return;
    const LPARAM a = PointFor(target, point);
    switch (message) {
        case WM_LBUTTONDOWN:
            SendControlCode(target, kCodeLeftDown, a, 0);
            SwapLeftDownFlag(target, true);
            MoveFocusOnPress(hwnd, target);
            break;
        case WM_LBUTTONUP:
            SendControlCode(target, kCodeLeftUp, a, 0);
            if (SwapLeftDownFlag(target, false)) SendControlCode(target, kCodeClick, a, 0);
            break;
        case WM_LBUTTONDBLCLK:
            SendControlCode(target, kCodeDoubleClick, a, 0);
            break;
        case WM_RBUTTONDOWN:
            SendControlCode(target, kCodeRightDown, a, 0);
            SwapRightDownFlag(target, true);
            MoveFocusOnPress(hwnd, target);
            break;
        case WM_RBUTTONUP:
            SendControlCode(target, kCodeRightUp, a, 0);
            if (SwapRightDownFlag(target, false)) SendControlCode(target, kCodeRightClick, a, 0);
            break;
        case WM_RBUTTONDBLCLK:
            SendControlCode(target, kCodeRightDoubleClick, a, 0);
            break;
        default:
            break;
    }
}

// The control under the pointer that takes the wheel, or its nearest parent that does; else the
// focused control. The wheel message's point is in screen coordinates.
ObjectHandle WheelTarget(HWND hwnd, LPARAM lparam) {
    POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (ScreenToClient(hwnd, &pt)) {
        for (ObjectHandle c = ControlAtPoint(hwnd, MakePoint(pt.x, pt.y)); c > 0; c = ParentHandle(c)) {
            const ControlEntry* control = ControlFromHandle(c);
            if (control && control->TakesWheel()) return c;
        }
    }
    return PropHandle(hwnd, PropFocusedControl);
}

void RouteMouseMove(HWND hwnd, LPARAM lparam) {
    const PointRecord point = MessagePoint(lparam);
    const ObjectHandle captured = PropHandle(hwnd, PropCapturedControl);
    if (captured != 0) {
        SendControlCode(captured, kCodeMouseMove, PointFor(captured, point), 0);
        return;
    }
    const ObjectHandle under = ControlAtPoint(hwnd, point);
    const ObjectHandle hot = PropHandle(hwnd, PropHotControl);
    if (under != hot) {
        SetWindowProp(hwnd, PropHotControl, under);
        SendControlCode(hot, kCodeMouseLeave, 0, 0);
        SendControlCode(under, kCodeMouseEnter, 0, 0);
    }
    if (under != 0) SendControlCode(under, kCodeMouseMove, PointFor(under, point), 0);
}

}  // namespace

ObjectHandle ControlAtPoint(HWND hwnd, PointRecord point) {
    const ObjectHandle window = PropHandle(hwnd, PropWindowHandle);
    if (window == 0) return 0;
    const SkinWindow* own = WindowFromHandle(window);
    ObjectHandle entry = own ? own->NewerWindow() : 0;
    // One table look-up per entry: this walk runs on every mouse move. From the next newer window's
    // entry one step back is the last entry of this window's block (the list's end for the newest).
    if (entry == 0) {
        entry = EntryList.last;
    } else {
        const ToolkitObject* newer = ObjectFromHandle(entry);
        entry = newer ? newer->m_prev_entry : 0;
    }
    while (entry > 0) {
        const auto* control = static_cast<const ControlEntry*>(ObjectFromHandle(entry));
        if (!control) return 0;
        if (PointInRect(control->EntryClippedRect(), point) && IsShown(entry) && !IsDisabledHandle(entry)) return entry;
        entry = control->m_prev_entry;
    }
    return 0;
}

void RouteToControls(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CHAR:
            SendControlCode(PropHandle(hwnd, PropFocusedControl), kCodeChar, static_cast<LPARAM>(wparam), 0);
            break;
        case WM_KEYDOWN:
            SendControlCode(PropHandle(hwnd, PropFocusedControl), kCodeKeyDown, static_cast<LPARAM>(wparam), 0);
            break;
        case WM_KEYUP:
            SendControlCode(PropHandle(hwnd, PropFocusedControl), kCodeKeyUp, static_cast<LPARAM>(wparam), 0);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            RouteButton(hwnd, message, lparam);
            break;
        case WM_MOUSEMOVE:
            RouteMouseMove(hwnd, lparam);
            break;
        case WM_MOUSEWHEEL:
            SendControlCode(WheelTarget(hwnd, lparam), kCodeWheel, GET_WHEEL_DELTA_WPARAM(wparam) / kWheelNotch, 0);
            break;
        case WM_MOUSELEAVE:
            SendControlCode(PropHandle(hwnd, PropHotControl), kCodeMouseLeave, 0, 0);
            SetWindowProp(hwnd, PropHotControl, 0);
            break;
        case WM_SETFOCUS:
            SendControlCode(PropHandle(hwnd, PropFocusedControl), kCodeFocus, 0, 0);
            break;
        case WM_KILLFOCUS:
            SendControlCode(PropHandle(hwnd, PropFocusedControl), kCodeBlur, 0, 0);
            break;
        default: {
            const ObjectHandle focused = PropHandle(hwnd, PropFocusedControl);
            if (focused == 0) break;
            ControlMessageParams params{lparam, wparam};
            SendControlCode(focused, kCodeMessage, static_cast<LPARAM>(message), reinterpret_cast<LPARAM>(&params));
            break;
        }
    }
}
