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

GpStatus GdipClonePen(GpPen* pen, GpPen** clone) {
    Pen* p = P(pen);
    if (!p || !clone) return InvalidParameter;
    auto copy = std::make_unique<Pen>();
    copy->colour = p->colour;
    copy->brush = p->brush;
    copy->width = p->width;
    copy->unit = p->unit;
    copy->dash_style = p->dash_style;
    copy->dashes = p->dashes;
    copy->dash_offset = p->dash_offset;
    copy->dash_cap = p->dash_cap;
    copy->start_cap = p->start_cap;
    copy->end_cap = p->end_cap;
    copy->join = p->join;
    copy->miter_limit = p->miter_limit;
    copy->alignment = p->alignment;
    *clone = Publish<GpPen>(std::move(copy));
    return Ok;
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

GpStatus GdipGetPenWidth(GpPen* pen, REAL* width) {
    Pen* p = P(pen);
    if (!p || !width) return InvalidParameter;
    *width = p->width;
    return Ok;
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB colour) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->colour = colour;
    p->brush.reset();
    return Ok;
}

GpStatus GdipGetPenColor(GpPen* pen, ARGB* colour) {
    Pen* p = P(pen);
    if (!p || !colour) return InvalidParameter;
    *colour = p->colour;
    return Ok;
}

GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
    Pen* p = P(pen);
    Brush* b = Lookup<Brush>(brush);
    if (!p || !b) return InvalidParameter;
    if (b->type == Brush::Type::Solid) {
        p->colour = b->colour;
        p->brush.reset();
    } else {
        p->brush = ShareBrushCopy(*b);
    }
    return Ok;
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style) {
    Pen* p = P(pen);
    if (!p || style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
    p->dash_style = style;
    return Ok;
}

GpStatus GdipGetPenDashStyle(GpPen* pen, GpDashStyle* style) {
    Pen* p = P(pen);
    if (!p || !style) return InvalidParameter;
    *style = p->dash_style;
    return Ok;
}

GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count) {
    Pen* p = P(pen);
    if (!p || !dashes || count <= 0) return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        if (!(dashes[i] > 0)) return InvalidParameter;
    }
    p->dashes.assign(dashes, dashes + count);
    p->dash_style = DashStyleCustom;
    return Ok;
}

GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->dash_offset = offset;
    return Ok;
}

GpStatus GdipSetPenDashCap197819(GpPen* pen, GpDashCap cap) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->dash_cap = cap;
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

GpStatus GdipSetPenEndCap(GpPen* pen, GpLineCap cap) {
    Pen* p = P(pen);
    if (!p) return InvalidParameter;
    p->end_cap = cap;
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

GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment alignment) {
    Pen* p = P(pen);
    if (!p || (alignment != PenAlignmentCenter && alignment != PenAlignmentInset)) return InvalidParameter;
    p->alignment = alignment;
    return Ok;
}
