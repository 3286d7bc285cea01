// Turns the display backend's events (and the testing hooks' injected ones) into Windows input
// messages: mouse messages to the capture window or the window under the pointer (double clicks
// for CS_DBLCLKS classes: the same button again within 500 ms and 4x4 pixels), the wheel in units of
// 120 to the window under the pointer (else the focus window), keys to the focus window, text as
// WM_CHAR per UTF-16 unit, composition as WM_IME_COMPOSITION, and the window manager's activation,
// close, minimise and expose requests.
// Threads: runs on the display thread (or the test's thread); messages go to the window's queue.

#include <algorithm>
#include <cstdlib>

#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/Ime.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;
using orvo::display::Event;

namespace {

thread_local bool t_from_desktop = false;

WPARAM MouseFlags(const BYTE* keys) {
    WPARAM f = 0;
    if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// The focus window that keyboard input goes to: the foreground thread's focus.
WindowPtr KeyboardTarget() {
    HWND foreground;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        foreground = s.foreground;
    }
    QueuePtr q;
    if (WindowPtr f = Find(foreground)) {
        q = f->queue;
    } else {
        q = CurrentQueue();
    }
    WindowPtr w = Find(q->focus);
    if (!w || (w->style & WS_DISABLED)) return nullptr;
    return w;
}

void PostTo(const WindowPtr& w, UINT message, WPARAM wp, LPARAM lp, POINT pt) {
    MSG m{};
    m.hwnd = w->hwnd;
    m.message = message;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = pt;
    PostInput(*w->queue, m);
}

void DeliverMouse(const Event& e) {
    State& s = GetState();
    const POINT pt{e.x, e.y};
    HWND over;
    HWND capture;
    WPARAM flags;
    {
        std::lock_guard lock(s.mutex);
        s.pointer = pt;
        s.host_pointer_held = false;
        if (e.type == Event::Type::MouseButton) {
            const int vk = e.button == 1 ? VK_LBUTTON : e.button == 2 ? VK_RBUTTON : VK_MBUTTON;
            if (e.down) {
                s.async_keys[vk] |= 0x80;
            } else {
                s.async_keys[vk] &= static_cast<BYTE>(~0x80);
            }
        }
        over = WindowFromPointLocked(pt, e.window);
        capture = s.capture;
        flags = MouseFlags(s.async_keys);
    }
    UpdateMouseWindow(over);

    if (e.type == Event::Type::MouseWheel) {
        // The window under the pointer scrolls, focused or not (as Windows does by default since 10);
        // with none of ours there, or a disabled one, the focus window as before.
        WindowPtr target = Find(over);
        if (!target || (target->style & WS_DISABLED)) target = KeyboardTarget();
        if (!target || e.wheel_delta == 0) return;
        PostTo(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(flags), e.wheel_delta), MAKELPARAM(e.x, e.y), pt);
        return;
    }

    WindowPtr w = Find(capture ? capture : over);
    if (!w) return;
    if (!capture && (w->style & WS_DISABLED)) {
        // A disabled window gets no input; a press on it brings forward the box it waits for.
        if (e.type == Event::Type::MouseButton && e.down && w->queue->thread_id == CurrentThreadNumber()) {
            (void)ActivateEnabledPopup(w);
        }
        return;
    }
    const int cx = e.x - w->rect.left;
    const int cy = e.y - w->rect.top;
    const LPARAM lp = MAKELPARAM(cx, cy);
    if (e.type == Event::Type::MouseMove) {
        PostTo(w, WM_MOUSEMOVE, flags, lp, pt);
        return;
    }
    UINT down_msg = WM_LBUTTONDOWN;
    if (e.button == 2) down_msg = WM_RBUTTONDOWN;
    if (e.button == 3) down_msg = WM_MBUTTONDOWN;
    if (!e.down) {
        PostTo(w, down_msg + 1, flags, lp, pt);
        return;
    }
    UINT message = down_msg;
    const uint64_t now = orvo::clock::NowMs();
    {
        std::lock_guard lock(s.mutex);
        const bool dbl = (w->cls->style & CS_DBLCLKS) && s.last_click_window == w->hwnd &&
                         s.last_click_message == down_msg && now - s.last_click_time <= GetDoubleClickTime() &&
                         std::abs(e.x - s.last_click_pt.x) <= 2 && std::abs(e.y - s.last_click_pt.y) <= 2;
        if (dbl) {
            message = down_msg + 2;  // WM_xBUTTONDBLCLK; a third press starts again
            s.last_click_window = nullptr;
        } else {
            s.last_click_window = w->hwnd;
            s.last_click_message = down_msg;
            s.last_click_time = now;
            s.last_click_pt = pt;
        }
    }
    PostTo(w, message, flags, lp, pt);
}

void DeliverKey(const Event& e) {
    State& s = GetState();
    const int vk = e.vk & 0xFF;
    bool alt;
    bool ctrl;
    bool was_down;
    {
        std::lock_guard lock(s.mutex);
        // Keys that the input method takes while it composes are its own.
        if (s.composing) return;
        was_down = (s.async_keys[vk] & 0x80) != 0;
        if (e.down) {
            s.async_keys[vk] |= 0x80;
        } else {
            s.async_keys[vk] &= static_cast<BYTE>(~0x80);
        }
        alt = (s.async_keys[VK_MENU] & 0x80) != 0;
        ctrl = (s.async_keys[VK_CONTROL] & 0x80) != 0;
    }
    WindowPtr w = KeyboardTarget();
    if (!w) return;
    const bool sys = (alt && !ctrl) || vk == VK_F10;
    UINT message = e.down ? WM_KEYDOWN : WM_KEYUP;
    if (sys) message = e.down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    uint32_t lp = 1u | (static_cast<uint32_t>(e.scancode & 0xFF) << 16);
    if (e.extended) lp |= 1u << 24;
    if (alt) lp |= 1u << 29;
    if (!e.down || was_down || e.repeat) lp |= 1u << 30;
    if (!e.down) lp |= 1u << 31;
    POINT pt;
    {
        std::lock_guard lock(s.mutex);
        pt = s.pointer;
    }
    PostTo(w, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<int32_t>(lp)), pt);
}

void DeliverText(const Event& e) {
    WindowPtr w = KeyboardTarget();
    State& s = GetState();
    bool composing;
    POINT pt;
    {
        std::lock_guard lock(s.mutex);
        composing = s.composing;
        if (e.type == Event::Type::Text) s.composing = false;
        if (e.type == Event::Type::TextEditing) s.composing = !e.text.empty();
        pt = s.pointer;
    }
    if (!w) return;
    if (e.type == Event::Type::TextEditing) {
        if (!e.text.empty()) PostTo(w, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS, pt);
        return;
    }
    const std::u16string units = orvo::cp::Utf8ToWide(e.text);
    if (composing) {
        // The composition's result: WM_IME_CHAR, which DefWindowProc turns into WM_CHAR.
        PostTo(w, WM_IME_COMPOSITION, 0, GCS_RESULTSTR, pt);
        for (char16_t u : units) PostTo(w, WM_IME_CHAR, u, 1, pt);
        return;
    }
    for (char16_t u : units) PostTo(w, WM_CHAR, u, 1, pt);
}

class Router final : public orvo::display::EventSink {
  public:
    void OnDisplayEvent(const Event& event) override { DeliverEvent(event); }
};

}  // namespace

namespace orvo::win {

display::EventSink& Sink() {
    static Router* router = new Router();
    return *router;
}

void DeliverEvent(const Event& e) {
    switch (e.type) {
        case Event::Type::MouseMove:
        case Event::Type::MouseButton:
        case Event::Type::MouseWheel:
            DeliverMouse(e);
            break;
        case Event::Type::MouseLeftAll: {
            // The desktop also reports a leave when a grab or a raise moves its idea of the pointer's
            // window: the window under the live pointer decides, and a leave goes out only when the
            // pointer is really outside the window it was over.
            POINT live{};
            const bool known = orvo::display::IsDisplayThread() && Backend().GetPointer(&live);
            HWND capture;
            HWND over = nullptr;
            {
                State& s = GetState();
                std::lock_guard lock(s.mutex);
                capture = s.capture;
                if (known) {
                    s.pointer = live;
                    over = WindowFromPointLocked(live, nullptr);
                }
            }
            if (!capture) UpdateMouseWindow(over);
            break;
        }
        case Event::Type::Key:
            DeliverKey(e);
            break;
        case Event::Type::Text:
        case Event::Type::TextEditing:
            DeliverText(e);
            break;
        case Event::Type::FocusGained: {
            WindowPtr w = Find(e.window);
            if (!w || w->queue->thread_id != CurrentThreadNumber() || w->queue->active == w->hwnd) break;
            if (!(w->style & WS_VISIBLE)) break;
            // The desktop activated a window that waits for a box: the box takes the activation.
            if (w->style & WS_DISABLED) {
                (void)ActivateEnabledPopup(w);
                break;
            }
            t_from_desktop = true;
            ActivateWindow(w, WA_ACTIVE);
            t_from_desktop = false;
            break;
        }
        case Event::Type::FocusLost: {
            WindowPtr w = Find(e.window);
            if (!w || w->queue->thread_id != CurrentThreadNumber() || w->queue->active != w->hwnd) break;
            DeactivateThread(*w->queue, nullptr);
            break;
        }
        case Event::Type::CloseRequested:
            if (Find(e.window)) SendMessageW(e.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Event::Type::Minimized:
            if (WindowPtr w = Find(e.window); w && !w->minimized) {
                w->minimized = true;
                w->style |= WS_MINIMIZE;
                CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case Event::Type::Restored:
            if (WindowPtr w = Find(e.window); w && w->minimized) {
                w->minimized = false;
                w->style &= ~WS_MINIMIZE;
                CallProc(w, WM_SIZE, SIZE_RESTORED,
                         MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
            }
            break;
        case Event::Type::Exposed:
            if (WindowPtr w = Find(e.window)) PresentWindow(w);
            break;
        case Event::Type::Wake:
            break;
    }
}

bool FromDesktop() {
    return t_from_desktop;
}

}  // namespace orvo::win
