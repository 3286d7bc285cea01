#pragma once
// A GDI+ region: a first shape combined with further shapes (rectangles, paths, other regions) by the
// combine modes. Rasterised to pixels when used: an exact integer rectangle set while only
// axis-aligned rectangles are involved, an aliased mask otherwise. Internal.

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/PathData.h"

namespace orvo::gdiplus {

struct RegionData;

struct RegionElement {
    enum class Type { Infinite, Empty, Rect, Path, Region };
    GpCombineMode mode = CombineModeReplace;
    Type type = Type::Infinite;
    GpRectF rect{};
    std::shared_ptr<const PathData> path;
    std::shared_ptr<const RegionData> region;
};

// Pixels of a region within [0, width) x [0, height): exactly one of the two is set.
struct RegionRaster {
    gdi::RegionPtr rects;
    gdi::SurfacePtr mask;  // A8, 0 or 255
};

struct RegionData {
    std::vector<RegionElement> elements;  // the first one's mode is ignored

    static RegionData Infinite();
    static RegionData Empty();
    static RegionData FromRect(const GpRectF& rect);

    void Combine(RegionElement element);
    void Combine(const RegionData& other, GpCombineMode mode);
    void Transform(const cairo_matrix_t& m);
    void Translate(REAL dx, REAL dy);

    RegionRaster Rasterize(int width, int height) const;
    // The bounding box: exact for rectangles and paths joined by replace/union/intersect; otherwise
    // from the rasterised pixels. nullopt for an infinite region.
    std::optional<GpRectF> Bounds() const;
};

}  // namespace orvo::gdiplus
