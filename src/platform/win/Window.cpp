// Window classes, creating and destroying windows, hit testing, and the helpers the other window
// sources share. Threads: see detail/State.h; these calls act on the calling thread's windows
// unless their comment in Window.h says otherwise.

#include "platform/win/Window.h"

#include <unistd.h>

#include <algorithm>

#include "platform/kernel/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"
#include "platform/win/detail/WindowInternal.h"

#if ORVO_WITH_GDI
#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#endif

using namespace orvo::win;
namespace display = orvo::display;

namespace orvo::win {

// A fixed handle that names the desktop; it is never in the table.
HWND DesktopHandle() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

// Win32 passes integer atoms (MAKEINTATOM) as pointer values below 0x10000.
bool IsAtomName(LPCWSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// An atom is turned into its folded key through class_atoms, and a string is case-folded, so
// lookups ignore case. A null name or an unknown atom gives nullptr.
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
    // Erase-remove drops every occurrence of the handle.
    s.z_order.erase(std::remove(s.z_order.begin(), s.z_order.end(), hwnd), s.z_order.end());
}

// A topmost window goes to the very front. Any other window goes after the run of topmost windows
// at the front, and a handle missing from the table ends that run. Example: [T1, T2, N1] plus a
// non-topmost N2 gives [T1, T2, N2, N1].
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

// Caller holds State::mutex. Picks the first window in z-order of the given thread that is
// visible, enabled, not minimised, not WS_EX_NOACTIVATE and not being destroyed.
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
    // Does nothing unless the window is the thread's active or focus window.
    ThreadQueue& q = *w->queue;
    if (q.active != w->hwnd && q.focus != w->hwnd) return;
    HWND next;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        next = NextToActivate(s, w->hwnd, q.thread_id);
    }
    // The next window is chosen under State::mutex, but DeactivateThread and ActivateWindow run
    // after it is released.
    DeactivateThread(q, next);
    if (WindowPtr n = Find(next)) ActivateWindow(n, WA_ACTIVE);
}

// A snapshot handed to the backend, with the title and class name turned into UTF-8.
display::WindowInfo InfoOf(const Window& w) {
    display::WindowInfo info;
    info.rect = w.rect;
    info.tool_window = (w.ex_style & WS_EX_TOOLWINDOW) != 0;
    info.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
    info.title = orvo::cp::WideToUtf8(w.text);
    if (w.cls) info.class_name = orvo::cp::WideToUtf8(w.cls->name);
    return info;
}

void SetLayeredStyle(const WindowPtr& w, bool layered) {
    if (layered) {
        // Shows nothing until UpdateLayeredWindow gives it an image. The pixels drawn so far are not
        // shown again: taking the style off repaints the whole window, and a window that draws again
        // gets a new surface.
        ReleaseSurface(*w);
        w->ulw = false;
        w->layered.clear();
        w->layered_source.clear();
        w->layered_width = w->layered_height = 0;
        if (w->backend_visible) Backend().ShowWindow(w->hwnd, false, false);
        w->backend_visible = false;
        // Taking the window off the paint list with needs_paint cleared stops WM_PAINT for pixels
        // that would not be shown.
        RemovePaintWindow(*w->queue, w->hwnd);
        w->needs_paint = false;
    } else {
        w->ulw = false;
        w->layered.clear();
        w->layered_source.clear();
        // Clearing the style resets the backend window to fully opaque.
        Backend().SetOpacity(w->hwnd, 1.0f);
        // The window is shown again only if it is WS_VISIBLE and the backend hid it.
        if ((w->style & WS_VISIBLE) && !w->backend_visible) {
            Backend().ShowWindow(w->hwnd, true, false);
            w->backend_visible = true;
        }
        InvalidateWhole(w);
    }
}

// A screen override wins over the backend. The lock is released before the backend is asked.
display::ScreenGeometry ScreenGeometryNow() {
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        if (s.screen_override) return *s.screen_override;
    }
    return Backend().Screen();
}

// Without an override, the taskbar is the strip between the screen and the work area. The sides
// are tried in the order top, bottom, left, right. Example: screen (0,0,1920,1080) with work-area
// bottom 1040 gives (0,1040,1920,1080). With no difference the result is an empty rectangle.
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

// Caller holds State::mutex, since this walks z_order through FindLocked. The preferred window is
// tried before the z-order, and rectangles are half-open on the right and bottom.
HWND WindowFromPointLocked(POINT pt, HWND prefer) {
    auto hit = [&](HWND h) {
        WindowPtr w = FindLocked(h);
        if (!w || w->destroying || !(w->style & WS_VISIBLE) || w->minimized) return false;
        if (w->ex_style & WS_EX_TRANSPARENT) return false;
        if ((w->ex_style & WS_EX_LAYERED) && !w->ulw) return false;  // shows nothing yet
        if (pt.x < w->rect.left || pt.x >= w->rect.right || pt.y < w->rect.top || pt.y >= w->rect.bottom) {
            return false;
        }
        const int x = pt.x - w->rect.left;
        const int y = pt.y - w->rect.top;
        const int width = Width(w->rect);
        if (w->region) {
            // The region mask is row-major over the window width. Example: x 3, y 2, width 100
            // gives 203. An index past the mask counts as a miss.
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (i >= w->region_mask.size() || !w->region_mask[i]) return false;
        }
        if (w->ulw) {
            if (x >= w->layered_width || y >= w->layered_height) return false;
            const uint32_t px = LayeredImage(
                *w)[static_cast<size_t>(y) * static_cast<size_t>(w->layered_width) + static_cast<size_t>(x)];
            // The top byte of a pixel is its alpha.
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

// Setting destroying first turns any nested destroy of this window into a no-op. quiet skips the
// owned windows, hiding, deactivation, capture release and both destroy messages, but does the
// rest of the cleanup.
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
            // Owned windows are collected under the lock and destroyed after it is released,
            // because their destruction sends messages and takes the lock again.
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
    // Cleared after WM_NCDESTROY, so IsWindow stays TRUE while the procedure handles the destroy
    // messages. CreateWindowExW reads this flag after each message it sends.
    w->alive.store(false);
    // Timers are killed only after the destroy messages, so a KillTimer made from WM_DESTROY still
    // finds its timer.
    KillWindowTimers(q, hwnd);
    RemovePaintWindow(q, hwnd);
    w->atom_props.clear();
    w->named_props.clear();
    // Cleared again here because the messages may have moved focus back, and the quiet path never
    // released them.
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.active == hwnd) q.active = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
#if ORVO_WITH_GDI
    if (w->dc) orvo::gdi::DeleteWindowDc(w->dc);
    if (w->region) DeleteObject(w->region);
#endif
    w->dc = nullptr;
    w->region = nullptr;
    // Only a backend that already exists is told.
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
    }
    // The handle is released last, so from then on the handle fails every call.
    ReleaseHandle(hwnd);
}

}  // namespace orvo::win

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // Records with the wrong size, no class name or no procedure are refused.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = IsAtomName(wc->lpszClassName) ? std::u16string() : WideFromPtr(wc->lpszClassName);
    // A class name given as an atom becomes empty here, so it is refused like an empty name.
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
    // Names are compared folded, so a name that differs only in case counts as a duplicate.
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    cls->atom = s.next_class_atom++;
    s.class_atoms[cls->atom] = key;
    s.classes[key] = cls;
    return cls->atom;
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
    // CW_USEDEFAULT in x puts the window at (0, 0), and CW_USEDEFAULT in width gives it a 0 by 0
    // size. A negative size is raised to 0.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<Window>();
    w->queue = CurrentQueue();
    w->cls = cls;
    // The parent is kept as owner only when it is a window known here.
    w->owner = Find(parent) ? parent : nullptr;
    // WS_VISIBLE is left out so that the ShowWindow at the end does the showing, with its
    // messages.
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
    }
    Backend().CreateWindow(hwnd, InfoOf(*w));
    if (w->owner) Backend().SetOwner(hwnd, w->owner);

    // When the class comes as an atom, this copy gives lpszClass a name that stays valid through
    // both create messages.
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
    // FALSE from WM_NCCREATE destroys the window and fails the call.
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindowInternal(w, false);
        return nullptr;
    }
    // Other programs see the window from here on, with the title WM_NCCREATE gave it: a record
    // written before would let them find the window by its process but not yet by its title.
    if (w->alive.load()) RegisterRemoteWindow(*w);
    // The procedure may destroy the window inside any message, so alive is checked after each one,
    // and -1 from WM_CREATE destroys the window.
    if (!w->alive.load() || CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (w->alive.load()) DestroyWindowInternal(w, false);
        return nullptr;
    }
    if (!w->alive.load()) return nullptr;
    // MAKELPARAM puts the width in the low word and the height in the high word.
    CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    CallProc(w, WM_MOVE, 0, MAKELPARAM(x, y));
    if (!w->alive.load()) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return w->alive.load() ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;  // a nested call from the window's own WM_DESTROY
    DestroyWindowInternal(w, false);
    return TRUE;
}

// A handle of another process is checked through the remote registry, and a local window must
// still be alive.
BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    if (hwnd == DesktopHandle()) return TRUE;
    if (IsForeignHandle(hwnd)) return IsRemoteWindowAlive(hwnd) ? TRUE : FALSE;
    WindowPtr w = Find(hwnd);
    return w && w->alive.load() ? TRUE : FALSE;
}

// Find (not FindOwn) is used here, so this and the two queries below read a window of any thread.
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

// Returns the earlier disabled state. When nothing changes, no WM_ENABLE is sent.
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
        // Focus and capture are dropped before WM_ENABLE is sent.
        if (q.focus == hwnd) SetFocusInternal(q, nullptr);
        if (q.capture == hwnd) ReleaseCaptureInternal(q);
    }
    CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

// Takes State::mutex, which WindowFromPointLocked requires.
HWND WindowFromPoint(POINT pt) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return WindowFromPointLocked(pt, nullptr);
}
