/*
 * Composites or fills the rectangles of a Cairo region on ARGB32 image surfaces by working on
 * their pixel memory directly. CompositeRects first checks both surfaces. For SOURCE between two
 * different pixel buffers it copies rows itself with memcpy, kept to where both surfaces have
 * pixels. Otherwise it wraps each surface's pixels in a pixman image and calls
 * pixman_image_composite32 once per rectangle. FillRects hands each rectangle to pixman_fill.
 */
#include "platform/gdi/PixmanComposite.h"

#include <pixman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace orvo::gdi {

namespace {

// The views are released when their unique_ptr goes out of scope. pixman does not free pixel
// memory it was handed by pixman_image_create_bits, so Cairo's pixels stay alive.
struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImagePtr = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Both entry points read the width, stride and data as 32-bit pixels, so they need an image
// surface of ARGB32 format with non-null data.
bool IsArgbImage(cairo_surface_t* s) {
    return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && cairo_image_surface_get_data(s);
}

// The surface's pixels as a pixman image (a view: the surface keeps the pixels).
PixmanImagePtr PixmanView(cairo_surface_t* s) {
    // A null result from pixman is caught by the check in CompositeRects, which then returns
    // false.
    return PixmanImagePtr(pixman_image_create_bits(
        PIXMAN_a8r8g8b8, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)), cairo_image_surface_get_stride(s)));
}

}  // namespace

bool CompositeRects(CompositeOp op, cairo_surface_t* from, int dx, int dy, cairo_surface_t* to,
                    const cairo_region_t* region) {
    if (!IsArgbImage(from) || !IsArgbImage(to)) return false;
    const unsigned char* from_data = cairo_image_surface_get_data(from);
    unsigned char* to_data = cairo_image_surface_get_data(to);
    // The hand copy runs only when the two buffers differ, because memcpy between overlapping rows
    // of one buffer is undefined. Same-buffer SOURCE goes through pixman below.
    if (op == CompositeOp::Source && from_data != to_data) {
        // SOURCE between two ARGB32 images is pixman's row copy: the rows are copied straight, without
        // wrapping both surfaces in pixman images for each call.
        const ptrdiff_t from_stride = cairo_image_surface_get_stride(from);
        const ptrdiff_t to_stride = cairo_image_surface_get_stride(to);
        // As pixman does, only where both surfaces have pixels.
        const int left = std::max(0, dx);
        const int top = std::max(0, dy);
        const int right = std::min(cairo_image_surface_get_width(to), cairo_image_surface_get_width(from) + dx);
        const int bottom = std::min(cairo_image_surface_get_height(to), cairo_image_surface_get_height(from) + dy);
        const int n = cairo_region_num_rectangles(region);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            // Each rectangle is trimmed horizontally to that overlap once. A rectangle with
            // nothing left is skipped.
            const int x0 = std::max(r.x, left);
            const int x1 = std::min(r.x + r.width, right);
            if (x0 >= x1) continue;
            r.width = x1 - x0;
            r.x = x0;
            for (int y = std::max(r.y, top); y < std::min(r.y + r.height, bottom); ++y) {
                // Offsets are in bytes at 4 bytes a pixel, taken in ptrdiff_t so large surfaces do
                // not overflow int. Example: r.x = 10 and dx = 4 copy from source column 6.
                std::memcpy(to_data + y * to_stride + static_cast<ptrdiff_t>(r.x) * 4,
                            from_data + (y - dy) * from_stride + static_cast<ptrdiff_t>(r.x - dx) * 4,
                            static_cast<size_t>(r.width) * 4);
            }
        }
        return true;
    }
    const PixmanImagePtr source = PixmanView(from);
    const PixmanImagePtr destination = PixmanView(to);
    if (!source || !destination) return false;
    // Any op other than Over maps to PIXMAN_OP_SRC, which here means only Source on a shared
    // buffer.
    const pixman_op_t pixman_op = op == CompositeOp::Over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        pixman_image_composite32(pixman_op, source.get(), nullptr, destination.get(), r.x - dx, r.y - dy, 0, 0, r.x,
                                 r.y, r.width, r.height);
    }
    return true;
}

bool FillRects(cairo_surface_t* to, const cairo_region_t* region, std::uint32_t pixel) {
    if (!IsArgbImage(to)) return false;
    auto* bits = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(to));
    // pixman_fill takes the stride in 32-bit words, hence the division by 4, with 32 bits per
    // pixel.
    const int stride_words = cairo_image_surface_get_stride(to) / 4;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        pixman_fill(bits, stride_words, 32, r.x, r.y, r.width, r.height, pixel);
    }
    return true;
}

}  // namespace orvo::gdi
