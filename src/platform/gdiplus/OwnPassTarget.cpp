/*
 * Decides whether an own compositing pass may paint an image in Cairo's place. It checks the
 * context's operator, mask and clip first, then each surface's type and format, then the device
 * transforms, and finally the mask's size. It returns the target's width and height only when
 * every check passes.
 */
#include "platform/gdiplus/OwnPassTarget.h"

namespace orvo::gdiplus {

std::optional<PassTargetSize> OwnPassTarget(const DrawContext& dc, cairo_surface_t* image, cairo_surface_t* mask) {
    cairo_t* cr = dc.cr();
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || dc.has_mask() || !dc.clip().rects) return std::nullopt;
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 ||
        (mask && (cairo_surface_get_type(mask) != CAIRO_SURFACE_TYPE_IMAGE ||
                  cairo_image_surface_get_format(mask) != CAIRO_FORMAT_A8))) {
        return std::nullopt;
    }
    // Only the target and the image are checked for a device offset or scale here; the mask's
    // transform is not looked at.
    for (cairo_surface_t* surface : {target, image}) {
        double offset_x = 0, offset_y = 0, scale_x = 1, scale_y = 1;
        cairo_surface_get_device_offset(surface, &offset_x, &offset_y);
        cairo_surface_get_device_scale(surface, &scale_x, &scale_y);
        if (offset_x != 0 || offset_y != 0 || scale_x != 1 || scale_y != 1) return std::nullopt;
    }
    const PassTargetSize size{cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    // A null mask skips this size match, since the pass then makes coverage of the target's own
    // size.
    if (mask &&
        (cairo_image_surface_get_width(mask) != size.width || cairo_image_surface_get_height(mask) != size.height)) {
        return std::nullopt;
    }
    return size;
}

}  // namespace orvo::gdiplus
