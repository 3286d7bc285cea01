// Window classes, creating and destroying windows, visibility, placement, z-order, styles, texts
// and properties. Threads: see detail/State.h; these calls act on the calling thread's windows
// unless their comment in Window.h says otherwise.

#include "platform/win/Window.h"

#include <unistd.h>

#include <algorithm>

#include "platform/kernel/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"

#if ORVO_WITH_GDI
#include "platform/gdi/DcPixels.h"
BOOL DeleteObject(HGDIOBJ object);
#endif

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// A fixed handle that names the desktop; it is never in the table.
HWND DesktopHandle() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010)); }

bool IsAtomName(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
    if (!name) return nullptr;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    std::u16string key;
    if (IsAtomName(name)) {
        auto it = s.class_atoms.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        if (it == s.class_atoms.end()) return nullptr;
        key = it->second;
    } else {
        key = FoldCase(WideFromPtr(name));
    }
    auto it = s.classes.find(key);
    return it == s.classes.end() ? nullptr : it->second;
}

// z-order: topmost windows first, then the others. Caller holds State::mutex.
void RemoveFromZ(State& s, HWND hwnd) {
    s.z_order.erase(std::remove(s.z_order.begin(), s.z_order.end(), hwnd), s.z_order.end());
}

void InsertTopOfBand(State& s, HWND hwnd, bool topmost) {
    RemoveFromZ(s, hwnd);
    auto it = s.z_order.begin();
    if (!topmost) {
        while (it != s.z_order.end()) {
            WindowPtr w = FindLocked(*it);
            if (!w || !(w->ex_style & WS_EX_TOPMOST)) break;
            ++it;
        }
    }
    s.z_order.insert(it, hwnd);
}

HWND NextToActivate(State& s, HWND except, DWORD thread) {
    for (HWND h : s.z_order) {
        if (h == except) continue;
        WindowPtr w = FindLocked(h);
        if (!w || w->queue->thread_id != thread || w->destroying) continue;
        if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !w->minimized &&
            !(w->ex_style & WS_EX_NOACTIVATE)) {
            return h;
        }
    }
    return nullptr;
}

// The window lost visibility or is going away: the activation moves to the next window of the thread.
void LoseActivation(const WindowPtr& w) {
    ThreadQueue& q = *w->queue;
    if (q.active != w->hwnd && q.focus != w->hwnd) return;
    HWND next;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        next = NextToActivate(s, w->hwnd, q.thread_id);
    }
    DeactivateThread(q, next);
    if (WindowPtr n = Find(next)) ActivateWindow(n, WA_ACTIVE);
}

display::WindowInfo InfoOf(const Window& w) {
    display::WindowInfo info;
    info.rect = w.rect;
    info.tool_window = (w.ex_style & WS_EX_TOOLWINDOW) != 0;
    info.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
    info.title = orvo::cp::WideToUtf8(w.text);
    return info;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void SetLayeredStyle(const WindowPtr& w, bool layered) {
    if (layered) {
        // Shows nothing until UpdateLayeredWindow gives it an image.
        w->ulw = false;
        w->layered.clear();
        w->layered_source.clear();
        w->layered_width = w->layered_height = 0;
        w->lwa_flags = 0;
        if (w->backend_visible) Backend().ShowWindow(w->hwnd, false, false);
        w->backend_visible = false;
        RemovePaintWindow(*w->queue, w->hwnd);
        w->needs_paint = false;
    } else {
        w->ulw = false;
        w->layered.clear();
        w->layered_source.clear();
        w->lwa_flags = 0;
        Backend().SetOpacity(w->hwnd, 1.0f);
        if ((w->style & WS_VISIBLE) && !w->backend_visible) {
            Backend().ShowWindow(w->hwnd, true, false);
            w->backend_visible = true;
        }
        InvalidateWhole(w);
    }
}

}  // namespace

namespace orvo::win {

display::ScreenGeometry ScreenGeometryNow() {
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        if (s.screen_override) return *s.screen_override;
    }
    return Backend().Screen();
}

RECT TaskbarRectNow() {
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        if (s.taskbar_override) return *s.taskbar_override;
    }
    const display::ScreenGeometry g = ScreenGeometryNow();
    const RECT& sc = g.screen;
    const RECT& wa = g.work_area;
    if (wa.top > sc.top) return RECT{sc.left, sc.top, sc.right, wa.top};
    if (wa.bottom < sc.bottom) return RECT{sc.left, wa.bottom, sc.right, sc.bottom};
    if (wa.left > sc.left) return RECT{sc.left, sc.top, wa.left, sc.bottom};
    if (wa.right < sc.right) return RECT{wa.right, sc.top, sc.right, sc.bottom};
    return RECT{0, 0, 0, 0};
}

HWND WindowFromPointLocked(POINT pt, HWND prefer) {
    auto hit = [&](HWND h) {
        WindowPtr w = FindLocked(h);
        if (!w || w->destroying || !(w->style & WS_VISIBLE) || w->minimized) return false;
        if (w->ex_style & WS_EX_TRANSPARENT) return false;
        if ((w->ex_style & WS_EX_LAYERED) && !w->ulw && w->lwa_flags == 0) return false;  // shows nothing yet
        if (pt.x < w->rect.left || pt.x >= w->rect.right || pt.y < w->rect.top || pt.y >= w->rect.bottom) {
            return false;
        }
        const int x = pt.x - w->rect.left;
        const int y = pt.y - w->rect.top;
        const int width = Width(w->rect);
        if (w->region) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (i >= w->region_mask.size() || !w->region_mask[i]) return false;
        }
        if (w->ulw) {
            if (x >= w->layered_width || y >= w->layered_height) return false;
            const uint32_t px = w->layered[static_cast<size_t>(y) * static_cast<size_t>(w->layered_width) +
                                           static_cast<size_t>(x)];
            if ((px >> 24) == 0) return false;  // fully transparent pixels let clicks through
        }
        return true;
    };
    if (prefer && hit(prefer)) return prefer;
    for (HWND h : GetState().z_order) {
        if (hit(h)) return h;
    }
    return nullptr;
}

void DestroyWindowInternal(const WindowPtr& w, bool quiet) {
    if (w->destroying) return;
    w->destroying = true;
    ThreadQueue& q = *w->queue;
    const HWND hwnd = w->hwnd;

    if (!quiet) {
        // Owned windows go first, as on Windows.
        std::vector<WindowPtr> owned;
        {
            State& s = GetState();
            std::lock_guard lock(s.mutex);
            for (auto& slot : s.slots) {
                if (slot.window && slot.window->owner == hwnd && !slot.window->destroying) owned.push_back(slot.window);
            }
        }
        for (auto& o : owned) DestroyWindowInternal(o, false);

        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            w->backend_visible = false;
            Backend().ShowWindow(hwnd, false, false);
        }
        LoseActivation(w);
        if (q.capture == hwnd) ReleaseCaptureInternal(q);
        CallProc(w, WM_DESTROY, 0, 0);
        CallProc(w, WM_NCDESTROY, 0, 0);
    }
    w->alive.store(false);
    KillWindowTimers(q, hwnd);
    RemovePaintWindow(q, hwnd);
    w->atom_props.clear();
    w->named_props.clear();
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.active == hwnd) q.active = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
#if ORVO_WITH_GDI
    if (w->dc) orvo::gdi::DeleteWindowDc(w->dc);
    if (w->region) DeleteObject(w->region);
#endif
    w->dc = nullptr;
    w->region = nullptr;
    if (display::Backend* b = display::Existing()) b->DestroyWindow(hwnd);
    UnregisterRemoteWindow(hwnd);
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        RemoveFromZ(s, hwnd);
        if (s.capture == hwnd) s.capture = nullptr;
        if (s.foreground == hwnd) s.foreground = nullptr;
        if (s.mouse_window == hwnd) s.mouse_window = nullptr;
        if (s.last_click_window == hwnd) s.last_click_window = nullptr;
        if (w->cls) --w->cls->window_count;
    }
    ReleaseHandle(hwnd);
}

BOOL SetWindowPosInternal(const WindowPtr& w, HWND after, int x, int y, int cx, int cy, UINT flags) {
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
        CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!w->alive.load()) return FALSE;
    }
    w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    const bool moved = w->rect.left != old.left || w->rect.top != old.top;
    const bool sized = Width(w->rect) != Width(old) || Height(w->rect) != Height(old);
    if (sized) {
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
                s.z_order.insert(it == s.z_order.end() ? it : it + 1, w->hwnd);
                if (a->ex_style & WS_EX_TOPMOST) {
                    w->ex_style |= WS_EX_TOPMOST;
                } else {
                    w->ex_style &= ~WS_EX_TOPMOST;
                }
            }
            topmost_changed = was_topmost != ((w->ex_style & WS_EX_TOPMOST) != 0);
        }
        if (topmost_changed) Backend().SetTopmost(w->hwnd, (w->ex_style & WS_EX_TOPMOST) != 0);
        if (lower) Backend().Lower(w->hwnd);
        if (raise) Backend().Raise(w->hwnd, false);
    }

    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        w->backend_visible = !(w->ex_style & WS_EX_LAYERED) || w->ulw || w->lwa_flags;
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
    if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) ActivateWindow(w, WA_ACTIVE);
    if (!w->alive.load()) return TRUE;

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

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = IsAtomName(wc->lpszClassName) ? std::u16string() : WideFromPtr(wc->lpszClassName);
    if (cls->name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->icon = wc->hIcon;
    cls->icon_small = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    const std::u16string key = FoldCase(cls->name);
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    cls->atom = s.next_class_atom++;
    s.class_atoms[cls->atom] = key;
    s.classes[key] = cls;
    return cls->atom;
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string name = orvo::cp::AnsiToWide(wc->lpszClassName);
    WNDCLASSEXW w{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                  wc->hIcon, wc->hCursor, wc->hbrBackground, nullptr, name.c_str(), wc->hIconSm};
    return RegisterClassExW(&w);
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
    auto cls = FindClass(name);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (cls->window_count > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    s.class_atoms.erase(cls->atom);
    s.classes.erase(FoldCase(cls->name));
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* out) {
    auto cls = FindClass(name);
    if (!cls || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSEXW{sizeof(WNDCLASSEXW), cls->style, cls->proc, 0, 0, nullptr, cls->icon, cls->cursor,
                       cls->background, nullptr, name, cls->icon_small};
    return TRUE;
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (style & WS_CHILD) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    auto cls = FindClass(class_name);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<Window>();
    w->queue = CurrentQueue();
    w->cls = cls;
    w->owner = Find(parent) ? parent : nullptr;
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->rect = RECT{x, y, x + width, y + height};
    w->proc = cls->proc;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    const HWND hwnd = AllocateHandle(w);
    if (!hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    w->hwnd = hwnd;
    ResizeSurface(*w);
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        InsertTopOfBand(s, hwnd, (ex_style & WS_EX_TOPMOST) != 0);
        ++cls->window_count;
    }
    Backend().CreateWindow(hwnd, InfoOf(*w));
    RegisterRemoteWindow(*w);

    const std::u16string class_text = cls->name;
    CREATESTRUCTW cs{param,
                     instance,
                     menu,
                     parent,
                     height,
                     width,
                     y,
                     x,
                     static_cast<LONG>(style),
                     title,
                     IsAtomName(class_name) ? class_text.c_str() : class_name,
                     ex_style};
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindowInternal(w, false);
        return nullptr;
    }
    if (!w->alive.load() || CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (w->alive.load()) DestroyWindowInternal(w, false);
        return nullptr;
    }
    if (!w->alive.load()) return nullptr;
    CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    CallProc(w, WM_MOVE, 0, MAKELPARAM(x, y));
    if (!w->alive.load()) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return w->alive.load() ? hwnd : nullptr;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    const bool atom = reinterpret_cast<uintptr_t>(class_name) < 0x10000;
    const std::u16string cls = atom || !class_name ? std::u16string() : orvo::cp::AnsiToWide(class_name);
    const std::u16string text = title ? orvo::cp::AnsiToWide(title) : std::u16string();
    return CreateWindowExW(ex_style, atom ? reinterpret_cast<LPCWSTR>(class_name) : cls.c_str(),
                           title ? text.c_str() : nullptr, style, x, y, width, height, parent, menu, instance,
                           param);
}

BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;  // a nested call from the window's own WM_DESTROY
    DestroyWindowInternal(w, false);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    if (hwnd == DesktopHandle()) return TRUE;
    if (IsForeignHandle(hwnd)) return IsRemoteWindowAlive(hwnd) ? TRUE : FALSE;
    WindowPtr w = Find(hwnd);
    return w && w->alive.load() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && (w->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        ThreadQueue& q = *w->queue;
        if (q.focus == hwnd) SetFocusInternal(q, nullptr);
        if (q.capture == hwnd) ReleaseCaptureInternal(q);
    }
    CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    {
        WindowCall call;
        call.kind = WindowCall::Kind::ShowWindow;
        call.hwnd = hwnd;
        call.command = command;
        AddWindowCall(call);
    }
    const bool was_visible = (w->style & WS_VISIBLE) != 0;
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
    const bool activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                          command == SW_MAXIMIZE || command == SW_SHOWDEFAULT;
    if (!was_visible) {
        CallProc(w, WM_SHOWWINDOW, TRUE, 0);
        if (!w->alive.load()) return FALSE;
        if (!(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            w->backend_visible = !(w->ex_style & WS_EX_LAYERED) || w->ulw || w->lwa_flags != 0;
            Backend().ShowWindow(hwnd, w->backend_visible, activate && !minimize);
            if (w->ulw) {
                PresentWindow(w);
            } else {
                InvalidateWhole(w);
            }
        }
    }
    if (minimize && !w->minimized) {
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        Backend().Minimize(hwnd);
        LoseActivation(w);
        CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
        return was_visible ? TRUE : FALSE;
    }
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
        SetWindowPosInternal(w, nullptr, area.left, area.top, Width(area), Height(area),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (restore && (w->minimized || w->maximized)) {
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
    return was_visible ? TRUE : FALSE;
}

BOOL CloseWindow(HWND hwnd) {
    if (!FindOwn(hwnd)) return FALSE;
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    AddWindowCall(WindowCall{WindowCall::Kind::SetWindowPos, hwnd, insert_after, x, y, cx, cy, flags, 0});
    return SetWindowPosInternal(w, insert_after, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    AddWindowCall(WindowCall{WindowCall::Kind::MoveWindow, hwnd, nullptr, x, y, width, height,
                             static_cast<UINT>(repaint), 0});
    return SetWindowPosInternal(w, nullptr, x, y, width, height,
                                SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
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

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    RECT r;
    if (!rect || !GetWindowRect(hwnd, &r)) return FALSE;
    *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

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

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND GetWindow(HWND hwnd, UINT cmd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_OWNER) return w->owner;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    const auto& z = s.z_order;
    if (z.empty()) return nullptr;
    auto it = std::find(z.begin(), z.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return z.front();
    case GW_HWNDLAST: return z.back();
    case GW_HWNDNEXT: return it == z.end() || it + 1 == z.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == z.begin() || it == z.end() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetParent(HWND hwnd) { return GetWindow(hwnd, GW_OWNER); }

HWND WindowFromPoint(POINT pt) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return WindowFromPointLocked(pt, nullptr);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return 0;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
    case GWLP_USERDATA: return w->user_data;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->user_data;
        w->user_data = value;
        return old;
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWL_STYLE: {
        old = static_cast<LONG>(w->style);
        // The state bits stay as the window's state is: visibility, enabling, minimised, maximised.
        const DWORD state = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;
        w->style = (static_cast<DWORD>(value) & ~state) | (w->style & state);
        return old;
    }
    case GWL_EXSTYLE: {
        old = static_cast<LONG>(w->ex_style);
        const DWORD before = w->ex_style;
        w->ex_style = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (before & WS_EX_TOPMOST);
        if ((before ^ w->ex_style) & WS_EX_LAYERED) SetLayeredStyle(w, (w->ex_style & WS_EX_LAYERED) != 0);
        if ((before ^ w->ex_style) & WS_EX_TOOLWINDOW) Backend().CreateWindow(hwnd, InfoOf(*w));
        return old;
    }
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrW(hwnd, index, value); }

LONG GetWindowLongW(HWND hwnd, int index) {
    if (index == GWLP_WNDPROC || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG GetWindowLongA(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    if (index == GWLP_WNDPROC || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    const LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE)
                           ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                           : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return SetWindowLongW(hwnd, index, value); }

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.icon_small);
    case GCL_STYLE: return c.style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) { return GetClassLongPtrW(hwnd, index); }

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    switch (index) {
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(c.cursor);
        c.cursor = reinterpret_cast<HCURSOR>(value);
        return old;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(c.icon);
        c.icon = reinterpret_cast<HICON>(value);
        return old;
    case GCLP_HICONSM:
        old = reinterpret_cast<ULONG_PTR>(c.icon_small);
        c.icon_small = reinterpret_cast<HICON>(value);
        return old;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        return old;
    case GCLP_WNDPROC:
        old = reinterpret_cast<ULONG_PTR>(c.proc);
        c.proc = reinterpret_cast<WNDPROC>(value);
        return old;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetClassLongPtrW(hwnd, index, value); }

DWORD SetClassLongW(HWND hwnd, int index, LONG value) {
    if (index == GCLP_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Cursor handles of the system cursors fit in 32 bits, so the 32-bit form carries them whole.
    const LONG_PTR v = index == GCL_STYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                          : static_cast<LONG_PTR>(value);
    return static_cast<DWORD>(SetClassLongPtrW(hwnd, index, v));
}

DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return SetClassLongW(hwnd, index, value); }

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
    WindowPtr w = Find(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    const std::u16string& name = w->cls->name;
    const int n = std::min(static_cast<int>(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    WindowPtr w = Find(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    const std::string name = orvo::cp::WideToAnsi(w->cls->name);
    const int n = std::min(static_cast<int>(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    static const char16_t kEmpty[] = u"";
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : kEmpty)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    const std::u16string wide = text ? orvo::cp::AnsiToWide(text) : std::u16string();
    return SetWindowTextW(hwnd, wide.c_str());
}

namespace {

std::u16string RemoteTitle(HWND hwnd) {
    for (const auto& r : ListRemoteWindows()) {
        if (r.hwnd == hwnd) return r.title;
    }
    return {};
}

}  // namespace

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    if (IsForeignHandle(hwnd)) {
        const std::u16string t = RemoteTitle(hwnd);
        const int n = std::min(static_cast<int>(t.size()), size - 1);
        std::copy_n(t.data(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    buffer[0] = 0;
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::u16string wide(32768, u'\0');
    const int n = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    const std::string ansi = orvo::cp::WideToAnsi(wide);
    const int count = std::min(static_cast<int>(ansi.size()), size - 1);
    std::copy_n(ansi.data(), count, buffer);
    buffer[count] = 0;
    return count;
}

int GetWindowTextLengthW(HWND hwnd) {
    if (IsForeignHandle(hwnd)) return static_cast<int>(RemoteTitle(hwnd).size());
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextLengthA(HWND hwnd) {
    std::u16string wide(32768, u'\0');
    const int n = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    return static_cast<int>(orvo::cp::WideToAnsi(wide).size());
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value) {
    WindowPtr w = Find(hwnd);
    if (!w || !name) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (IsAtomName(name)) {
        w->atom_props[reinterpret_cast<uintptr_t>(name)] = value;
    } else {
        w->named_props[FoldCase(WideFromPtr(name))] = value;
    }
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    WindowPtr w = Find(hwnd);
    if (!w || !name) return nullptr;
    if (IsAtomName(name)) {
        auto it = w->atom_props.find(reinterpret_cast<uintptr_t>(name));
        return it == w->atom_props.end() ? nullptr : it->second;
    }
    auto it = w->named_props.find(FoldCase(WideFromPtr(name)));
    return it == w->named_props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    WindowPtr w = Find(hwnd);
    if (!w || !name) return nullptr;
    HANDLE old = nullptr;
    if (IsAtomName(name)) {
        auto it = w->atom_props.find(reinterpret_cast<uintptr_t>(name));
        if (it != w->atom_props.end()) {
            old = it->second;
            w->atom_props.erase(it);
        }
    } else {
        auto it = w->named_props.find(FoldCase(WideFromPtr(name)));
        if (it != w->named_props.end()) {
            old = it->second;
            w->named_props.erase(it);
        }
    }
    return old;
}

namespace {

std::u16string PropName(LPCSTR name) {
    return orvo::cp::AnsiToWide(name);
}

}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return SetPropW(hwnd, reinterpret_cast<LPCWSTR>(name), value);
    const std::u16string w = PropName(name);
    return SetPropW(hwnd, w.c_str(), value);
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return GetPropW(hwnd, reinterpret_cast<LPCWSTR>(name));
    const std::u16string w = PropName(name);
    return GetPropW(hwnd, w.c_str());
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return RemovePropW(hwnd, reinterpret_cast<LPCWSTR>(name));
    const std::u16string w = PropName(name);
    return RemovePropW(hwnd, w.c_str());
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR class_name, LPCWSTR title) {
    if (parent && parent != DesktopHandle()) return nullptr;  // no child windows here
    std::optional<std::u16string> want_class;
    if (class_name) {
        if (IsAtomName(class_name)) {
            auto cls = FindClass(class_name);
            if (!cls) return nullptr;
            want_class = FoldCase(cls->name);
        } else {
            want_class = FoldCase(WideFromPtr(class_name));
        }
    }
    const std::optional<std::u16string> want_title =
        title ? std::optional<std::u16string>(FoldCase(WideFromPtr(title))) : std::nullopt;

    struct Candidate {
        HWND hwnd;
        std::u16string cls;
        std::u16string title;
    };
    std::vector<Candidate> list;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        for (HWND h : s.z_order) {
            WindowPtr w = FindLocked(h);
            if (w && !w->destroying) list.push_back({h, w->cls->name, w->text});
        }
    }
    for (auto& r : ListRemoteWindows()) list.push_back({r.hwnd, r.class_name, r.title});

    bool started = after == nullptr;
    for (const auto& c : list) {
        if (!started) {
            started = c.hwnd == after;
            continue;
        }
        if (want_class && FoldCase(c.cls) != *want_class) continue;
        if (want_title && FoldCase(c.title) != *want_title) continue;
        return c.hwnd;
    }
    return nullptr;
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR title) { return FindWindowExW(nullptr, nullptr, class_name, title); }

HWND FindWindowExA(HWND parent, HWND after, LPCSTR class_name, LPCSTR title) {
    const bool atom = reinterpret_cast<uintptr_t>(class_name) < 0x10000;
    const std::u16string cls = atom || !class_name ? std::u16string() : orvo::cp::AnsiToWide(class_name);
    const std::u16string text = title ? orvo::cp::AnsiToWide(title) : std::u16string();
    return FindWindowExW(parent, after, atom ? reinterpret_cast<LPCWSTR>(class_name) : cls.c_str(),
                         title ? text.c_str() : nullptr);
}

HWND FindWindowA(LPCSTR class_name, LPCSTR title) { return FindWindowExA(nullptr, nullptr, class_name, title); }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
    if (IsForeignHandle(hwnd)) {
        if (!IsRemoteWindowAlive(hwnd)) return 0;
        if (process_id) *process_id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(hwnd) >> 32);
        return 0;
    }
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (process_id) *process_id = CurrentPid();
    return w->queue->thread_id;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: {
        const RECT r = ScreenGeometryNow().screen;
        return r.right - r.left;
    }
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: {
        const RECT r = ScreenGeometryNow().screen;
        return r.bottom - r.top;
    }
    case SM_XVIRTUALSCREEN: return ScreenGeometryNow().screen.left;
    case SM_YVIRTUALSCREEN: return ScreenGeometryNow().screen.top;
    case SM_CXFULLSCREEN: {
        const RECT r = ScreenGeometryNow().work_area;
        return r.right - r.left;
    }
    case SM_CYFULLSCREEN: {
        const RECT r = ScreenGeometryNow().work_area;
        return r.bottom - r.top;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }
