#include "platform/gdi/Icon.h"

#include <cstring>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageSurface.h"

using namespace orvo::gdi;

namespace {

constexpr DWORD kMinVersion = 0x00020000, kMaxVersion = 0x00030000;
constexpr int kDefaultIconSize = 32;  // SM_CXICON at 96 dots per inch

HICON AddIcon(SurfacePtr surface, bool is_icon, POINT hotspot) {
    if (!surface) return nullptr;
    return static_cast<HICON>(AddObject(std::make_unique<Icon>(std::move(surface), is_icon, hotspot)));
}

HBITMAP NewDib(int width, int height, uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<uint32_t*>(p);
    return bitmap;
}

}  // namespace

namespace orvo::gdi {

bool GetIconPixels(HICON handle, IconPixels* out) {
    Icon* icon = Find<Icon>(handle);
    if (!icon || !out) return false;
    cairo_surface_flush(icon->surface());
    out->width = icon->width();
    out->height = icon->height();
    out->is_icon = icon->is_icon;
    out->hotspot = icon->hotspot;
    out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
    const int stride = cairo_image_surface_get_stride(icon->surface());
    const unsigned char* data = cairo_image_surface_get_data(icon->surface());
    for (int y = 0; y < out->height; ++y) {
        std::memcpy(out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width),
                    data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(out->width) * 4);
    }
    return true;
}

}  // namespace orvo::gdi

HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int width, int height,
                               UINT flags) {
    if (!bits || size == 0 || version < kMinVersion || version > kMaxVersion || width < 0 || height < 0) {
        return nullptr;
    }
    POINT hotspot{0, 0};
    if (!icon) {
        if (size < 4) return nullptr;
        hotspot = POINT{bits[0] | (bits[1] << 8), bits[2] | (bits[3] << 8)};
        bits += 4;
        size -= 4;
    }
    orvo::codec::Image image;
    if (!orvo::codec::DecodeIconImage(bits, size, &image)) return nullptr;
    if (icon) hotspot = POINT{image.width / 2, image.height / 2};
    if (flags & LR_DEFAULTSIZE) {
        if (width == 0) width = kDefaultIconSize;
        if (height == 0) height = kDefaultIconSize;
    }
    const int image_w = image.width, image_h = image.height;
    SurfacePtr surface = SurfaceFromImage(std::move(image));
    if (!surface) return nullptr;
    if ((width && width != image_w) || (height && height != image_h)) {
        surface = ScaledCopy(surface.get(), width ? width : image_w, height ? height : image_h);
    }
    return AddIcon(std::move(surface), icon != FALSE, hotspot);
}

HICON CreateIconFromResource(const BYTE* bits, DWORD size, BOOL icon, DWORD version) {
    return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, LR_DEFAULTCOLOR);
}

BOOL DestroyIcon(HICON handle) {
    if (!Find<Icon>(handle)) return FALSE;
    TakeObject(handle);
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags) {
    Icon* icon = Find<Icon>(handle);
    DeviceContext* dc = nullptr;
    DrawTarget target;
    if (!icon || !AcquireDc(hdc, &target, &dc)) return FALSE;
    if (width == 0) width = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : icon->width();
    if (height == 0) height = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : icon->height();
    if (width < 0 || height < 0) return FALSE;
    if (!(flags & DI_IMAGE) || width == 0 || height == 0) return TRUE;
    RegionPtr area = ClipRect(target.clip.get(), cairo_rectangle_int_t{x, y, width, height});
    if (cairo_region_is_empty(area.get())) return TRUE;
    CairoPtr cr(cairo_create(target.surface));
    ClipToRegion(cr.get(), area.get());
    cairo_translate(cr.get(), x, y);
    const bool scaled = width != icon->width() || height != icon->height();
    cairo_scale(cr.get(), static_cast<double>(width) / icon->width(), static_cast<double>(height) / icon->height());
    cairo_set_source_surface(cr.get(), icon->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), scaled ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
    cr.reset();
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(area.get(), &extents);
    dc->Touched(extents, target);
    return TRUE;
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    orvo::gdi::IconPixels pixels;
    if (!info || !orvo::gdi::GetIconPixels(handle, &pixels)) return FALSE;
    uint32_t *colour_bits = nullptr, *mask_bits = nullptr;
    HBITMAP colour = NewDib(pixels.width, pixels.height, &colour_bits);
    HBITMAP mask = NewDib(pixels.width, pixels.height, &mask_bits);
    if (!colour || !mask) {
        DeleteObject(colour);
        DeleteObject(mask);
        return FALSE;
    }
    for (size_t i = 0; i < pixels.pixels.size(); ++i) {
        colour_bits[i] = pixels.pixels[i];
        mask_bits[i] = (pixels.pixels[i] >> 24) == 0 ? 0xFFFFFFFFu : 0xFF000000u;  // white = transparent
    }
    for (HBITMAP b : {colour, mask}) cairo_surface_mark_dirty(Find<Bitmap>(b)->surface());
    *info = ICONINFO{pixels.is_icon ? TRUE : FALSE, static_cast<DWORD>(pixels.hotspot.x),
                     static_cast<DWORD>(pixels.hotspot.y), mask, colour};
    return TRUE;
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    Bitmap* colour = Find<Bitmap>(info->hbmColor);
    if (!colour || !colour->surface()) return nullptr;
    cairo_surface_mark_dirty(colour->surface());  // its bits may have been written through the DIB pointer
    SurfacePtr surface = ScaledCopy(colour->surface(), colour->width, colour->height);
    if (!surface) return nullptr;
    // A colour bitmap without alpha takes its transparency from the mask (non-black = transparent).
    cairo_surface_flush(surface.get());
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get()));
    const size_t count = static_cast<size_t>(colour->width) * static_cast<size_t>(colour->height);
    bool any_alpha = false;
    for (size_t i = 0; i < count && !any_alpha; ++i) any_alpha = (px[i] >> 24) != 0;
    Bitmap* mask = Find<Bitmap>(info->hbmMask);
    if (!any_alpha) {
        const uint32_t* mask_px = nullptr;
        if (mask && mask->surface() && mask->width == colour->width && mask->height == colour->height) {
            cairo_surface_flush(mask->surface());
            mask_px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(mask->surface()));
        }
        for (size_t i = 0; i < count; ++i) {
            const bool transparent = mask_px && (mask_px[i] & 0x00FFFFFFu) != 0;
            px[i] = transparent ? 0 : (px[i] | 0xFF000000u);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    const POINT hotspot = info->fIcon ? POINT{colour->width / 2, colour->height / 2}
                                      : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    return AddIcon(std::move(surface), info->fIcon != FALSE, hotspot);
}
