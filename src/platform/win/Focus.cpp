// Activation, keyboard focus, mouse capture, mouse tracking and the key state.
// Threads: activation, focus and capture belong to the calling thread's queue; the pointer, the
// window under it and the capture mirror are kept in State (State::mutex).

#include "platform/win/Input.h"

#include <algorithm>

#include "platform/kernel/Clock.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// Moves the window to the front of z_order under State::mutex and makes it the foreground window.
// A WS_EX_TOPMOST window goes to the very front. Any other window goes just after the leading run
// of topmost windows; an entry that no longer resolves ends that run.
void BringToTop(const WindowPtr& w) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    auto& z = s.z_order;
    z.erase(std::remove(z.begin(), z.end(), w->hwnd), z.end());
    auto it = z.begin();
    if (!(w->ex_style & WS_EX_TOPMOST)) {
        while (it != z.end()) {
            WindowPtr o = FindLocked(*it);
            if (!o || !(o->ex_style & WS_EX_TOPMOST)) break;
            ++it;
        }
    }
    z.insert(it, w->hwnd);
    s.foreground = w->hwnd;
}

bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

// Sets or clears only the down bit 0x80; the toggle bit 0x01 is left as it is.
void SetKey(BYTE* keys, int vk, bool down) {
    if (down) {
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= static_cast<BYTE>(~0x80);
    }
}

// Ends tracking as well, so each TrackMouseEvent call yields at most one WM_MOUSELEAVE.
void PostLeave(const WindowPtr& w) {
    w->track_leave = false;
    w->leave_deferred = false;
    MSG m{};
    m.hwnd = w->hwnd;
    m.message = WM_MOUSELEAVE;
    m.time = GetTickCount();
    PostToQueue(*w->queue, m);
}

}  // namespace

namespace orvo::win {

// The window is always brought to the top, even when it is already active; in that case only owned
// windows and focus are refreshed, and no WM_ACTIVATE is sent. Otherwise the old window gets
// WA_INACTIVE before the new one gets `how`.
void ActivateWindow(const WindowPtr& w, UINT how) {
    ThreadQueue& q = *w->queue;
    const HWND hwnd = w->hwnd;
    BringToTop(w);
    if (q.active == hwnd) {
        KeepOwnedAbove(hwnd);
        if (q.focus != hwnd) SetFocusInternal(q, hwnd);
        return;
    }
    const HWND old = q.active;
    q.active = hwnd;
    // An activation reported by the desktop is not raised back through the backend, since the
    // desktop has already done it.
    if (!FromDesktop()) Backend().Raise(hwnd, true);
    KeepOwnedAbove(hwnd);
    if (WindowPtr o = Find(old)) CallProc(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    // The old window's WM_ACTIVATE handler may destroy this window or activate another one, so a
    // stale activation is not sent.
    if (!w->alive.load() || q.active != hwnd) return;
    CallProc(w, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(how), w->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

// Clears the thread's active window and the global foreground only if it still names that window.
// It sends WA_INACTIVE with `next` in lParam, then drops keyboard focus.
void DeactivateThread(ThreadQueue& q, HWND next) {
    if (q.active) {
        const HWND old = q.active;
        q.active = nullptr;
        {
            State& s = GetState();
            std::lock_guard lock(s.mutex);
            if (s.foreground == old) s.foreground = nullptr;
        }
        if (WindowPtr o = Find(old))
            CallProc(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(next));
    }
    if (q.focus) SetFocusInternal(q, nullptr);
}

// WM_KILLFOCUS goes out before WM_SETFOCUS, and its handler may move the focus again. That is why
// q.focus is re-checked before text input is turned on and WM_SETFOCUS is sent. Text input is
// turned off only when the focus ends up empty.
void SetFocusInternal(ThreadQueue& q, HWND hwnd) {
    if (q.focus == hwnd) return;
    const HWND old = q.focus;
    q.focus = hwnd;
    if (WindowPtr o = Find(old)) CallProc(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && q.focus == hwnd) {
        Backend().SetTextInput(hwnd, true);
        if (WindowPtr n = Find(hwnd)) CallProc(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    } else if (!q.focus && old) {
        Backend().SetTextInput(old, false);
    }
}

// Clears the thread's capture and the global mirror, the latter only if it still names this
// window. The window under the pointer is then recomputed, because deliveries during the capture
// went to the capture window.
void ReleaseCaptureInternal(ThreadQueue& q) {
    const HWND old = q.capture;
    if (!old) return;
    q.capture = nullptr;
    HWND over;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        if (s.capture == old) s.capture = nullptr;
        over = WindowFromPointLocked(s.pointer, nullptr);
        s.mouse_window = over;
    }
    Backend().SetMouseCapture(old, false);
    WindowPtr w = Find(old);
    if (w) CallProc(w, WM_CAPTURECHANGED, 0, 0);
    // A leave held back while the capture was on is posted now if the pointer is outside.
    if (w && w->alive.load() && (w->leave_deferred || w->track_leave) && over != old) PostLeave(w);
}

// Keeps the thread's key snapshot as of the message just retrieved. Once has_input_state is set,
// GetKeyState reads this table instead of the async one.
void ApplyInputState(ThreadQueue& q, const MSG& msg) {
    q.has_input_state = true;
    BYTE* keys = q.keys;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
            const int vk = static_cast<int>(msg.wParam & 0xFF);
            const bool extended = (msg.lParam >> 24) & 1;
            const int scan = static_cast<int>((msg.lParam >> 16) & 0xFF);
            // The lock toggle flips only on a fresh press. An autorepeat, where 0x80 is already
            // set, leaves it alone: two Caps Lock downs without an up toggle once.
            if (down && !(keys[vk] & 0x80) && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) {
                keys[vk] ^= 0x01;
            }
            SetKey(keys, vk, down);
            int side = 0;
            if (vk == VK_CONTROL) side = extended ? VK_RCONTROL : VK_LCONTROL;
            if (vk == VK_MENU) side = extended ? VK_RMENU : VK_LMENU;
            if (vk == VK_SHIFT) side = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
            // The generic key is down while either side is down. The right variant is the left
            // code plus one (0xA0/0xA1 and so on). So with both shifts held, releasing right shift
            // keeps VK_SHIFT down.
            if (side) {
                SetKey(keys, side, down);
                const int l = vk == VK_CONTROL ? VK_LCONTROL : vk == VK_MENU ? VK_LMENU : VK_LSHIFT;
                SetKey(keys, vk, ((keys[l] | keys[l + 1]) & 0x80) != 0);
            }
            break;
        }
        default:
            // Wheel messages leave the button bits as they were.
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL &&
                msg.message != WM_MOUSEHWHEEL) {
                SetKey(keys, VK_LBUTTON, (msg.wParam & MK_LBUTTON) != 0);
                SetKey(keys, VK_RBUTTON, (msg.wParam & MK_RBUTTON) != 0);
                SetKey(keys, VK_MBUTTON, (msg.wParam & MK_MBUTTON) != 0);
            }
            break;
    }
}

// Returns false when the message must be dropped (the ...ANDEAT answers). A press on an inactive
// window of a thread without capture asks WM_MOUSEACTIVATE first, unless the window has
// WS_EX_NOACTIVATE. WM_SETCURSOR is skipped while a capture is held.
bool PrepareMouseMessage(ThreadQueue& q, const MSG& msg) {
    WindowPtr w = Find(msg.hwnd);
    if (!w) return true;
    if (IsButtonDown(msg.message) && q.active != msg.hwnd && !q.capture && !(w->ex_style & WS_EX_NOACTIVATE)) {
        const LRESULT r = CallProc(w, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(msg.hwnd),
                                   MAKELPARAM(HTCLIENT, static_cast<int>(msg.message)));
        if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && w->alive.load()) ActivateWindow(w, WA_CLICKACTIVE);
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
    }
    if (!q.capture && w->alive.load()) {
        CallProc(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                 MAKELPARAM(HTCLIENT, static_cast<int>(msg.message)));
    }
    return true;
}

// Swaps the recorded window under the pointer and reads the capture under one lock. Staying over,
// or re-entering, a window cancels its pending leave. Leaving a tracked window posts
// WM_MOUSELEAVE, or defers it while any capture is held.
void UpdateMouseWindow(HWND now_over) {
    HWND prev;
    HWND capture;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        prev = s.mouse_window;
        s.mouse_window = now_over;
        capture = s.capture;
    }
    if (prev == now_over) {
        if (WindowPtr w = Find(now_over)) w->leave_deferred = false;
        return;
    }
    if (WindowPtr w = Find(now_over)) w->leave_deferred = false;
    WindowPtr p = Find(prev);
    if (!p || !p->track_leave) return;
    if (capture) {
        p->leave_deferred = true;  // posted at ReleaseCapture if the pointer is still outside
    } else {
        PostLeave(p);
    }
}

}  // namespace orvo::win

// NULL clears the focus. A window of another thread fails with NULL. The activation may already
// move the focus through the WM_ACTIVATE handler or destroy the window, hence the checks before
// setting it here.
HWND SetFocus(HWND hwnd) {
    QueuePtr q = CurrentQueue();
    const HWND old = q->focus;
    if (!hwnd) {
        SetFocusInternal(*q, nullptr);
        return old;
    }
    WindowPtr w = FindOwn(hwnd);
    if (!w) return nullptr;
    if (q->active != hwnd) ActivateWindow(w, WA_ACTIVE);
    if (w->alive.load() && q->focus != hwnd) SetFocusInternal(*q, hwnd);
    return old;
}

HWND GetFocus() {
    return CurrentQueue()->focus;
}

// NULL deactivates the thread's window and also drops its focus.
HWND SetActiveWindow(HWND hwnd) {
    QueuePtr q = CurrentQueue();
    const HWND old = q->active;
    if (!hwnd) {
        DeactivateThread(*q, nullptr);
        return old;
    }
    WindowPtr w = FindOwn(hwnd);
    if (!w) return nullptr;
    ActivateWindow(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return CurrentQueue()->active;
}

// Succeeds for any window of the calling thread, through the same path as SetActiveWindow.
BOOL SetForegroundWindow(HWND hwnd) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    ActivateWindow(w, WA_ACTIVE);
    return TRUE;
}

// Sets both the thread's capture and the global mirror that mouse delivery reads. A different
// previous capture window gets WM_CAPTURECHANGED with the new window in lParam.
HWND SetCapture(HWND hwnd) {
    QueuePtr q = CurrentQueue();
    WindowPtr w = FindOwn(hwnd);
    if (!w) return nullptr;
    const HWND old = q->capture;
    q->capture = hwnd;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        s.capture = hwnd;
    }
    Backend().SetMouseCapture(hwnd, true);
    if (old && old != hwnd) {
        if (WindowPtr o = Find(old)) CallProc(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    ReleaseCaptureInternal(*CurrentQueue());
    return TRUE;
}

HWND GetCapture() {
    return CurrentQueue()->capture;
}

// TME_QUERY reports the window currently under the pointer if it is tracked, whatever hwndTrack
// says. Without TME_LEAVE the call succeeds and changes nothing.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    if (!tme || tme->cbSize < 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (tme->dwFlags & TME_QUERY) {
        QueuePtr q = CurrentQueue();
        tme->dwFlags = 0;
        tme->hwndTrack = nullptr;
        State& s = GetState();
        HWND over;
        {
            std::lock_guard lock(s.mutex);
            over = s.mouse_window;
        }
        if (WindowPtr w = Find(over); w && w->track_leave) {
            tme->dwFlags = TME_LEAVE;
            tme->hwndTrack = over;
        }
        return TRUE;
    }
    WindowPtr w = FindOwn(tme->hwndTrack);
    if (!w) return FALSE;
    if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
    if (tme->dwFlags & TME_CANCEL) {
        w->track_leave = false;
        w->leave_deferred = false;
        return TRUE;
    }
    w->track_leave = true;
    HWND over;
    HWND capture;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        over = WindowFromPointLocked(s.pointer, nullptr);
        capture = s.capture;
    }
    // A pointer already outside gets its leave at once, or at ReleaseCapture while a capture is
    // held.
    if (over != w->hwnd) {
        if (capture) {
            w->leave_deferred = true;
        } else {
            PostLeave(w);
        }
    }
    return TRUE;
}

SHORT GetKeyState(int vk) {
    QueuePtr q = CurrentQueue();
    BYTE k;
    if (q->has_input_state) {
        k = q->keys[vk & 0xFF];
    } else {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        k = s.async_keys[vk & 0xFF];
    }
    // The down bit becomes 0xFF80, a negative SHORT, so a "< 0" test sees a held key; bit 0
    // carries the toggle. For example, k = 0x81 gives 0xFF81.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    QueuePtr q = CurrentQueue();
    BYTE k;
    if (q->has_input_state) {
        k = q->keys[vk & 0xFF];
    } else {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        k = s.async_keys[vk & 0xFF];
    }
    // Reports only the down bit, as 0x8000.
    return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    State& s = GetState();
    bool held;
    {
        std::lock_guard lock(s.mutex);
        held = s.host_pointer_held;
    }
    POINT live;
    // The live pointer is read only on the display thread and when no host-reported click is held.
    // The lock is not held across the backend call.
    if (display::Backend* b = display::Existing(); !held && b && display::IsDisplayThread() && b->GetPointer(&live)) {
        std::lock_guard lock(s.mutex);
        s.pointer = live;
    }
    std::lock_guard lock(s.mutex);
    *pt = s.pointer;
    return TRUE;
}

namespace orvo::win {

// Held until the next mouse event from the backend clears host_pointer_held.
void SetHostPointer(POINT pt) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.pointer = pt;
    s.host_pointer_held = true;
}

}  // namespace orvo::win

// After warping the backend pointer (if a backend exists), a synthetic MouseMove updates the
// stored pointer and the window under it and posts WM_MOUSEMOVE. Always returns TRUE.
BOOL SetCursorPos(int x, int y) {
    if (display::Backend* b = display::Existing()) b->WarpPointer(x, y);
    display::Event e;
    e.type = display::Event::Type::MouseMove;
    e.x = x;
    e.y = y;
    DeliverEvent(e);
    return TRUE;
}
