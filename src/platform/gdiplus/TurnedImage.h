#pragma once
// Painting a whole image turned (rotated or skewed) with bilinear sampling through a coverage mask, in
// one pass of our own. Cairo hands such a drawing to pixman, which has no fast path for a turned source
// and composites it through its general per-pixel fetchers, combiners and a copy of the image. This
// pass gives the same pixels bit for bit: the 16.16 transform and integer offset that Cairo derives
// from the pattern matrix, pixman's 7-bit bilinear weights with padded edges, and its rounding for the
// mask and the blend over the target.
// Internal. Used by the thread that owns the graphics.

#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

// Paints `image` (sampled whole) placed by `matrix` (image pixels -> device) with `filter` and padded
// edges through `mask` (A8, the target's size) over dc's target: what cairo_mask_surface gives with
// that source. Draws only the case whose pixels are known to match: an ARGB32 image under a matrix
// that turns it by other than a multiple of 90 degrees, bilinear, blended over an ARGB32 target with
// no clip inside its bounds. False, with nothing drawn, for anything else (Cairo then paints it).
[[nodiscard]] bool PaintTurnedImage(const DrawContext& dc, cairo_surface_t* image, const cairo_matrix_t& matrix,
                                    cairo_filter_t filter, cairo_surface_t* mask);

// PaintTurnedImage through the coverage of the rectangle (x, y, width, height) (user space, under
// `matrix`) filled with `antialias`, made row by row by the layer's own scan conversion (see
// OwnRectCoverage.h) and painted as it comes: the pixels of that drawing through a mask Cairo's fill
// made, without making the mask. False, with nothing drawn, for a drawing either leaves to Cairo.
[[nodiscard]] bool PaintTurnedRect(const DrawContext& dc, cairo_surface_t* image, const cairo_matrix_t& matrix,
                                   cairo_filter_t filter, double x, double y, double width, double height,
                                   cairo_antialias_t antialias);

// For tests and benchmarks that compare both ways: false leaves every turned image to Cairo.
void UseOwnTurnedImages(bool use);

}  // namespace orvo::gdiplus
