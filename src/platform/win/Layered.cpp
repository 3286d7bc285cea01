// Window regions and layered windows. Threads: the window's thread.

#include "platform/win/Layered.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

#if ORVO_WITH_GDI
#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#endif

using namespace orvo::win;

namespace {

constexpr BYTE kAcSrcAlpha = 0x01;

uint32_t Scale(uint32_t px, uint32_t a) {
    auto ch = [&](int shift) { return ((((px >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// Builds the shown image from the kept source pixels and the blend settings, within `area` (all of
// it unless `out` already has the image's size).
void Compose(Window& w, DWORD flags, COLORREF key, uint32_t sca, std::vector<uint32_t>* out, const RECT& area) {
    RECT r = area;
    if (out->size() != w.layered_source.size()) {
        out->resize(w.layered_source.size());
        r = RECT{0, 0, w.layered_width, w.layered_height};
    }
    const uint32_t key_bgr =
        (static_cast<uint32_t>(GetRValue(key)) << 16) | (static_cast<uint32_t>(GetGValue(key)) << 8) | GetBValue(key);
    for (int y = r.top; y < r.bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w.layered_width);
        for (size_t i = row + static_cast<size_t>(r.left); i < row + static_cast<size_t>(r.right); ++i) {
            uint32_t px = w.layered_source[i];
            uint32_t& dst = (*out)[i];
            if ((flags & ULW_COLORKEY) && (px & 0x00FFFFFF) == key_bgr) {
                dst = 0;
                continue;
            }
            if (flags & ULW_OPAQUE) {
                dst = px | 0xFF000000u;
            } else if ((flags & ULW_ALPHA) && w.layered_per_pixel) {
                dst = sca == 255 ? px : Scale(px, sca);
            } else if (flags & ULW_ALPHA) {
                dst = Scale(px | 0xFF000000u, sca);  // the source alpha is not used
            } else {
                dst = px | 0xFF000000u;
            }
        }
    }
}

#if ORVO_WITH_GDI
// Whether any of `count` pixels turns from shown (alpha above 0) to a hole or back. Compared in
// runs of 16, which the compiler makes vector code of.
bool HolesMove(const uint32_t* now, const uint32_t* before, int count) {
    unsigned moved = 0;
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        for (int k = 0; k < 16; ++k) {
            moved |= static_cast<unsigned>(now[x + k] > 0xFFFFFFu) ^ (before[x + k] > 0xFFFFFFu);
        }
    }
    for (; x < count; ++x) moved |= static_cast<unsigned>(now[x] > 0xFFFFFFu) ^ (before[x] > 0xFFFFFFu);
    return moved != 0;
}

// Copies the source rows into the kept ones (width x height, both `width` pixels a row) within `area`
// (where pixels may differ; the rest is known to be equal) and returns the bounding rectangle of the
// pixels that changed; empty when none did. Only changed rows are written. *holes_moved tells
// whether a changed pixel turned from shown to a hole or back.
RECT TakeChangedRows(const uint8_t* source, size_t stride, int width, int height, const RECT& area,
                     std::vector<uint32_t>* kept, bool* holes_moved) {
    *holes_moved = false;
    RECT changed{width, height, 0, 0};
    const int left = std::max<int>(area.left, 0);
    const int right = std::min<int>(area.right, width);
    if (left >= right) return RECT{};
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, height); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(y) * stride);
        uint32_t* old = kept->data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        int first = 0;
        int last = 0;
        if (!orvo::gdi::ChangedSpan(row + left, old + left, right - left, &first, &last)) continue;
        first += left;
        last += left;
        changed.left = std::min<LONG>(changed.left, first);
        changed.right = std::max<LONG>(changed.right, last + 1);
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = y + 1;
        if (!*holes_moved) *holes_moved = HolesMove(row + first, old + first, last + 1 - first);
        std::copy_n(row + first, last + 1 - first, old + first);
    }
    return changed.left < changed.right ? changed : RECT{};
}
#endif

}  // namespace

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return 0;
#if ORVO_WITH_GDI
    if (w->region && w->region != region) DeleteObject(w->region);
#endif
    w->region = region;
    UpdateShape(w);
    if (redraw) {
        if (w->ulw) {
            PresentWindow(w);
        } else {
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    return 1;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dst_pt, SIZE* size, HDC src, POINT* src_pt, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
    WindowPtr w = FindOwn(hwnd);
    if (!w) return FALSE;
    if (!(w->ex_style & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int width = size ? size->cx : w->rect.right - w->rect.left;
    const int height = size ? size->cy : w->rect.bottom - w->rect.top;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* b = reinterpret_cast<const BYTE*>(blend);
    const BYTE sca = b ? b[2] : 255;
    const bool per_pixel = b ? (b[3] & kAcSrcAlpha) != 0 : false;
    const bool constant = (flags & ULW_ALPHA) && sca != 255;
    // Composing then leaves the source pixels as they are (before the constant alpha).
    const bool as_source = (flags & (ULW_ALPHA | ULW_COLORKEY | ULW_OPAQUE)) == ULW_ALPHA && per_pixel;
    // A window that already shows an image of this size, blended the same way, takes only the pixels
    // that changed: they alone are composed and presented (a skinned window hands its whole back
    // buffer over for each control it redraws).
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const bool same_image = w->ulw && width == w->layered_width && height == w->layered_height &&
                            w->layered_source.size() == count && sca == w->layered_sca &&
                            per_pixel == w->layered_per_pixel && flags == w->layered_flags && key == w->layered_key &&
                            ((as_source && !constant) || w->layered.size() == count) &&
                            (!constant || as_source || w->unscaled.size() == count);
    RECT changed{0, 0, width, height};
    bool holes_moved = true;
    if (src) {
#if !ORVO_WITH_GDI
        (void)src_pt;
#endif
#if ORVO_WITH_GDI
        orvo::gdi::DcPixels px;
        orvo::gdi::TakenArea taken;
        const POINT from = src_pt ? *src_pt : POINT{0, 0};
        const uint64_t kept_serial = std::exchange(w->layered_source_serial, 0);
        if (!orvo::gdi::TakeDcPixels(src, w.get(), &px, &taken) || !px.data || from.x < 0 || from.y < 0 ||
            from.x > px.width - width || from.y > px.height - height) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const auto* first_row = reinterpret_cast<const uint8_t*>(px.data) +
                                static_cast<size_t>(from.y) * static_cast<size_t>(px.stride) +
                                static_cast<size_t>(from.x) * sizeof(uint32_t);
        w->layered_source_serial = taken.serial;
        if (same_image) {
            // Only what was drawn into since this window last took the same bitmap can differ from
            // the kept copy; anything else is compared whole.
            RECT area{0, 0, width, height};
            if (taken.known && taken.serial != 0 && taken.serial == kept_serial) {
                area = RECT{taken.changed.left - from.x, taken.changed.top - from.y, taken.changed.right - from.x,
                            taken.changed.bottom - from.y};
            }
            w->layered_compared = area;
            changed = TakeChangedRows(first_row, static_cast<size_t>(px.stride), width, height, area,
                                      &w->layered_source, &holes_moved);
        } else {
            w->layered_compared = RECT{0, 0, width, height};
            w->layered_source.resize(count);
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(first_row + static_cast<size_t>(y) *
                                                                                    static_cast<size_t>(px.stride));
                std::copy_n(row, width, w->layered_source.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
            }
        }
#else
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
#endif
    } else if (w->layered_source.empty() || width != w->layered_width || height != w->layered_height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layered_width = width;
    w->layered_height = height;
    w->layered_sca = sca;
    w->layered_per_pixel = per_pixel;
    w->layered_flags = flags;
    w->layered_key = key;
    w->layered_as_source = as_source;
    if (!same_image) {
        w->layered.clear();
        w->unscaled.clear();
    }
    if (as_source && !constant) {
        w->layered.clear();
    } else {
        Compose(*w, flags, key, w->layered_sca, &w->layered, changed);
    }
    // The screen gets the pixels before the constant alpha and applies it as the window's opacity,
    // which a compositing desktop blends; the constant alpha stays out of the shape.
    if (constant && !as_source) {
        Compose(*w, flags, key, 255, &w->unscaled, changed);
    } else {
        w->unscaled.clear();
    }
    if (!same_image) Backend().SetOpacity(hwnd, constant ? w->layered_sca / 255.0f : 1.0f);

    const RECT old = w->rect;
    const int x = dst_pt ? dst_pt->x : old.left;
    const int y = dst_pt ? dst_pt->y : old.top;
    w->rect = RECT{x, y, x + width, y + height};
    const bool sized = width != old.right - old.left || height != old.bottom - old.top;
    if (sized) {
        ResizeSurface(*w);
        UpdateShape(w);
    }
    if (sized || x != old.left || y != old.top) Backend().SetWindowRect(hwnd, w->rect);

    w->ulw = true;
    w->needs_paint = false;
    RemovePaintWindow(*w->queue, hwnd);
    bool whole = !same_image || sized;
    if ((w->style & WS_VISIBLE) && !w->backend_visible) {
        Backend().ShowWindow(hwnd, true, false);
        w->backend_visible = true;
        whole = true;
    }
    // The screen's shape follows the source while every change of it is presented; a present of
    // pixels that moved no hole then leaves the shape as it is.
    bool presented = true;
    if (whole) {
        presented = PresentWindow(w);
    } else if (changed.right > changed.left) {
        presented = PresentRect(w, changed, as_source && w->holes_shown && !holes_moved);
    }
    if (!presented) w->holes_shown = false;
    return TRUE;
}
