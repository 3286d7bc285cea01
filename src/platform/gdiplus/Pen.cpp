// Pens: colour, width and its unit, and dash patterns.

#include <cmath>

#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GpObjects.h"

using namespace orvo::gdiplus;

namespace {

Pen* P(const void* handle) {
    return Lookup<Pen>(handle);
}

// Accepts UnitWorld through UnitMillimeter except UnitDisplay, so it depends on the order of the
// GpUnit enumerators.
bool ValidUnit(GpUnit unit) {
    return unit >= UnitWorld && unit <= UnitMillimeter && unit != UnitDisplay;
}

}  // namespace

GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen) {
    // A zero width passes. The negated comparison also rejects NaN, and isfinite rejects an
    // infinite width.
    if (!pen || !ValidUnit(unit) || !(width >= 0) || !std::isfinite(width)) return InvalidParameter;
    auto p = std::make_unique<Pen>();
    p->colour = colour;
    p->width = width;
    p->unit = unit;
    *pen = Publish<GpPen>(std::move(p));
    return Ok;
}

// Destroy is given Kind::Pen, so a handle it refuses for that kind yields InvalidParameter.
GpStatus GdipDeletePen(GpPen* pen) {
    return Destroy(pen, Kind::Pen) ? Ok : InvalidParameter;
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB colour) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->colour = colour;
    return Ok;
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style) {
    Pen* p = P(pen);
    // Only values from DashStyleSolid through DashStyleCustom are stored. Anything outside that
    // range leaves the pen as it was.
    if (!p || style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
    p->dash_style = style;
    return Ok;
}
