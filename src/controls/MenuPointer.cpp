/*
 * Hooks a menu window's messages so that it holds the pointer capture while visible and focused,
 * and turns any press outside its screen rectangle into a consumed message that moves the
 * activation away from it.
 */
#include "controls/MenuPointer.h"

#include "platform/kernel/Threads.h"

namespace {

bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

// Bit 0x8000 of GetKeyState is set while the button is down.
bool AnyButtonDown() {
    return (GetKeyState(VK_LBUTTON) & 0x8000) || (GetKeyState(VK_RBUTTON) & 0x8000) ||
           (GetKeyState(VK_MBUTTON) & 0x8000);
}

}  // namespace

void HoldPointerForMenu(HWND menu) {
    if (IsWindowVisible(menu)) SetCapture(menu);
}

std::int32_t MenuPointerHook(HWND hwnd, UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
    if (message == WM_SHOWWINDOW && !wparam) {
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        // The capture is taken back only when no button is down, so a drag held by a row control
        // is not cut off.
        if (GetCapture() != hwnd && IsWindowVisible(hwnd) && GetFocus() == hwnd && !AnyButtonDown()) SetCapture(hwnd);
        return 0;
    }
    if (!IsPress(message)) return 0;
    // The point from the pointer itself: the message's window coordinates are out of range outside it.
    POINT point{};
    RECT rect{};
    GetCursorPos(&point);
    if (!GetWindowRect(hwnd, &rect)) return 0;
    // A press inside the window passes on unhandled.
    if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom) return 0;
    if (GetCapture() == hwnd) ReleaseCapture();
    const HWND under = WindowFromPoint(point);
    if (under && under != hwnd && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
        SetActiveWindow(under);
    } else {
        SetActiveWindow(nullptr);
    }
    if (result) *result = 0;
    return 1;
}
