#pragma once
// Small helpers over Cairo regions and contexts shared by GDI and GDI+. Internal.

#include "platform/gdi/GdiObjects.h"

namespace orvo::gdi {

// region ∩ rect as a new region (an empty one for a null region or a negative size).
inline RegionPtr ClipRect(const cairo_region_t* region, cairo_rectangle_int_t rect) {
    if (rect.width < 0) rect.width = 0;
    if (rect.height < 0) rect.height = 0;
    RegionPtr result(cairo_region_create_rectangle(&rect));
    if (region)
        cairo_region_intersect(result.get(), region);
    else
        cairo_region_subtract(result.get(), result.get());
    return result;
}

// Restricts the context (in device space) to the region's pixels.
inline void ClipToRegion(cairo_t* cr, const cairo_region_t* region) {
    cairo_matrix_t matrix;  // not save/restore: that would undo the clip
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
}

}  // namespace orvo::gdi
