// Lines, outlines and fills of rectangles, ellipses, pies, arcs, polygons, Béziers, paths and
// regions, with GDI+'s pixel model (see Graphics::ShapeDevice).

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdiplus/CoverageFill.h"
#include "platform/gdiplus/GdiplusGraphics.h"
#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/MovedImage.h"
#include "platform/gdiplus/OwnLineStroke.h"

using namespace orvo::gdiplus;

namespace {

// Sets up cr to stroke the current path (built in the shape space) with the pen.
void SetupStroke(cairo_t* cr, const Pen& pen, const cairo_matrix_t& shape) {
    SetSourceColour(cr, pen.colour);
    double width;
    if (pen.unit == UnitWorld) {
        // Follows the world transform; at least one device pixel wide (width 0 is a one-pixel line).
        const double scale = std::sqrt(std::abs(shape.xx * shape.yy - shape.xy * shape.yx));
        width = pen.width;
        if (scale > 0 && width * scale < 1.0) width = 1.0 / scale;
    } else {
        // Physical units are device sizes: stroke the device-space path with an identity matrix.
        cairo_identity_matrix(cr);
        width = std::max(1.0, pen.width * UnitToPixels(pen.unit));
    }
    cairo_set_line_width(cr, width);
    static const double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1},
                        kDashDotDot[] = {3, 1, 1, 1, 1, 1};
    const double* pattern = nullptr;
    size_t count = 0;
    switch (pen.dash_style) {
        case DashStyleDash:
            pattern = kDash, count = 2;
            break;
        case DashStyleDot:
            pattern = kDot, count = 2;
            break;
        case DashStyleDashDot:
            pattern = kDashDot, count = 4;
            break;
        case DashStyleDashDotDot:
            pattern = kDashDotDot, count = 6;
            break;
        default:  // solid, and custom without a pattern of its own
            break;
    }
    if (count > 0) {
        std::vector<double> dashes(pattern, pattern + count);
        for (double& d : dashes) d *= width;  // dash lengths scale with the pen width
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, kPenMiterLimit);
}

// Strokes the path that `append` adds (in the shape space) with the pen. A solid, undashed pen in
// world units leaves its setup on the graphics' context for the next stroke with the same setup in
// any colour (a waveform's many short lines in two colours), which then only sets its colour, adds
// its path and strokes.
template <class Append>
GpStatus StrokeShape(Graphics* g, const Pen& pen, Append append) {
    DrawContext dc(g);
    const cairo_matrix_t shape = g->ShapeDevice();
    // (A pen in other units strokes with an identity matrix, set after the path is added.)
    const bool plain = pen.dash_style == DashStyleSolid && pen.unit == UnitWorld;
    bool set_up = false;
    if (plain) {
        StrokeSetup setup;
        setup.shape = shape;
        const GraphicsStateData& s = g->state;
        setup.antialias = SmoothingAntialias(s.smoothing);
        setup.op = CompositingOperator(s.compositing);
        setup.width = pen.width;
        if (!dc.BeginStroke(setup, &set_up)) return Ok;
    } else if (!dc.Begin()) {
        return Ok;
    }
    cairo_t* cr = dc.cr();
    if (set_up) {
        SetSourceColour(cr, pen.colour);
        append(cr);
    } else {
        cairo_set_matrix(cr, &shape);
        append(cr);
        SetupStroke(cr, pen, shape);
    }
    dc.Paint([](cairo_t* c) { cairo_stroke(c); });
    return Ok;
}

GpStatus StrokePath(GpGraphics* graphics, GpPen* pen_handle, const PathData& path) {
    Graphics* g = Lookup<Graphics>(graphics);
    Pen* pen = Lookup<Pen>(pen_handle);
    if (!g || !pen) return InvalidParameter;
    if (path.empty()) return Ok;
    return StrokeShape(g, *pen, [&path](cairo_t* cr) { path.AppendTo(cr); });
}

bool MovesOnly(const cairo_matrix_t& m) {
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0;
}

// The last coverage mask FillThroughCoverage drew, with what it was drawn from: a shape filled again
// and again (a turning picture's circle) is rasterised once. One per thread.
struct KeptCoverage {
    int width = 0;
    int height = 0;
    std::vector<GpPointF> points;
    std::vector<BYTE> types;
    cairo_matrix_t shape{};
    cairo_fill_rule_t fill_rule = CAIRO_FILL_RULE_WINDING;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    orvo::gdi::SurfacePtr mask;
    cairo_rectangle_int_t area{};  // the pixels the mask may cover

    bool Holds(int w, int h, const PathData& path, const cairo_matrix_t& m, cairo_fill_rule_t rule,
               cairo_antialias_t aa) const {
        return mask && width == w && height == h && fill_rule == rule && antialias == aa && shape.xx == m.xx &&
               shape.yx == m.yx && shape.xy == m.xy && shape.yy == m.yy && shape.x0 == m.x0 && shape.y0 == m.y0 &&
               types == path.types &&
               std::equal(points.begin(), points.end(), path.points.begin(), path.points.end(),
                          [](const GpPointF& a, const GpPointF& b) { return a.X == b.X && a.Y == b.Y; });
    }
};

// Fills the path on dc's context (its source `brush`, a texture, its matrix `shape`, which only moves)
// as cairo_fill does, through the path's coverage (see CoverageFill.h).
void FillThroughCoverage(const DrawContext& dc, const Brush& brush, const PathData& path, const cairo_matrix_t& shape) {
    thread_local KeptCoverage kept;
    cairo_t* cr = dc.cr();
    cairo_surface_t* target = cairo_get_target(cr);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    if (!kept.Holds(width, height, path, shape, rule, antialias)) {
        const std::optional<cairo_rectangle_int_t> area = PathDeviceArea(cr, width, height);
        kept.area = area.value_or(cairo_rectangle_int_t{});
        kept.mask = CoverageMask(cr, shape, [&path](cairo_t* c) { path.AppendTo(c); });
        kept.width = width;
        kept.height = height;
        kept.points = path.points;
        kept.types = path.types;
        kept.shape = shape;
        kept.fill_rule = rule;
        kept.antialias = antialias;
    }
    // Device -> texture pixels: the texture lies in the user space.
    cairo_matrix_t to_image = shape;
    if (kept.area.width > 0 && cairo_matrix_invert(&to_image) == CAIRO_STATUS_SUCCESS) {
        if (PaintMovedImage(dc, brush.texture.get(), brush.TextureExtend(), to_image, kept.mask.get(), kept.area)) {
            cairo_new_path(cr);
            return;
        }
    }
    PaintThroughCoverage(cr, kept.mask.get());
}

GpStatus FillPathData(GpGraphics* graphics, GpBrush* brush_handle, const PathData& path) {
    Graphics* g = Lookup<Graphics>(graphics);
    Brush* brush = Lookup<Brush>(brush_handle);
    if (!g || !brush) return InvalidParameter;
    if (path.empty()) return Ok;
    DrawContext dc(g);
    if (!dc.Begin()) return Ok;
    cairo_t* cr = dc.cr();
    const cairo_matrix_t shape = g->ShapeDevice();
    cairo_set_matrix(cr, &shape);
    brush->SetSource(cr);
    path.AppendTo(cr);
    cairo_set_fill_rule(cr, path.fill == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (brush->type == Brush::Type::Texture && MovesOnly(shape) && CoverageFits(dc, g->state.compositing)) {
        dc.Paint([&](cairo_t*) { FillThroughCoverage(dc, *brush, path, shape); });
    } else {
        dc.Paint([](cairo_t* c) { cairo_fill(c); });
    }
    return Ok;
}

bool Positive(REAL w, REAL h) {
    return w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h);
}

PathData Rect(REAL x, REAL y, REAL w, REAL h) {
    PathData p;
    if (Positive(w, h)) p.AddRectangle(x, y, w, h);
    return p;
}

PathData Ellipse(REAL x, REAL y, REAL w, REAL h) {
    PathData p;
    if (Positive(w, h)) p.AddEllipse(x, y, w, h);
    return p;
}

PathData Pie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    PathData p;
    if (Positive(w, h)) p.AddPie(x, y, w, h, start, sweep);
    return p;
}

PathData Polygon(const GpPointF* points, INT count) {
    PathData p;
    if (!points || count < 2) return p;
    p.AddPolygon(points, static_cast<size_t>(count));
    return p;
}

}  // namespace

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen_handle, REAL x1, REAL y1, REAL x2, REAL y2) {
    Graphics* g = Lookup<Graphics>(graphics);
    Pen* pen = Lookup<Pen>(pen_handle);
    if (!g || !pen) return InvalidParameter;
    if (const cairo_matrix_t shape = g->ShapeDevice(); OwnLineFits(*g, *pen, shape)) {
        DrawContext dc(g);
        if (!dc.BeginPixels()) return Ok;
        if (StrokeOwnLine(dc, *g, *pen, shape, x1, y1, x2, y2)) return Ok;
    }
    // The path a two-point PathData adds, without making one.
    return StrokeShape(g, *pen, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    });
}

GpStatus GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep) {
    PathData p;
    if (Positive(width, height)) p.AddArc(x, y, width, height, start, sweep);
    return StrokePath(graphics, pen, p);
}

GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL start, REAL sweep) {
    return GdipDrawArc(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                       static_cast<REAL>(height), start, sweep);
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
    return StrokePath(graphics, pen, Rect(x, y, width, height));
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
    return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
    return StrokePath(graphics, pen, Ellipse(x, y, width, height));
}

GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count) {
    if (!points || count < 2) return InvalidParameter;
    return StrokePath(graphics, pen, Polygon(points, count));
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    Path* p = Lookup<Path>(path);
    if (!p) return InvalidParameter;
    return StrokePath(graphics, pen, p->data);
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
    return FillPathData(graphics, brush, Rect(x, y, width, height));
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
    return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
    return FillPathData(graphics, brush, Ellipse(x, y, width, height));
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
    return GdipFillEllipse(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep) {
    return FillPathData(graphics, brush, Pie(x, y, width, height, start, sweep));
}

GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count, GpFillMode mode) {
    if (!points || count < 2 || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    PathData p = Polygon(points, count);
    p.fill = mode;
    return FillPathData(graphics, brush, p);
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
    Path* p = Lookup<Path>(path);
    if (!p) return InvalidParameter;
    return FillPathData(graphics, brush, p->data);
}
