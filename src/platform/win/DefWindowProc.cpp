// DefWindowProcW: the default behaviours of a frameless top-level window, and the modal move and
// size loops. Handled: WM_NCCREATE (takes the title), WM_CLOSE (destroys), WM_SETTEXT/WM_GETTEXT/
// WM_GETTEXTLENGTH, WM_SETICON/WM_GETICON, WM_IME_CHAR (posts WM_CHAR), WM_PAINT (validates),
// WM_ERASEBKGND (nothing: no brushes), WM_SETCURSOR (the class cursor over the client area),
// WM_MOUSEACTIVATE (activate), WM_ACTIVATE (focus), WM_WINDOWPOSCHANGED (WM_MOVE, WM_SIZE),
// WM_NCHITTEST, WM_NCLBUTTONDOWN (caption: move loop; edges: size loop), WM_SYSCOMMAND (move,
// size, close, minimise, maximise, restore), Alt+F4. Everything else returns 0.
// Threads: the window's thread.

#include <algorithm>

#include "platform/kernel/CodePage.h"
#include "platform/win/Cursor.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"

#if ORVO_WITH_GDI
#include "platform/gdi/Icon.h"
#endif

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// Stores the text, gives the backend its UTF-8 form as the title, and updates the remote title.
void SetText(const WindowPtr& w, LPCWSTR text) {
    w->text = WideFromPtr(text);
    Backend().SetTitle(w->hwnd, orvo::cp::WideToUtf8(w->text));
    UpdateRemoteTitle(*w);
}

// The taskbar shows the big icon, else the small one.
void ShowIcon(const Window& w) {
#if ORVO_WITH_GDI
    orvo::gdi::IconPixels icon;
    HICON h = w.icon_big ? w.icon_big : w.icon_small;
    if (h && orvo::gdi::GetIconPixels(h, &icon)) {
        Backend().SetIcon(w.hwnd, orvo::display::Image{icon.pixels.data(), icon.width, icon.height});
    }
#else
    (void)w;
#endif
}

WPARAM SizeType(const Window& w) {
    // Minimised is checked first, so a window that is both minimised and maximised reports
    // SIZE_MINIMIZED.
    if (w.minimized) return SIZE_MINIMIZED;
    if (w.maximized) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

}  // namespace

namespace orvo::win {

// An edge of 0 runs the move loop; any other value is a WMSZ_* edge for the size loop.
void RunMoveSizeLoop(const WindowPtr& w, UINT edge) {
    const HWND hwnd = w->hwnd;
    ThreadQueue& q = *w->queue;
    // The call is recorded before the button check, so a loop that returns at once still shows in
    // WindowCalls.
    AddWindowCall(WindowCall{edge == 0 ? WindowCall::Kind::MoveLoop : WindowCall::Kind::SizeLoop, hwnd, nullptr, 0, 0,
                             0, 0, edge, 0});
    // The loop follows the left button held as of the message being handled, from where it was.
    if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return;
    // The screen point of the message being handled. Later moves are applied as offsets from it to
    // the rectangle as it was at the start.
    const POINT start = q.last_message.pt;
    const RECT start_rect = w->rect;
    CallProc(w, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
    // Set for the whole loop and cleared once it ends, whatever way it ends.
    q.in_modal_loop = true;
    auto follow = [&](POINT pt) {
        const int dx = pt.x - start.x;
        const int dy = pt.y - start.y;
        if (edge == 0) {
            SetWindowPosInternal(w, nullptr, start_rect.left + dx, start_rect.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        // An edge never passes within kMin pixels of the opposite one. For example, start left 100
        // and right 300 with dx +250 gives left = min(350, 292) = 292, a width of 8.
        constexpr int kMin = 8;
        RECT r = start_rect;
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) {
            r.left = std::min(start_rect.left + dx, r.right - kMin);
        }
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) {
            r.right = std::max(start_rect.right + dx, r.left + kMin);
        }
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) {
            r.top = std::min(start_rect.top + dy, r.bottom - kMin);
        }
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) {
            r.bottom = std::max(start_rect.bottom + dy, r.top + kMin);
        }
        SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // On a real screen the pointer is also polled: while the window follows it, the desktop reports
    // no motion relative to the window.
    auto live_pointer = [](POINT* p) {
        display::Backend* b = display::Existing();
        // Polling happens only when the backend can wait, on the display thread, and when it can
        // report the pointer.
        return b && b->CanWait() && display::IsDisplayThread() && b->GetPointer(p);
    };
    POINT last = start;
    for (;;) {
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            POINT now;
            const bool live = live_pointer(&now);
            // A changed polled position is followed with no message. An unchanged one falls
            // through to the wait.
            if (live && (now.x != last.x || now.y != last.y)) {
                last = now;
                follow(now);
                continue;
            }
            // Waits 10 ms between polls, or without limit until a message comes when there is no
            // polling.
            WaitForMessageFor(live ? 10 : -1);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit is posted again so the thread's main loop still receives it.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        // A window destroyed by a dispatched message ends the loop. Capture is then left as it is,
        // and WM_EXITSIZEMOVE is not sent.
        if (!w->alive.load()) break;
        // Moves for other windows are not followed; they are dropped below with the other input.
        if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
            last = m.pt;
            follow(m.pt);
            continue;
        }
        if (m.message == WM_LBUTTONUP) break;  // the release ends the loop and is consumed
        // Escape puts the window back to its starting rectangle and ends the loop.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
            SetWindowPosInternal(w, nullptr, start_rect.left, start_rect.top, start_rect.right - start_rect.left,
                                 start_rect.bottom - start_rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        const bool input = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                           (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST);
        if (input) continue;  // other input belongs to the loop
        // Messages that are not input, such as timers and paints, still reach their windows while
        // the loop runs.
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    q.in_modal_loop = false;
    if (w->alive.load()) {
        // Released only when this window still holds capture.
        if (q.capture == hwnd) ReleaseCapture();
        CallProc(w, WM_EXITSIZEMOVE, 0, 0);
    }
}

}  // namespace orvo::win

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowPtr w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            // Returning TRUE lets creation go on, even when there is no CREATESTRUCTW or no name.
            if (cs && cs->lpszName) SetText(w, cs->lpszName);
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT:
            SetText(w, reinterpret_cast<LPCWSTR>(lp));
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lp);
            if (!buffer || wp == 0) return 0;
            // wp counts units including the terminator. For "Hello" with wp 4, "Hel" and a zero
            // are copied and 3 is returned.
            const size_t n = std::min(w->text.size(), static_cast<size_t>(wp - 1));
            std::copy_n(w->text.data(), n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lp);
            HICON old;
            // Any wp other than ICON_BIG sets the small icon. The old handle is returned and is
            // not freed.
            if (wp == ICON_BIG) {
                old = w->icon_big;
                w->icon_big = icon;
            } else {
                old = w->icon_small;
                w->icon_small = icon;
            }
            ShowIcon(*w);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            if (wp == ICON_BIG) return reinterpret_cast<LRESULT>(w->icon_big);
            // ICON_SMALL2 falls back to the big icon when no small one is set.
            if (wp == ICON_SMALL2 && !w->icon_small) return reinterpret_cast<LRESULT>(w->icon_big);
            return reinterpret_cast<LRESULT>(w->icon_small);
        case WM_IME_CHAR:
            // Posted, not sent, with the same wp and lp, so it arrives after the current message.
            PostMessageW(hwnd, WM_CHAR, wp, lp);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint validate the update region, so the same WM_PAINT is not
            // delivered again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 0;
        case WM_SETCURSOR:
            // The low word of lp is the hit-test code. FALSE is returned off the client area, or
            // when the class has no cursor.
            if (LOWORD(static_cast<uintptr_t>(lp)) == HTCLIENT && w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            // A high word that is not zero marks a minimised window, which does not take focus.
            if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(hwnd);
            return 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOCLIENTMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
            // WM_SIZE is skipped when the window was destroyed while handling WM_MOVE.
            if (!(pos->flags & SWP_NOCLIENTSIZE) && w->alive.load()) {
                SendMessageW(hwnd, WM_SIZE, SizeType(*w), MAKELPARAM(pos->cx, pos->cy));
            }
            return 0;
        }
        case WM_NCHITTEST: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const RECT& r = w->rect;
            // The whole window rectangle counts as client, so this default answers only HTCLIENT
            // or HTNOWHERE. The caption and edge codes acted on below have to come from a window
            // procedure's own answer.
            return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom ? HTCLIENT : HTNOWHERE;
        }
        case WM_NCLBUTTONDOWN:
            if (wp == HTCAPTION) {
                // The WM_SYSCOMMAND case masks off HTCAPTION again, so this still reaches SC_MOVE.
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
            } else if (wp >= HTLEFT && wp <= HTBOTTOMRIGHT) {
                // The hit-test edge codes HTLEFT to HTBOTTOMRIGHT become the WMSZ_* numbers.
                // HTLEFT (10) becomes SC_SIZE + 1, WMSZ_LEFT, and HTBOTTOMRIGHT (17) becomes
                // SC_SIZE + 8.
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (wp - 9), lp);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are masked off to pick the command. SC_SIZE reads them back as the
            // edge.
            switch (wp & 0xFFF0) {
                case SC_MOVE:
                    RunMoveSizeLoop(w, 0);
                    break;
                case SC_SIZE:
                    RunMoveSizeLoop(w, static_cast<UINT>(wp & 0xF));
                    break;
                case SC_CLOSE:
                    SendMessageW(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 of lp is the context code, which is set when Alt is held; F4 without it does
            // nothing here.
            if (wp == VK_F4 && (lp & (1 << 29))) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        default:
            return 0;
    }
}
