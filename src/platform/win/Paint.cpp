// Window DCs, the update region and presenting a window's pixels; the win side of the GDI seam
// (WindowPixels.h). Threads: the window's thread.

#include "platform/win/Paint.h"

#include <algorithm>

#include "platform/win/Window.h"
#include "platform/win/WindowPixels.h"
#include "platform/win/detail/State.h"

#if ORVO_WITH_GDI
#include "platform/gdi/DcPixels.h"
#endif

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// Windows larger than this (pixels per side) keep an empty surface instead of a huge allocation.
constexpr int kMaxSide = 16384;

// Whole gives client coordinates with origin 0, for example rect {100,50,400,250} gives
// {0,0,300,200}.
RECT Whole(const Window& w) {
    return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

// Clip intersects in place and changes r even when the result is empty, returning false in that
// case.
bool Clip(RECT* r, const RECT& bounds) {
    r->left = std::max(r->left, bounds.left);
    r->top = std::max(r->top, bounds.top);
    r->right = std::min(r->right, bounds.right);
    r->bottom = std::min(r->bottom, bounds.bottom);
    return r->left < r->right && r->top < r->bottom;
}

void AddUpdate(const WindowPtr& w, RECT r, bool erase) {
    // Windows with ulw set never gather an update region, and a rectangle wholly outside the
    // window adds nothing.
    if (w->ulw || !Clip(&r, Whole(*w))) return;
    // The update region is kept as a bounding box, for example {0,0,10,10} plus {20,20,30,30}
    // becomes {0,0,30,30}.
    if (w->needs_paint) {
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    } else {
        w->update = r;
        w->needs_paint = true;
    }
    // Erase is sticky: once any call asks for it, it stays set until Validate clears it.
    w->erase = w->erase || erase;
    // The window is listed on its thread queue's paint list; AddPaintWindow skips it if it is
    // already there.
    AddPaintWindow(*w->queue, w);
}

void Validate(const WindowPtr& w) {
    // Validate clears all three fields together and takes the window off its queue's paint list.
    w->needs_paint = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    RemovePaintWindow(*w->queue, w->hwnd);
}

// The surface at the window's size, keeping the overlapping pixels; new pixels are 0.
void FitSurface(Window& w) {
    int width = w.rect.right - w.rect.left;
    int height = w.rect.bottom - w.rect.top;
    // A zero, negative or oversized side gives an empty 0x0 surface instead of an allocation.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) width = height = 0;
    if (width == w.surface_width && height == w.surface_height) return;
    std::vector<uint32_t> next(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Only the top-left overlap is copied row by row, for example 100x50 to 80x60 copies 50 rows
    // of 80 pixels; the rest stays 0.
    const int rows = std::min(height, w.surface_height);
    const int cols = std::min(width, w.surface_width);
    for (int y = 0; y < rows; ++y) {
        std::copy_n(w.surface.data() + static_cast<size_t>(y) * static_cast<size_t>(w.surface_width), cols,
                    next.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    w.surface.swap(next);
    w.surface_width = width;
    w.surface_height = height;
}

bool ShowsSurface(const Window& w) {
    return (w.style & WS_VISIBLE) && !w.ulw && !(w.ex_style & WS_EX_LAYERED);
}

}  // namespace

namespace orvo::win {

void AddPaintWindow(ThreadQueue& queue, const WindowPtr& window) {
    auto& list = queue.paint_windows;
    const auto listed = [&](const ThreadQueue::PaintWindow& p) { return p.hwnd == window->hwnd; };
    if (std::find_if(list.begin(), list.end(), listed) == list.end()) list.push_back({window->hwnd, window});
}

void RemovePaintWindow(ThreadQueue& queue, HWND hwnd) {
    std::erase_if(queue.paint_windows, [hwnd](const ThreadQueue::PaintWindow& p) { return p.hwnd == hwnd; });
}

void InvalidateWhole(const WindowPtr& window) {
    AddUpdate(window, Whole(*window), true);
}

void ResizeSurface(Window& w) {
    // Only a surface that already exists is refitted; one never allocated waits for EnsureSurface.
    if (!w.surface.empty()) FitSurface(w);
}

void ReleaseSurface(Window& w) {
    // Swapping with an empty vector frees the storage, which clear would keep.
    std::vector<uint32_t>().swap(w.surface);
    w.surface_width = 0;
    w.surface_height = 0;
}

bool EnsureSurface(Window& w) {
    if (w.surface.empty()) FitSurface(w);
    // This is false when the window's size is out of range, because FitSurface then leaves the
    // surface empty.
    return !w.surface.empty();
}

bool PresentRect(const WindowPtr& w, const RECT& rect, bool holes_unchanged) {
    // Nothing is presented while the backend window is hidden or the window is minimized, and this
    // returns false.
    if (!w->backend_visible || w->minimized) return false;
    RECT r = rect;
    if (w->ulw) {
        const RECT image{0, 0, w->layered_width, w->layered_height};
        if (!Clip(&r, image)) return false;
        ++w->present_count;
        const auto& shown = LayeredScreenImage(*w);
        display::Image out{shown.data(), w->layered_width, w->layered_height, true};
        // The backend may keep earlier holes only once a whole-image present has set holes_shown.
        out.holes_unchanged = holes_unchanged && w->holes_shown;
        Backend().Present(w->hwnd, out, r);
        const bool whole = r.left == 0 && r.top == 0 && r.right == image.right && r.bottom == image.bottom;
        // Only a present of the whole image updates holes_shown; partial presents leave it as it
        // was.
        if (whole) w->holes_shown = w->layered_as_source;
        return true;
    }
    // Non-layered windows need WS_VISIBLE without WS_EX_LAYERED, a surface in range and a
    // non-empty clip.
    if (!ShowsSurface(*w) || !EnsureSurface(*w) || !Clip(&r, RECT{0, 0, w->surface_width, w->surface_height})) {
        return false;
    }
    ++w->present_count;
    Backend().Present(w->hwnd, display::Image{w->surface.data(), w->surface_width, w->surface_height}, r);
    return true;
}

const std::vector<uint32_t>& LayeredImage(const Window& w) {
    // The source is returned only when it is in use and the constant alpha is 255; otherwise the
    // layered buffer is returned.
    return w.layered_as_source && w.layered_sca == 255 ? w.layered_source : w.layered;
}

const std::vector<uint32_t>& LayeredScreenImage(const Window& w) {
    if (w.layered_as_source) return w.layered_source;
    return w.unscaled.empty() ? w.layered : w.unscaled;
}

bool PresentWindow(const WindowPtr& w) {
    // This oversized rectangle is clipped down to the image or surface, so the whole window is
    // presented.
    return PresentRect(w, RECT{0, 0, 1 << 30, 1 << 30});
}

void UpdateShape(const WindowPtr& w) {
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    if (!w->region) {
        // The backend is told only when a mask was set, so repeated calls on a window without a
        // region send nothing.
        if (!w->region_mask.empty()) {
            w->region_mask.clear();
            Backend().SetShape(w->hwnd, nullptr, width, height);
        }
        return;
    }
    w->region_mask.clear();
#if ORVO_WITH_GDI
    std::vector<uint8_t> mask;
    if (width > 0 && height > 0 && orvo::gdi::GetRegionMask(w->region, width, height, &mask)) {
        w->region_mask = std::move(mask);
    }
#endif
    // Without GDI, or when the mask cannot be built, the mask is all zeros at the window's size;
    // negative sides count as 0.
    w->region_mask.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
    Backend().SetShape(w->hwnd, &w->region_mask, width, height);
}

bool GetWindowPixels(HWND hwnd, WindowPixels* out) {
    WindowPtr w = Find(hwnd);
    // This allocates the surface on demand; the pointer given out lasts until the surface is
    // resized or released.
    if (!w || !out || !EnsureSurface(*w)) return false;
    *out = WindowPixels{w->surface.data(), w->surface_width, w->surface_height};
    return true;
}

void WindowPixelsChanged(HWND hwnd, const RECT& changed) {
    WindowPtr w = Find(hwnd);
    if (!w || w->ulw) return;  // a layered window shows only what UpdateLayeredWindow gave it
    PresentRect(w, changed);
}

HRGN GetWindowRegionHandle(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w ? w->region : nullptr;
}

}  // namespace orvo::win

HDC GetDC(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
#if ORVO_WITH_GDI
    // One DC is created per window on first use and returned again by later calls.
    if (!w->dc) w->dc = orvo::gdi::CreateWindowDc(hwnd);
#endif
    return w->dc;
}

HDC GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    WindowPtr w = Find(hwnd);
    // The DC is not freed; this only checks that hdc is the window's own DC.
    return w && hdc && w->dc == hdc ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowPtr w = FindOwn(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    ps->hdc = GetDC(hwnd);
    // rcPaint stays all zero when no update is pending.
    if (w->needs_paint) ps->rcPaint = w->update;
    ps->fErase = w->erase ? TRUE : FALSE;
    // Erase is read before Validate clears it. fErase ends TRUE only when the procedure returns 0
    // for WM_ERASEBKGND.
    const bool erase = w->erase;
    Validate(w);
    if (erase) ps->fErase = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    // EndPaint only checks its arguments; validation already happened in BeginPaint.
    return Find(hwnd) && ps ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null rectangle means the whole window. On a window with ulw set this returns TRUE but adds
    // nothing.
    AddUpdate(w, rect ? *rect : Whole(*w), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowPtr w = Find(hwnd);
    if (!w) return FALSE;
    // The update region is kept as its bounding box: a rectangle validates it when it covers it all.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                  rect->bottom >= w->update.bottom)) {
        // A partial rectangle leaves the update unchanged, for example {0,0,50,100} against
        // {0,0,100,100}.
        Validate(w);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    // WM_PAINT goes straight to the procedure, bypassing the queue; the window is validated only
    // if the procedure calls BeginPaint or ValidateRect.
    if (w->needs_paint && (w->style & WS_VISIBLE)) CallProc(w, WM_PAINT, 0, 0);
    return TRUE;
}
