// The flat calls of paths and regions.

#include <cmath>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GraphicsObject.h"

using namespace orvo::gdiplus;

namespace {

constexpr double kPi = 3.14159265358979323846;

Path* P(const void* h) {
    return Lookup<Path>(h);
}
Region* R(const void* h) {
    return Lookup<Region>(h);
}

// Relies on the combine modes being one contiguous range from Replace to Complement.
bool ValidMode(GpCombineMode mode) {
    return mode >= CombineModeReplace && mode <= CombineModeComplement;
}

}  // namespace

// --- Matrices ---

// --- Paths ---

GpStatus GdipCreatePath(GpFillMode mode, GpPath** path) {
    // Only Alternate and Winding are accepted as fill modes; any other value is refused before a
    // path is made.
    if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
    auto p = std::make_unique<Path>();
    p->data.fill = mode;
    *path = Publish<GpPath>(std::move(p));
    return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
    return Destroy(path, Kind::Path) ? Ok : InvalidParameter;
}

GpStatus GdipClosePathFigure(GpPath* path) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.CloseFigure();
    return Ok;
}

// The rectangle and angles are not checked here; they go straight to the path data's AddArc.
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    Path* p = P(path);
    if (!p) return InvalidParameter;
    p->data.AddArc(x, y, width, height, start, sweep);
    return Ok;
}

// Ints are converted to REAL, so values beyond 2^24 lose precision: 16,777,217 becomes 16,777,216.
GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep) {
    return GdipAddPathArc(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                          static_cast<REAL>(height), start, sweep);
}

// --- Regions ---

namespace {

// The region data is built by the caller before this null check, and it is simply dropped when
// `region` is null.
GpStatus NewRegion(RegionData data, GpRegion** region) {
    if (!region) return InvalidParameter;
    *region = Publish<GpRegion>(std::make_unique<Region>(std::move(data)));
    return Ok;
}

}  // namespace

GpStatus GdipCreateRegion(GpRegion** region) {
    // A new region starts as RegionData::Infinite().
    return NewRegion(RegionData::Infinite(), region);
}

GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region) {
    if (!rect) return InvalidParameter;
    return NewRegion(RegionData::FromRect(*rect), region);
}

GpStatus GdipDeleteRegion(GpRegion* region) {
    return Destroy(region, Kind::Region) ? Ok : InvalidParameter;
}

GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, GpCombineMode mode) {
    Region* r = R(region);
    if (!r || !rect || !ValidMode(mode)) return InvalidParameter;
    r->data.Combine(RegionData::FromRect(*rect), mode);
    return Ok;
}

GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect) {
    Region* r = R(region);
    // A graphics handle, when given, is only validated and plays no part in the bounds.
    if (!r || !rect || (graphics && !Lookup<Graphics>(graphics))) return InvalidParameter;
    *rect = r->data.Bounds().value_or(GpRectF{-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f});
    return Ok;
}
