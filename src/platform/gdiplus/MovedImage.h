#pragma once
// Painting an image moved by whole pixels (a texture brush that is only moved) through a coverage
// mask, in one pass of our own. Cairo hands such a drawing to pixman, which for a tiled source fetches
// and combines it through its general per-pixel path; this pass gives the same pixels bit for bit
// (nearest sampling at whole-pixel offsets is a copy, the blend is pixman's) at a fraction of the cost.
// Internal. Used by the thread that owns the graphics.

#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

// Paints `image` with `extend` beyond its bounds through `mask` (A8, the target's size, nothing
// outside `area`) over dc's target, where `to_image` (device -> image pixels, as Cairo composes the
// pattern matrix with the context's) moves by whole pixels: what cairo_mask_surface gives with that
// source. Draws only when the target is an ARGB32 image with no device transform, the image is ARGB32
// and the clip holds `area`; false, with nothing drawn, for anything else (Cairo then paints it).
[[nodiscard]] bool PaintMovedImage(const DrawContext& dc, cairo_surface_t* image, cairo_extend_t extend,
                                   const cairo_matrix_t& to_image, cairo_surface_t* mask,
                                   const cairo_rectangle_int_t& area);

// For tests and benchmarks that compare both ways: false leaves every moved image to Cairo.
void UseOwnMovedImages(bool use);

}  // namespace orvo::gdiplus
