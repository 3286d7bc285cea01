/*
 * Decides when a fill may be drawn through a coverage mask, and builds and paints such masks.
 * CoverageFits needs the per-thread switch on, no SourceCopy, no mask, a rectangle clip, GOOD
 * antialiasing, OVER and an ARGB32 image target. It also needs the path's device bounds to lie
 * wholly inside the clip rectangles, so the mask needs no clipping. CoverageMask and
 * RectCoverageMask draw coverage into an A8 surface the size of the target. PaintThroughCoverage
 * then paints the current source through that mask.
 */
#include "platform/gdiplus/CoverageFill.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/OwnRectCoverage.h"

namespace orvo::gdiplus {
namespace {

// Per thread and on by default; UseCoverageFills(false) turns it off for the calling thread only.
thread_local bool t_use_coverage_fills = true;

}  // namespace

void UseCoverageFills(bool use) {
    t_use_coverage_fills = use;
}

bool CoverageFits(const DrawContext& dc, GpCompositingMode mode) {
    cairo_t* cr = dc.cr();
    if (!t_use_coverage_fills || mode == CompositingModeSourceCopy || dc.has_mask() || !dc.clip().rects) return false;
    if (cairo_get_antialias(cr) != CAIRO_ANTIALIAS_GOOD || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    const std::optional<cairo_rectangle_int_t> area = PathDeviceArea(cr, dc.width(), dc.height());
    return area && cairo_region_contains_rectangle(dc.clip().rects.get(), &*area) == CAIRO_REGION_OVERLAP_IN;
}

std::optional<cairo_rectangle_int_t> PathDeviceArea(cairo_t* cr, int width, int height) {
    // The bounds of the path's points (control points included) hold every pixel a fill of it covers;
    // Cairo keeps them as the path grows, where cairo_fill_extents would tessellate the path again.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    // All four corners are transformed, because rotation or shear can move a corner beyond the
    // transformed box.
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
    // Within the target, whose bounds cut every drawing anyway.
    const double left = std::max(0.0, std::floor(*std::min_element(xs, xs + 4)) - 1);
    const double top = std::max(0.0, std::floor(*std::min_element(ys, ys + 4)) - 1);
    const double right = std::min<double>(width, std::ceil(*std::max_element(xs, xs + 4)) + 1);
    const double bottom = std::min<double>(height, std::ceil(*std::max_element(ys, ys + 4)) + 1);
    // The negated test also rejects NaN bounds and paths wholly outside the target.
    if (!(right > left && bottom > top)) return std::nullopt;
    return cairo_rectangle_int_t{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                 static_cast<int>(bottom - top)};
}

gdi::SurfacePtr CoverageMask(cairo_t* cr, const cairo_matrix_t& matrix, const std::function<void(cairo_t*)>& append) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Cairo clears a new image surface to 0, so pixels the fill leaves untouched have no coverage.
    gdi::SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, cairo_image_surface_get_width(target),
                                                    cairo_image_surface_get_height(target)));
    gdi::CairoPtr coverage(cairo_create(mask.get()));
    cairo_set_antialias(coverage.get(), cairo_get_antialias(cr));
    cairo_set_fill_rule(coverage.get(), cairo_get_fill_rule(cr));
    // The caller's matrix is set before append runs, so the path is given in that user space.
    cairo_set_matrix(coverage.get(), &matrix);
    append(coverage.get());
    // An opaque source makes the fill write each pixel's coverage straight into the A8 alpha.
    cairo_set_source_rgba(coverage.get(), 0, 0, 0, 1);
    cairo_fill(coverage.get());
    return mask;
}

gdi::SurfacePtr RectCoverageMask(cairo_t* cr, const cairo_matrix_t& matrix, double x, double y, double width,
                                 double height) {
    cairo_surface_t* target = cairo_get_target(cr);
    gdi::SurfacePtr mask = OwnRectCoverage(matrix, x, y, width, height, cairo_image_surface_get_width(target),
                                           cairo_image_surface_get_height(target), cairo_get_antialias(cr));
    // When OwnRectCoverage yields no mask, the rectangle is filled through Cairo instead.
    if (mask) return mask;
    return CoverageMask(cr, matrix, [&](cairo_t* m) { cairo_rectangle(m, x, y, width, height); });
}

void PaintThroughCoverage(cairo_t* cr, cairo_surface_t* mask) {
    cairo_new_path(cr);
    // The mask is in device pixels at 0,0, so the matrix is reset and the path cleared. cr is left
    // with the identity matrix and no path.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, 0, 0);
}

}  // namespace orvo::gdiplus
