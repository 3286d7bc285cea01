/*
 * Moves decoded pixel buffers into Cairo image surfaces without copying: the surface is created
 * over the buffer and given the buffer as user data, to be freed when the surface goes. Pixels go
 * back out by a row-by-row copy into a codec image. ScaledCopy paints one surface onto a new
 * bounded one.
 */
#include "platform/gdi/ImageSurface.h"

#include <cstring>

namespace orvo::gdi {
namespace {

// Only the key's address matters to Cairo; its contents are never read.
const cairo_user_data_key_t kPixelsKey{};

// Frees the buffer as a uint32_t array, the same way the failure path below does.
void FreePixels(void* pixels) {
    delete[] static_cast<uint32_t*>(pixels);
}

}  // namespace

SurfacePtr SurfaceFromImage(codec::Image&& image, bool opaque) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) return nullptr;
    // From here this function owns the buffer: it must end up attached to the surface or deleted.
    uint32_t* pixels = image.pixels.release();
    SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                           opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                           image.width, image.height, image.width * 4));
    // If attaching fails, the surface does not own the buffer, so it is freed here; the SurfacePtr
    // destroys the surface itself.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface.get(), &kPixelsKey, pixels, FreePixels) != CAIRO_STATUS_SUCCESS) {
        delete[] pixels;
        return nullptr;
    }
    return surface;
}

codec::Image ImageFromSurface(cairo_surface_t* surface) {
    codec::Image image;
    if (!surface) return image;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // If Allocate fails, the still-empty image is returned.
    if (!image.Allocate(w, h)) return image;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; ++y) std::memcpy(image.Row(y), data + static_cast<ptrdiff_t>(y) * stride, size_t(w) * 4);
    return image;
}

SurfacePtr ScaledCopy(cairo_surface_t* surface, int width, int height) {
    SurfacePtr copy = NewImageSurface(width, height);
    // Fails when NewImageSurface refuses the target size or when there is no source.
    if (!copy || !surface) return nullptr;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    CairoPtr cr(cairo_create(copy.get()));
    // Each factor is the target size over the source size, so 64 to 32 gives 0.5.
    cairo_scale(cr.get(), static_cast<double>(width) / w, static_cast<double>(height) / h);
    cairo_set_source_surface(cr.get(), surface, 0, 0);
    // At equal size, nearest sampling gives an exact copy.
    cairo_pattern_set_filter(cairo_get_source(cr.get()),
                             width == w && height == h ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // PAD repeats the edge pixels, so scaled borders do not blend with transparency outside the
    // source.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    // SOURCE writes the painted pixels as they are instead of blending them with the target.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    return copy;
}

}  // namespace orvo::gdi
