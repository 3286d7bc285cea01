#pragma once
// What the layer's own compositing passes (turned and moved images) need of a drawing before they may
// paint it in place of Cairo's composite.
// Internal. Reads the graphics' Cairo state; the drawing call's thread.

#include <cairo.h>

#include <optional>

#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

struct PassTargetSize {
    int width = 0;
    int height = 0;
};

// The target's size when `image` may be painted through `mask` onto the graphics' target by an own
// pass: OVER, no mask clip, a clip of rectangles, the target and image ARGB32 and the mask A8 image
// surfaces, none with a device transform (which Cairo maps device space through and the passes do
// not), the mask as large as the target. A null mask stands for coverage the pass makes itself, of
// the target's size. std::nullopt otherwise (Cairo then paints it).
std::optional<PassTargetSize> OwnPassTarget(const DrawContext& dc, cairo_surface_t* image, cairo_surface_t* mask);

}  // namespace orvo::gdiplus
