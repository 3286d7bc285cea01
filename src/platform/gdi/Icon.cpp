/*
 * Builds icons and cursors from a single image entry. It checks the arguments, strips a cursor's
 * 4-byte hotspot prefix, decodes the rest, moves the pixels into a Cairo surface, rescales it when
 * asked, and registers an Icon object. GetIconPixels copies an icon's surface into a packed array,
 * and DestroyIcon removes the object only when the handle is an icon.
 */
#include "platform/gdi/Icon.h"

#include <cstring>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageSurface.h"

using namespace orvo::gdi;

namespace {

// The accepted range is inclusive at both ends.
constexpr DWORD kMinVersion = 0x00020000, kMaxVersion = 0x00030000;
constexpr int kDefaultIconSize = 32;  // SM_CXICON at 96 dots per inch

// A null surface yields a null handle with nothing added to the table.
HICON AddIcon(SurfacePtr surface, bool is_icon, POINT hotspot) {
    if (!surface) return nullptr;
    return static_cast<HICON>(AddObject(std::make_unique<Icon>(std::move(surface), is_icon, hotspot)));
}

}  // namespace

namespace orvo::gdi {

bool GetIconPixels(HICON handle, IconPixels* out) {
    Icon* icon = Find<Icon>(handle);
    if (!icon || !out) return false;
    // Flushes so any pending Cairo drawing reaches memory before the bytes are read.
    cairo_surface_flush(icon->surface());
    out->width = icon->width();
    out->height = icon->height();
    out->is_icon = icon->is_icon;
    out->hotspot = icon->hotspot;
    out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
    const int stride = cairo_image_surface_get_stride(icon->surface());
    const unsigned char* data = cairo_image_surface_get_data(icon->surface());
    // Copies row by row because the Cairo stride may exceed width * 4 while the output is packed.
    for (int y = 0; y < out->height; ++y) {
        std::memcpy(out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width),
                    data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(out->width) * 4);
    }
    return true;
}

}  // namespace orvo::gdi

HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int width, int height,
                               UINT flags) {
    // Negative sizes are refused; 0 means keep the image's own size.
    if (!bits || size == 0 || version < kMinVersion || version > kMaxVersion || width < 0 || height < 0) {
        return nullptr;
    }
    POINT hotspot{0, 0};
    if (!icon) {
        if (size < 4) return nullptr;
        // The hotspot is little-endian 16-bit x then y, so bytes 10 00 20 00 give (16, 32).
        hotspot = POINT{bits[0] | (bits[1] << 8), bits[2] | (bits[3] << 8)};
        bits += 4;
        size -= 4;
    }
    orvo::codec::Image image;
    if (!orvo::codec::DecodeIconImage(bits, size, &image)) return nullptr;
    // Icons get the centre, so a 32x32 image gives (16, 16); cursors keep the hotspot they
    // carried.
    if (icon) hotspot = POINT{image.width / 2, image.height / 2};
    if (flags & LR_DEFAULTSIZE) {
        if (width == 0) width = kDefaultIconSize;
        if (height == 0) height = kDefaultIconSize;
    }
    // The size is saved before the image is moved into the surface.
    const int image_w = image.width, image_h = image.height;
    SurfacePtr surface = SurfaceFromImage(std::move(image));
    if (!surface) return nullptr;
    // A zero side keeps the image's own. A 48x48 image with width 32 and height 0 becomes 32x48.
    if ((width && width != image_w) || (height && height != image_h)) {
        surface = ScaledCopy(surface.get(), width ? width : image_w, height ? height : image_h);
    }
    return AddIcon(std::move(surface), icon != FALSE, hotspot);
}

HICON CreateIconFromResource(const BYTE* bits, DWORD size, BOOL icon, DWORD version) {
    return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, LR_DEFAULTCOLOR);
}

BOOL DestroyIcon(HICON handle) {
    // Checking the kind first matters because TakeObject frees any non-stock kind; a brush handle
    // passed here fails instead of being freed.
    if (!Find<Icon>(handle)) return FALSE;
    // The returned owner is dropped, which destroys the icon and its surface.
    TakeObject(handle);
    return TRUE;
}
