#pragma once
// Painting a source through the coverage of a path in one composite. Cairo fills a path with a
// surface source (a texture brush, a turned or scaled image) by compositing the runs of every row
// one by one; painting the source once through an A8 mask holding the path's coverage gives the
// same pixels (the same per-pixel arithmetic, the same sample positions) at a fraction of the cost.
// Internal. Used by the thread that owns the graphics.

#include <functional>
#include <optional>

#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

// Whether PaintThroughCoverage gives cairo_fill's pixels for dc's current path: an ARGB image target,
// blended over (not `SourceCopy`), with smoothing, no mask clip and a clip that holds the path's
// device extents. Always false after UseCoverageFills(false).
bool CoverageFits(const DrawContext& dc, GpCompositingMode mode);

// The pixels (device) a fill of cr's current path may touch, within a width x height target; empty
// when there are none.
std::optional<cairo_rectangle_int_t> PathDeviceArea(cairo_t* cr, int width, int height);

// For tests that compare both ways on the same drawing: false has every fill painted Cairo's way.
void UseCoverageFills(bool use);

// The coverage of the path that `append` adds under `matrix` (with cr's fill rule and smoothing), as
// an A8 surface of cr's target's size.
gdi::SurfacePtr CoverageMask(cairo_t* cr, const cairo_matrix_t& matrix, const std::function<void(cairo_t*)>& append);

// CoverageMask of the rectangle (x, y, width, height): made by the layer's own scan conversion where
// it gives Cairo's coverage bit for bit (see OwnRectCoverage.h), by Cairo otherwise.
gdi::SurfacePtr RectCoverageMask(cairo_t* cr, const cairo_matrix_t& matrix, double x, double y, double width,
                                 double height);

// Clears cr's path and paints its source through `mask` (device space).
void PaintThroughCoverage(cairo_t* cr, cairo_surface_t* mask);

}  // namespace orvo::gdiplus
