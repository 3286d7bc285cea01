// Showing, placing and stacking windows. Threads: the window's thread.

#include "platform/win/Window.h"

#include <algorithm>

#include "platform/kernel/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"
#include "platform/win/detail/WindowInternal.h"

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// True when `w` is owned by `owner`, directly or through owners of owners (State::mutex held). A chain
// longer than any the programs make (or a loop) ends the walk.
bool IsOwnedByLocked(const Window& w, HWND owner) {
    // The walk stops after 8 owners, so an owner further up the chain is not found and a loop of
    // owners cannot hang.
    constexpr int kLongestChain = 8;
    HWND up = w.owner;
    for (int depth = 0; up && depth < kLongestChain; ++depth) {
        if (up == owner) return true;
        WindowPtr next = FindLocked(up);
        up = next ? next->owner : nullptr;
    }
    return false;
}

}  // namespace

namespace orvo::win {

// Under the lock, this collects the visible owned windows in z-order. Those in the owner's topmost
// band are moved to just above the owner, keeping their relative order. After the lock is
// released, every owned window is raised in the backend, bottom-most first.
void KeepOwnedAbove(HWND owner) {
    std::vector<HWND> raise;  // bottom-most first
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        WindowPtr o = FindLocked(owner);
        if (!o) return;
        const bool owner_topmost = (o->ex_style & WS_EX_TOPMOST) != 0;
        std::vector<HWND> owned;  // top-most first
        std::vector<HWND> moved;
        for (HWND h : s.z_order) {
            WindowPtr w = FindLocked(h);
            if (h == owner || !w || w->destroying || !(w->style & WS_VISIBLE)) continue;
            if (!IsOwnedByLocked(*w, owner)) continue;
            owned.push_back(h);
            // A topmost owned window is above a normal owner already.
            if (((w->ex_style & WS_EX_TOPMOST) != 0) == owner_topmost) moved.push_back(h);
        }
        if (owned.empty()) return;
        // Each moved window is removed and then inserted before the owner, which places it above
        // the owner. For example, [X, O, P] with P owned by O becomes [X, P, O].
        for (HWND h : moved) RemoveFromZ(s, h);
        auto at = std::find(s.z_order.begin(), s.z_order.end(), owner);
        s.z_order.insert(at, moved.begin(), moved.end());
        // The list is reversed so the backend raises bottom-most first, which leaves the top-most
        // owned window on top.
        raise.assign(owned.rbegin(), owned.rend());
    }
    for (HWND h : raise) Backend().Raise(h, false);
}

// Looks for the top-most visible, enabled window on the same queue that `disabled` owns, directly
// or through other owners. It raises `disabled` and activates that window. Returns false when no
// such window exists.
bool ActivateEnabledPopup(const WindowPtr& disabled) {
    WindowPtr popup;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        for (HWND h : s.z_order) {
            WindowPtr w = FindLocked(h);
            if (!w || w->destroying || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
            if (w->queue != disabled->queue || !IsOwnedByLocked(*w, disabled->hwnd)) continue;
            popup = w;
            break;
        }
    }
    if (!popup) return false;
    (void)SetWindowPosInternal(disabled, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The popup's alive flag is checked again, since the messages sent by the raise may have
    // destroyed it.
    if (popup->alive.load()) ActivateWindow(popup, WA_CLICKACTIVE);
    return true;
}

BOOL SetWindowPosInternal(const WindowPtr& w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    // The old rectangle fills in the position and size for SWP_NOMOVE and SWP_NOSIZE, and is
    // compared later to detect a move or a resize.
    const RECT old = w->rect;
    WINDOWPOS pos{w->hwnd, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
    if (flags & SWP_NOMOVE) {
        pos.x = old.left;
        pos.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = Width(old);
        pos.cy = Height(old);
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The window procedure may edit pos. If it destroys the window, the call stops and returns
        // FALSE.
        CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!w->alive.load()) return FALSE;
    }
    // Sizes are clamped again, because the procedure may have written negative values.
    w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    const bool moved = w->rect.left != old.left || w->rect.top != old.top;
    const bool sized = Width(w->rect) != Width(old) || Height(w->rect) != Height(old);
    if (sized) {
        // The surface and shape are rebuilt only on a size change. A move alone only updates the
        // backend's rectangle.
        ResizeSurface(*w);
        UpdateShape(w);
        if (!(flags & SWP_NOREDRAW)) InvalidateWhole(w);
    }
    if (moved || sized) Backend().SetWindowRect(w->hwnd, w->rect);

    if (!(flags & SWP_NOZORDER)) {
        State& s = GetState();
        bool topmost_changed = false;
        bool lower = false;
        bool raise = false;
        {
            std::lock_guard lock(s.mutex);
            const bool was_topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
            if (after == HWND_TOPMOST) {
                w->ex_style |= WS_EX_TOPMOST;
                InsertTopOfBand(s, w->hwnd, true);
            } else if (after == HWND_NOTOPMOST) {
                w->ex_style &= ~WS_EX_TOPMOST;
                InsertTopOfBand(s, w->hwnd, false);
            } else if (after == HWND_TOP) {
                InsertTopOfBand(s, w->hwnd, was_topmost);
                raise = true;
            } else if (after == HWND_BOTTOM) {
                w->ex_style &= ~WS_EX_TOPMOST;
                RemoveFromZ(s, w->hwnd);
                s.z_order.push_back(w->hwnd);
                lower = true;
            } else if (WindowPtr a = FindLocked(after); a && after != w->hwnd) {
                RemoveFromZ(s, w->hwnd);
                auto it = std::find(s.z_order.begin(), s.z_order.end(), after);
                // If `after` is not in z_order, the window is appended at the bottom.
                s.z_order.insert(it == s.z_order.end() ? it : it + 1, w->hwnd);
                if (a->ex_style & WS_EX_TOPMOST) {
                    w->ex_style |= WS_EX_TOPMOST;
                } else {
                    w->ex_style &= ~WS_EX_TOPMOST;
                }
            }
            topmost_changed = was_topmost != ((w->ex_style & WS_EX_TOPMOST) != 0);
        }
        // Backend calls are made only after the lock is released.
        if (topmost_changed) Backend().SetTopmost(w->hwnd, (w->ex_style & WS_EX_TOPMOST) != 0);
        if (lower) Backend().Lower(w->hwnd);
        if (raise) Backend().Raise(w->hwnd, false);
        // Owned windows are pulled above the owner on every z-order change except a move to the
        // bottom.
        if (!lower) KeepOwnedAbove(w->hwnd);
    }

    // A layered window without ulw is marked visible but stays hidden in the backend. A ulw window
    // presents at once, and any other window is invalidated to be repainted.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        w->backend_visible = !(w->ex_style & WS_EX_LAYERED) || w->ulw;
        Backend().ShowWindow(w->hwnd, w->backend_visible, false);
        if (w->ulw) {
            PresentWindow(w);
        } else {
            InvalidateWhole(w);
        }
    } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        w->backend_visible = false;
        Backend().ShowWindow(w->hwnd, false, false);
        LoseActivation(w);
    }
    // Activation happens only for a visible window and only when SWP_NOACTIVATE is not set.
    if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) ActivateWindow(w, WA_ACTIVE);
    // If the window was destroyed along the way, the call returns TRUE without sending
    // WM_WINDOWPOSCHANGED.
    if (!w->alive.load()) return TRUE;

    // pos is refilled with the final rectangle. The no-client-move and no-client-size flags are
    // added when nothing moved or resized.
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = Width(w->rect);
    pos.cy = Height(w->rect);
    if (!moved) pos.flags |= SWP_NOCLIENTMOVE;
    if (!sized) pos.flags |= SWP_NOCLIENTSIZE;
    CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

}  // namespace orvo::win

BOOL ShowWindow(HWND hwnd, int command) {
    // Another program's window (the second instance shows the first one's main window): carried out
    // there without waiting; the previous visibility is not known here (FALSE).
    if (IsForeignHandle(hwnd)) {
        ShowRemoteWindow(hwnd, command);
        return FALSE;
    }
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    {
        // The call is recorded with AddWindowCall before any of it is carried out.
        WindowCall call;
        call.kind = WindowCall::Kind::ShowWindow;
        call.hwnd = hwnd;
        call.command = command;
        AddWindowCall(call);
    }
    const bool was_visible = (w->style & WS_VISIBLE) != 0;
    // Hiding a window that is already hidden returns FALSE. WM_SHOWWINDOW is sent first. If the
    // procedure destroys or hides the window itself, the call returns TRUE without doing more.
    if (command == SW_HIDE) {
        if (!was_visible) return FALSE;
        CallProc(w, WM_SHOWWINDOW, FALSE, 0);
        if (!w->alive.load() || !(w->style & WS_VISIBLE)) return TRUE;
        w->style &= ~WS_VISIBLE;
        w->backend_visible = false;
        Backend().ShowWindow(hwnd, false, false);
        LoseActivation(w);
        return TRUE;
    }
    const bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    const bool maximize = command == SW_MAXIMIZE;
    const bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
    // Commands outside this list, such as SW_SHOWNA, show the window without activating it.
    const bool activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                          command == SW_MAXIMIZE || command == SW_SHOWDEFAULT;
    if (!was_visible) {
        CallProc(w, WM_SHOWWINDOW, TRUE, 0);
        if (!w->alive.load()) return FALSE;
        // Checked again because the WM_SHOWWINDOW handler may already have shown the window.
        if (!(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            w->backend_visible = !(w->ex_style & WS_EX_LAYERED) || w->ulw;
            Backend().ShowWindow(hwnd, w->backend_visible, activate && !minimize);
            if (w->ulw) {
                PresentWindow(w);
            } else {
                // A window shown again shows the pixels it holds now rather than the backend's copy
                // of its last present until its repaint; a window never presented waits for that.
                if (w->present_count > 0) PresentWindow(w);
                InvalidateWhole(w);
            }
        }
    }
    // Minimising returns early, so a minimised window is never activated here. WM_SIZE is sent
    // with an lParam of 0.
    if (minimize && !w->minimized) {
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        Backend().Minimize(hwnd);
        LoseActivation(w);
        CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
        return was_visible ? TRUE : FALSE;
    }
    // For example, a work area of {0, 0, 1920, 1040} places the window at 0,0 with a size of
    // 1920x1040. The previous rectangle is saved in restore_rect first.
    if (maximize && !w->maximized) {
        if (w->minimized) {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            Backend().Restore(hwnd);
        }
        w->restore_rect = w->rect;
        w->maximized = true;
        w->style |= WS_MAXIMIZE;
        const RECT area = ScreenGeometryNow().work_area;
        SetWindowPosInternal(w, nullptr, area.left, area.top, Width(area), Height(area), SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (restore && (w->minimized || w->maximized)) {
        // A window that is both minimised and maximised comes back maximised, with no WM_SIZE. A
        // second restore unmaximises it back to restore_rect.
        if (w->minimized) {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            Backend().Restore(hwnd);
            if (!w->maximized) CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->rect), Height(w->rect)));
        } else {
            w->maximized = false;
            w->style &= ~WS_MAXIMIZE;
            const RECT r = w->restore_rect;
            SetWindowPosInternal(w, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (activate && w->alive.load() && (w->style & WS_VISIBLE)) ActivateWindow(w, WA_ACTIVE);
    // Returns the visibility the window had before the call.
    return was_visible ? TRUE : FALSE;
}

// Minimises the window. It does not destroy it.
BOOL CloseWindow(HWND hwnd) {
    if (!FindOwn(hwnd)) return FALSE;
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    // The call is recorded first and then applied.
    AddWindowCall(WindowCall{WindowCall::Kind::SetWindowPos, hwnd, insert_after, x, y, cx, cy, flags, 0});
    return SetWindowPosInternal(w, insert_after, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    AddWindowCall(
        WindowCall{WindowCall::Kind::MoveWindow, hwnd, nullptr, x, y, width, height, static_cast<UINT>(repaint), 0});
    // Neither the z-order nor the activation changes. A repaint of FALSE adds SWP_NOREDRAW.
    return SetWindowPosInternal(w, nullptr, x, y, width, height,
                                SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    // The desktop handle reports the whole screen's rectangle.
    if (hwnd == DesktopHandle()) {
        *rect = ScreenGeometryNow().screen;
        return TRUE;
    }
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

// The client origin is taken as the window rectangle's top-left, with no frame offset.
// ScreenToClient below subtracts the same origin.
BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
    pt->x += r.left;
    pt->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
    pt->x -= r.left;
    pt->y -= r.top;
    return TRUE;
}

HWND GetDesktopWindow() {
    return DesktopHandle();
}
