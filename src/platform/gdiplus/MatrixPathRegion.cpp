// The flat calls of matrices, paths and regions.

#include <cmath>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GraphicsObject.h"

using namespace orvo::gdiplus;

namespace {

constexpr double kPi = 3.14159265358979323846;

Matrix* M(const void* h) {
    return Lookup<Matrix>(h);
}
Path* P(const void* h) {
    return Lookup<Path>(h);
}
Region* R(const void* h) {
    return Lookup<Region>(h);
}

std::vector<GpPointF> ToFloat(const GpPoint* points, INT count) {
    std::vector<GpPointF> out;
    for (INT i = 0; points && i < count; ++i) {
        out.push_back(GpPointF{static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y)});
    }
    return out;
}

GpRectF ToFloat(const GpRect& r) {
    return GpRectF{static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                   static_cast<REAL>(r.Height)};
}

bool ValidMode(GpCombineMode mode) {
    return mode >= CombineModeReplace && mode <= CombineModeComplement;
}

}  // namespace

// --- Matrices ---

GpStatus GdipCreateMatrix(GpMatrix** matrix) {
    if (!matrix) return InvalidParameter;
    *matrix = Publish<GpMatrix>(std::make_unique<Matrix>());
    return Ok;
}

GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
    if (!matrix) return InvalidParameter;
    auto m = std::make_unique<Matrix>();
    cairo_matrix_init(&m->m, m11, m12, m21, m22, dx, dy);
    *matrix = Publish<GpMatrix>(std::move(m));
    return Ok;
}

GpStatus GdipCreateMatrix3(const GpRectF* rect, const GpPointF* points, GpMatrix** matrix) {
    if (!rect || !points || !matrix || rect->Width == 0 || rect->Height == 0) return InvalidParameter;
    // Maps the rectangle's upper-left, upper-right and lower-left corners onto the three points.
    const double m11 = (points[1].X - points[0].X) / rect->Width, m12 = (points[1].Y - points[0].Y) / rect->Width;
    const double m21 = (points[2].X - points[0].X) / rect->Height, m22 = (points[2].Y - points[0].Y) / rect->Height;
    auto m = std::make_unique<Matrix>();
    cairo_matrix_init(&m->m, m11, m12, m21, m22, points[0].X - m11 * rect->X - m21 * rect->Y,
                      points[0].Y - m12 * rect->X - m22 * rect->Y);
    *matrix = Publish<GpMatrix>(std::move(m));
    return Ok;
}

GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone) {
    Matrix* m = M(matrix);
    if (!m || !clone) return InvalidParameter;
    auto copy = std::make_unique<Matrix>();
    copy->m = m->m;
    *clone = Publish<GpMatrix>(std::move(copy));
    return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
    return Destroy(matrix, Kind::Matrix) ? Ok : InvalidParameter;
}

GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    Matrix* m = M(matrix);
    if (!m) return InvalidParameter;
    cairo_matrix_init(&m->m, m11, m12, m21, m22, dx, dy);
    return Ok;
}

GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* e) {
    Matrix* m = M(matrix);
    if (!m || !e) return InvalidParameter;
    e[0] = static_cast<REAL>(m->m.xx);
    e[1] = static_cast<REAL>(m->m.yx);
    e[2] = static_cast<REAL>(m->m.xy);
    e[3] = static_cast<REAL>(m->m.yy);
    e[4] = static_cast<REAL>(m->m.x0);
    e[5] = static_cast<REAL>(m->m.y0);
    return Ok;
}

GpStatus GdipMultiplyMatrix(GpMatrix* matrix, GpMatrix* other, GpMatrixOrder order) {
    Matrix* m = M(matrix);
    Matrix* o = M(other);
    if (!m || !o || CheckOrder(order) != Ok) return InvalidParameter;
    Combine(&m->m, o->m, order);
    return Ok;
}

GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, GpMatrixOrder order) {
    Matrix* m = M(matrix);
    if (!m || CheckOrder(order) != Ok) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, dx, dy);
    Combine(&m->m, op, order);
    return Ok;
}

GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, GpMatrixOrder order) {
    Matrix* m = M(matrix);
    if (!m || CheckOrder(order) != Ok) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_scale(&op, sx, sy);
    Combine(&m->m, op, order);
    return Ok;
}

GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, GpMatrixOrder order) {
    Matrix* m = M(matrix);
    if (!m || CheckOrder(order) != Ok) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_rotate(&op, angle * kPi / 180.0);
    Combine(&m->m, op, order);
    return Ok;
}

GpStatus GdipInvertMatrix(GpMatrix* matrix) {
    Matrix* m = M(matrix);
    if (!m) return InvalidParameter;
    cairo_matrix_t copy = m->m;
    if (cairo_matrix_invert(&copy) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
    m->m = copy;
    return Ok;
}

GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* points, INT count) {
    Matrix* m = M(matrix);
    if (!m || !points || count <= 0) return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        double x = points[i].X, y = points[i].Y;
        cairo_matrix_transform_point(&m->m, &x, &y);
        points[i] = GpPointF{static_cast<REAL>(x), static_cast<REAL>(y)};
    }
    return Ok;
}

GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, BOOL* result) {
    Matrix* m = M(matrix);
    if (!m || !result) return InvalidParameter;
    *result = m->m.xx == 1 && m->m.yx == 0 && m->m.xy == 0 && m->m.yy == 1 && m->m.x0 == 0 && m->m.y0 == 0;
    return Ok;
}

GpStatus GdipIsMatrixInvertible(const GpMatrix* matrix, BOOL* result) {
    Matrix* m = M(matrix);
    if (!m || !result) return InvalidParameter;
    cairo_matrix_t copy = m->m;
    *result = cairo_matrix_invert(&copy) == CAIRO_STATUS_SUCCESS;
    return Ok;
}

// --- Paths ---

GpStatus GdipCreatePath(GpFillMode mode, GpPath** path) {
    if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    auto p = std::make_unique<Path>();
    p->data.fill = mode;
    *path = Publish<GpPath>(std::move(p));
    return Ok;
}

GpStatus GdipCreatePath2(const GpPointF* points, const BYTE* types, INT count, GpFillMode mode, GpPath** path) {
    if (!points || !types || count < 0) return InvalidParameter;
    const GpStatus status = GdipCreatePath(mode, path);
    if (status != Ok) return status;
    Path* p = P(*path);
    p->data.points.assign(points, points + count);
    p->data.types.assign(types, types + count);
    p->data.figure_open = count > 0 && !(types[count - 1] & PathPointTypeCloseSubpath);
    return Ok;
}

GpStatus GdipClonePath(GpPath* path, GpPath** clone) {
    Path* p = P(path);
    if (!p || !clone) return InvalidParameter;
    auto copy = std::make_unique<Path>();
    copy->data = p->data;
    *clone = Publish<GpPath>(std::move(copy));
    return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
    return Destroy(path, Kind::Path) ? Ok : InvalidParameter;
}

GpStatus GdipResetPath(GpPath* path) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.Clear();
    p->data.fill = FillModeAlternate;
    return Ok;
}

GpStatus GdipGetPointCount(GpPath* path, INT* count) {
    Path* p = P(path);
    if (!p || !count) return InvalidParameter;
    *count = static_cast<INT>(p->data.points.size());
    return Ok;
}

GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, INT count) {
    Path* p = P(path);
    if (!p || !points || count < static_cast<INT>(p->data.points.size())) return InvalidParameter;
    std::copy(p->data.points.begin(), p->data.points.end(), points);
    return Ok;
}

GpStatus GdipGetPathTypes(GpPath* path, BYTE* types, INT count) {
    Path* p = P(path);
    if (!p || !types || count < static_cast<INT>(p->data.types.size())) return InvalidParameter;
    std::copy(p->data.types.begin(), p->data.types.end(), types);
    return Ok;
}

GpStatus GdipGetPathFillMode(GpPath* path, GpFillMode* mode) {
    Path* p = P(path);
    if (!p || !mode) return InvalidParameter;
    *mode = p->data.fill;
    return Ok;
}

GpStatus GdipSetPathFillMode(GpPath* path, GpFillMode mode) {
    Path* p = P(path);
    if (!p || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    p->data.fill = mode;
    return Ok;
}

GpStatus GdipStartPathFigure(GpPath* path) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.StartFigure();
    return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.CloseFigure();
    return Ok;
}

GpStatus GdipClosePathFigures(GpPath* path) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.CloseAllFigures();
    return Ok;
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    const GpPointF points[2] = {{x1, y1}, {x2, y2}};
    p->data.AddLines(points, 2);
    return Ok;
}

GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2) {
    return GdipAddPathLine(path, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                           static_cast<REAL>(y2));
}

GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count) {
    Path* p = P(path);
    if (!p || !points || count <= 0) return InvalidParameter;
    p->data.AddLines(points, static_cast<size_t>(count));
    return Ok;
}

GpStatus GdipAddPathLine2I(GpPath* path, const GpPoint* points, INT count) {
    if (!points || count <= 0) return InvalidParameter;
    const std::vector<GpPointF> f = ToFloat(points, count);
    return GdipAddPathLine2(path, f.data(), count);
}

GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.AddArc(x, y, width, height, start, sweep);
    return Ok;
}

GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep) {
    return GdipAddPathArc(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                          static_cast<REAL>(height), start, sweep);
}

GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
    const GpPointF points[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    return GdipAddPathBeziers(path, points, 4);
}

GpStatus GdipAddPathBeziers(GpPath* path, const GpPointF* points, INT count) {
    Path* p = P(path);
    if (!p || !points || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
    p->data.AddBeziers(points, static_cast<size_t>(count));
    return Ok;
}

GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.AddRectangle(x, y, width, height);
    return Ok;
}

GpStatus GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height) {
    return GdipAddPathRectangle(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                                static_cast<REAL>(height));
}

GpStatus GdipAddPathRectangles(GpPath* path, const GpRectF* rects, INT count) {
    Path* p = P(path);
    if (!p || !rects || count <= 0) return InvalidParameter;
    for (INT i = 0; i < count; ++i) p->data.AddRectangle(rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
    return Ok;
}

GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.AddEllipse(x, y, width, height);
    return Ok;
}

GpStatus GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height) {
    return GdipAddPathEllipse(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                              static_cast<REAL>(height));
}

GpStatus GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.AddPie(x, y, width, height, start, sweep);
    return Ok;
}

GpStatus GdipAddPathPieI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep) {
    return GdipAddPathPie(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                          static_cast<REAL>(height), start, sweep);
}

GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count) {
    Path* p = P(path);
    if (!p || !points || count < 3) return InvalidParameter;
    p->data.AddPolygon(points, static_cast<size_t>(count));
    return Ok;
}

GpStatus GdipAddPathPolygonI(GpPath* path, const GpPoint* points, INT count) {
    if (!points || count < 3) return InvalidParameter;
    const std::vector<GpPointF> f = ToFloat(points, count);
    return GdipAddPathPolygon(path, f.data(), count);
}

GpStatus GdipAddPathPath(GpPath* path, const GpPath* added, BOOL connect) {
    Path* p = P(path);
    Path* a = P(added);
    if (!p || !a) return InvalidParameter;
    const PathData copy = a->data;  // the two may be the same path
    p->data.AddPath(copy, connect != FALSE);
    return Ok;
}

GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    if (!matrix) return Ok;
    Matrix* m = M(matrix);
    if (!m) return InvalidParameter;
    p->data.Transform(m->m);
    return Ok;
}

GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
    Path* p = P(path);
    if (!p || !bounds || (matrix && !M(matrix)) || (pen && !Lookup<Pen>(pen))) return InvalidParameter;
    PathData data = p->data;
    if (matrix) data.Transform(M(matrix)->m);
    if (!data.Bounds(bounds)) {
        *bounds = GpRectF{0, 0, 0, 0};
        return Ok;
    }
    if (pen) {
        const REAL half = std::max<REAL>(Lookup<Pen>(pen)->width, 1) / 2;
        *bounds = GpRectF{bounds->X - half, bounds->Y - half, bounds->Width + 2 * half, bounds->Height + 2 * half};
    }
    return Ok;
}

GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result) {
    Path* p = P(path);
    if (!p || !result || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *result = RegionData::FromPath(p->data).Contains(x, y) ? TRUE : FALSE;
    return Ok;
}

// --- Regions ---

namespace {

GpStatus NewRegion(RegionData data, GpRegion** region) {
    if (!region) return InvalidParameter;
    *region = Publish<GpRegion>(std::make_unique<Region>(std::move(data)));
    return Ok;
}

}  // namespace

GpStatus GdipCreateRegion(GpRegion** region) {
    return NewRegion(RegionData::Infinite(), region);
}

GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region) {
    if (!rect) return InvalidParameter;
    return NewRegion(RegionData::FromRect(*rect), region);
}

GpStatus GdipCreateRegionRectI(const GpRect* rect, GpRegion** region) {
    if (!rect) return InvalidParameter;
    const GpRectF r = ToFloat(*rect);
    return GdipCreateRegionRect(&r, region);
}

GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    return NewRegion(RegionData::FromPath(p->data), region);
}

GpStatus GdipCreateRegionHrgn(HRGN hrgn, GpRegion** region) {
    orvo::gdi::Region* r = orvo::gdi::Find<orvo::gdi::Region>(hrgn);
    if (!r) return InvalidParameter;
    RegionData data = RegionData::Empty();
    const int n = cairo_region_num_rectangles(r->region.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(r->region.get(), i, &rect);
        data.Combine(RegionData::FromRect(GpRectF{static_cast<REAL>(rect.x), static_cast<REAL>(rect.y),
                                                  static_cast<REAL>(rect.width), static_cast<REAL>(rect.height)}),
                     CombineModeUnion);
    }
    return NewRegion(std::move(data), region);
}

GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone) {
    Region* r = R(region);
    if (!r) return InvalidParameter;
    return NewRegion(r->data, clone);
}

GpStatus GdipDeleteRegion(GpRegion* region) {
    return Destroy(region, Kind::Region) ? Ok : InvalidParameter;
}

GpStatus GdipSetInfinite(GpRegion* region) {
    Region* r = R(region);
    if (!r) return InvalidParameter;
    r->data = RegionData::Infinite();
    return Ok;
}

GpStatus GdipSetEmpty(GpRegion* region) {
    Region* r = R(region);
    if (!r) return InvalidParameter;
    r->data = RegionData::Empty();
    return Ok;
}

GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, GpCombineMode mode) {
    Region* r = R(region);
    if (!r || !rect || !ValidMode(mode)) return InvalidParameter;
    r->data.Combine(RegionData::FromRect(*rect), mode);
    return Ok;
}

GpStatus GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, GpCombineMode mode) {
    if (!rect) return InvalidParameter;
    const GpRectF f = ToFloat(*rect);
    return GdipCombineRegionRect(region, &f, mode);
}

GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, GpCombineMode mode) {
    Region* r = R(region);
    Path* p = P(path);
    if (!r || !p || !ValidMode(mode)) return InvalidParameter;
    r->data.Combine(RegionData::FromPath(p->data), mode);
    return Ok;
}

GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* other, GpCombineMode mode) {
    Region* r = R(region);
    Region* o = R(other);
    if (!r || !o || !ValidMode(mode)) return InvalidParameter;
    const RegionData copy = o->data;  // the two may be the same region
    r->data.Combine(copy, mode);
    return Ok;
}

GpStatus GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy) {
    Region* r = R(region);
    if (!r) return InvalidParameter;
    r->data.Translate(dx, dy);
    return Ok;
}

GpStatus GdipTranslateRegionI(GpRegion* region, INT dx, INT dy) {
    return GdipTranslateRegion(region, static_cast<REAL>(dx), static_cast<REAL>(dy));
}

GpStatus GdipTransformRegion(GpRegion* region, GpMatrix* matrix) {
    Region* r = R(region);
    Matrix* m = M(matrix);
    if (!r || !m) return InvalidParameter;
    r->data.Transform(m->m);
    return Ok;
}

GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect) {
    Region* r = R(region);
    if (!r || !rect || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *rect = r->data.Bounds().value_or(GpRectF{-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f});
    return Ok;
}

GpStatus GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, GpRect* rect) {
    GpRectF f;
    if (!rect) return InvalidParameter;
    const GpStatus status = GdipGetRegionBounds(region, graphics, &f);
    if (status == Ok) {
        const INT x0 = static_cast<INT>(std::floor(f.X)), y0 = static_cast<INT>(std::floor(f.Y));
        *rect = GpRect{x0, y0, static_cast<INT>(std::ceil(f.X + f.Width)) - x0,
                       static_cast<INT>(std::ceil(f.Y + f.Height)) - y0};
    }
    return status;
}

GpStatus GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result) {
    Region* r = R(region);
    if (!r || !result || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *result = r->data.IsEmpty() ? TRUE : FALSE;
    return Ok;
}

GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result) {
    Region* r = R(region);
    if (!r || !result || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *result = r->data.IsInfinite() ? TRUE : FALSE;
    return Ok;
}

GpStatus GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result) {
    Region* r = R(region);
    if (!r || !result || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *result = r->data.Contains(x, y) ? TRUE : FALSE;
    return Ok;
}

GpStatus GdipIsVisibleRegionPointI(GpRegion* region, INT x, INT y, GpGraphics* graphics, BOOL* result) {
    return GdipIsVisibleRegionPoint(region, static_cast<REAL>(x), static_cast<REAL>(y), graphics, result);
}

GpStatus GdipGetRegionHRgn(GpRegion* region, GpGraphics* graphics, HRGN* hrgn) {
    Region* r = R(region);
    if (!r || !hrgn || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    if (r->data.IsInfinite()) {
        *hrgn = nullptr;  // GDI+ answers NULL for an infinite region
        return Ok;
    }
    const GpRectF box = r->data.Bounds().value_or(GpRectF{0, 0, 0, 0});
    const int x0 = static_cast<int>(std::floor(box.X)), y0 = static_cast<int>(std::floor(box.Y));
    const int w = std::min(8192, static_cast<int>(std::ceil(box.X + box.Width)) - x0);
    const int h = std::min(8192, static_cast<int>(std::ceil(box.Y + box.Height)) - y0);
    orvo::gdi::RegionPtr pixels(cairo_region_create());
    if (w > 0 && h > 0) {
        RegionData moved = r->data;
        moved.Translate(static_cast<REAL>(-x0), static_cast<REAL>(-y0));
        RegionRaster raster = moved.Rasterize(w, h);
        if (raster.rects) {
            pixels = std::move(raster.rects);
        } else {
            const unsigned char* data = cairo_image_surface_get_data(raster.mask.get());
            const int stride = cairo_image_surface_get_stride(raster.mask.get());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w;) {
                    if (!data[y * stride + x]) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < w && data[y * stride + end]) ++end;
                    const cairo_rectangle_int_t run{x, y, end - x, 1};
                    cairo_region_union_rectangle(pixels.get(), &run);
                    x = end;
                }
            }
        }
        cairo_region_translate(pixels.get(), x0, y0);
    }
    *hrgn = static_cast<HRGN>(orvo::gdi::AddObject(std::make_unique<orvo::gdi::Region>(std::move(pixels))));
    return Ok;
}
