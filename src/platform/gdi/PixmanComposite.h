#pragma once
// Compositing and filling rectangles of ARGB32 image surfaces straight through pixman: the one pixman
// operation that a Cairo paint of an unstretched, unfiltered image (or of a solid colour with SOURCE)
// through a region of whole pixels comes down to, without the context, clip and pattern Cairo makes on
// the way. The pixels are Cairo's. The caller flushes the surfaces before and marks what it painted
// dirty after. Any thread, one surface at a time.

#include <cairo.h>

#include <cstdint>

namespace orvo::gdi {

enum class CompositeOp { Over, Source };

// Composites `from` into every rectangle of `region` of `to` (source pixel = destination pixel -
// (dx, dy)). False, with nothing drawn, when either surface is not an ARGB32 image or pixman cannot
// wrap its pixels; the rectangles must lie within both surfaces.
[[nodiscard]] bool CompositeRects(CompositeOp op, cairo_surface_t* from, int dx, int dy, cairo_surface_t* to,
                                  const cairo_region_t* region);

// Sets every pixel of every rectangle of `region` of `to` to `pixel` (premultiplied ARGB). False, with
// nothing drawn, as above.
[[nodiscard]] bool FillRects(cairo_surface_t* to, const cairo_region_t* region, std::uint32_t pixel);

}  // namespace orvo::gdi
