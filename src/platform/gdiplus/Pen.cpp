// Pens: colour or brush, width and its unit, dash patterns, caps and joins.

#include <cmath>

#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GpObjects.h"

using namespace orvo::gdiplus;

namespace {

Pen* P(const void* handle) {
    return Lookup<Pen>(handle);
}

bool ValidUnit(GpUnit unit) {
    return unit >= UnitWorld && unit <= UnitMillimeter && unit != UnitDisplay;
}

}  // namespace

GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen) {
    if (!pen || !ValidUnit(unit) || !(width >= 0) || !std::isfinite(width)) return InvalidParameter;
    auto p = std::make_unique<Pen>();
    p->colour = colour;
    p->width = width;
    p->unit = unit;
    *pen = Publish<GpPen>(std::move(p));
    return Ok;
}

GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen) {
    Brush* b = Lookup<Brush>(brush);
    if (!b) return InvalidParameter;
    const GpStatus status = GdipCreatePen1(b->type == Brush::Type::Solid ? b->colour : 0xFF000000u, width, unit, pen);
    if (status == Ok && b->type != Brush::Type::Solid) P(*pen)->brush = ShareBrushCopy(*b);
    return status;
}

GpStatus GdipDeletePen(GpPen* pen) {
    return Destroy(pen, Kind::Pen) ? Ok : InvalidParameter;
}

GpStatus GdipSetPenWidth(GpPen* pen, REAL width) {
    Pen* p = P(pen);
    if (!p || !(width >= 0) || !std::isfinite(width)) return InvalidParameter;
    p->width = width;
    return Ok;
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB colour) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->colour = colour;
    p->brush.reset();
    return Ok;
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style) {
    Pen* p = P(pen);
    if (!p || style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
    p->dash_style = style;
    return Ok;
}

GpStatus GdipSetPenLineCap197819(GpPen* pen, GpLineCap start, GpLineCap end, GpDashCap dash) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->start_cap = start;
    p->end_cap = end;
    p->dash_cap = dash;
    return Ok;
}

GpStatus GdipSetPenStartCap(GpPen* pen, GpLineCap cap) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->start_cap = cap;
    return Ok;
}

GpStatus GdipSetPenLineJoin(GpPen* pen, GpLineJoin join) {
    Pen* p = P(pen);
    if (!p || join < LineJoinMiter || join > LineJoinMiterClipped) return InvalidParameter;
    p->join = join;
    return Ok;
}

GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->miter_limit = limit < 1 ? 1 : limit;
    return Ok;
}
