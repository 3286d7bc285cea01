/*
 * Copies pixels out of DCs, GDI bitmaps and GDI+ images into Pixels, writes Pixels back into an
 * image, and encodes Pixels as PNG. For the bitmap and image paths, each reader looks up the
 * handle, flushes the cairo image surface so pending drawing reaches memory, then copies row by
 * row. Rows are copied one by one because the source stride can be wider than width*4 bytes.
 * SaveForLooking flattens a copy onto a checkerboard and hands it to WritePng.
 */
#include "platform/testing/PixelReadback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/DcPixels.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/GpObjects.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::testing {

uint32_t Pixels::Straight(int x, int y) const {
    return codec::UnpremultiplyPixel(At(x, y));
}

int Pixels::CountVisible(int x0, int y0, int x1, int y1) const {
    int n = 0;
    // The bounds are clipped to the picture, so parts outside it are skipped. A rectangle with x0
    // >= x1 or y0 >= y1 counts 0.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        // Only the alpha byte decides: a word with colour but alpha 0 is not counted.
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += (At(x, y) >> 24) != 0;
    }
    return n;
}

std::string Pixels::DifferenceFrom(const Pixels& other) const {
    // A size mismatch is reported on its own; pixels are compared only when both sizes agree.
    if (width != other.width || height != other.height) {
        return "the sizes differ: " + std::to_string(width) + " x " + std::to_string(height) + " and " +
               std::to_string(other.width) + " x " + std::to_string(other.height);
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The test is exact word equality, alpha included, with no tolerance.
            if (At(x, y) == other.At(x, y)) continue;
            // Only the first difference in row-major order gets a position; later ones only raise
            // the count. E.g. differences at (3, 0) and (1, 2) give "2 pixels differ, the first at
            // (3, 0)".
            if (count++ == 0) first = ", the first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ" + first;
}

namespace {

void CopyRows(const unsigned char* data, int width, int height, int stride, Pixels* out) {
    out->width = width;
    out->height = height;
    // Destination rows are packed at `width` words, while source rows lie `stride` bytes apart.
    // Each row copies width*4 bytes, so the source stride must be at least that.
    out->data.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(out->data.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width) * 4);
    }
}

}  // namespace

bool ReadDcPixels(HDC hdc, Pixels* out) {
    gdi::DcPixels px;
    // `out` is tested first, so a null destination fails before the DC is read at all.
    if (!out || !gdi::GetDcPixels(hdc, &px)) return false;
    CopyRows(reinterpret_cast<const unsigned char*>(px.data), px.width, px.height, px.stride, out);
    return true;
}

bool ReadBitmapPixels(HBITMAP bitmap, Pixels* out) {
    gdi::Bitmap* b = gdi::Find<gdi::Bitmap>(bitmap);
    // A bitmap without a cairo surface has nothing to read, and the call fails.
    if (!out || !b || !b->surface()) return false;
    cairo_surface_flush(b->surface());
    CopyRows(cairo_image_surface_get_data(b->surface()), b->width, b->height,
             cairo_image_surface_get_stride(b->surface()), out);
    return true;
}

bool ReadImagePixels(GpImage* image, Pixels* out) {
    gdiplus::Image* i = gdiplus::Lookup<gdiplus::Image>(image);
    if (!out || !i) return false;
    cairo_surface_flush(i->surface.get());
    CopyRows(cairo_image_surface_get_data(i->surface.get()), i->width(), i->height(),
             cairo_image_surface_get_stride(i->surface.get()), out);
    // For an opaque image every copied word gets alpha 255, whatever alpha byte was stored.
    if (i->opaque()) {
        for (uint32_t& p : out->data) p |= 0xFF000000u;
    }
    return true;
}

bool ReadImagePixel(GpImage* image, int x, int y, uint32_t* out) {
    gdiplus::Image* i = gdiplus::Lookup<gdiplus::Image>(image);
    if (!i || !out || x < 0 || y < 0 || x >= i->width() || y >= i->height()) return false;
    cairo_surface_flush(i->surface.get());
    const unsigned char* row = cairo_image_surface_get_data(i->surface.get()) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(i->surface.get());
    // The row is reached through the stride in bytes, then indexed by x as 32-bit words.
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    *out = i->opaque() ? (p | 0xFF000000u) : codec::UnpremultiplyPixel(p);
    return true;
}

bool WriteImagePixels(GpImage* image, const Pixels& pixels) {
    gdiplus::Image* i = gdiplus::Lookup<gdiplus::Image>(image);
    // Nothing is resized or clipped; the picture must match the image exactly in both dimensions.
    if (!i || pixels.width != i->width() || pixels.height != i->height()) return false;
    cairo_surface_t* surface = i->surface.get();
    // The surface is flushed before its memory is written and marked dirty afterwards, as cairo
    // requires around direct changes to an image surface's data.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < pixels.height; ++y) {
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride,
                    pixels.data.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels.width),
                    static_cast<size_t>(pixels.width) * 4);
    }
    cairo_surface_mark_dirty(surface);
    return true;
}

bool WritePng(const Pixels& pixels, const std::string& native_path) {
    codec::Image image;
    if (!image.Allocate(pixels.width, pixels.height)) return false;
    // The words go in as they are, so pixels.data must hold width*height words.
    std::memcpy(image.pixels.get(), pixels.data.data(), pixels.data.size() * 4);
    image.has_alpha = true;
    std::vector<uint8_t> bytes;
    if (!codec::EncodePng(image, &bytes)) return false;
    FILE* f = std::fopen(native_path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and a failing close also fails the call, since
    // buffered bytes may only reach the file then.
    return std::fclose(f) == 0 && ok;
}

void SaveForLooking(const Pixels& pixels, const std::string& name) {
    const char* folder = std::getenv("ORVO_LOOK_DIR");
    // An unset or empty variable turns saving off.
    if (!folder || !*folder) return;
    // Composited (premultiplied OVER) onto a grey checkerboard, as a screen would show it, so that
    // transparency shows and GDI's alpha-0 colours stay visible.
    Pixels flat = pixels;
    for (int y = 0; y < flat.height; ++y) {
        for (int x = 0; x < flat.width; ++x) {
            const uint32_t p = pixels.At(x, y), a = p >> 24;
            // Squares of 8x8 pixels alternate between two greys. E.g. x=9, y=0 gives (1 + 0) % 2 =
            // 1, the lighter 0x99.
            const uint32_t bg = ((x / 8 + y / 8) % 2) ? 0x99 : 0x66;
            uint32_t out = 0xFF000000u;
            for (int s = 0; s < 24; s += 8) {
                // This is premultiplied OVER: colour + grey*(255 - a)/255. The clamp handles words
                // whose colour exceeds their alpha. E.g. c=200, a=0 on 0x99 gives 353, stored as
                // 255.
                const uint32_t v = ((p >> s) & 0xFF) + bg * (255 - a) / 255;
                out |= (v > 255 ? 255 : v) << s;
            }
            flat.data[static_cast<size_t>(y) * static_cast<size_t>(flat.width) + x] = out;
        }
    }
    // WritePng's result is dropped, so a failed save leaves the caller unaffected.
    WritePng(flat, std::string(folder) + "/" + name + ".png");
}

}  // namespace orvo::testing
