/*
 * Implements GDI region handles and DC clip selection on top of Cairo regions. Regions are built
 * as cairo_region_t values, either one rectangle or one rectangle per pixel row of a rounded
 * shape. Each is wrapped in a Region registered through AddObject, and Find<Region> turns a handle
 * back into it. CombineRgn works on a fresh copy and installs it only on success. ExtSelectClipRgn
 * edits or replaces the DC's clip, where no clip region stands for an unclipped DC. GetRegionMask
 * rasterises a region into a byte-per-pixel mask.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/DcPixels.h"
#include "platform/gdi/DeviceContext.h"

namespace orvo::gdi {
namespace {

// This is 2^27 = 134217728. Any difference of two accepted coordinates, at most 2^28, fits in int,
// so widths and heights below cannot overflow.
constexpr int kMaxCoordinate = 1 << 27;

bool InRange(int v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

RegionPtr RectRegion(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const cairo_rectangle_int_t r{left, top, right - left, bottom - top};
    return RegionPtr(cairo_region_create_rectangle(&r));
}

// Maps the rectangle count to the GDI result: 0 is NULLREGION, 1 is SIMPLEREGION, and more is
// COMPLEXREGION.
int RegionType(const cairo_region_t* region) {
    const int n = cairo_region_num_rectangles(region);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A null region, or one whose status reports failure, gives a null handle. Otherwise ownership of
// the region moves into the new Region object.
HRGN AddRegion(RegionPtr region) {
    if (!region || cairo_region_status(region.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return static_cast<HRGN>(AddObject(std::make_unique<Region>(std::move(region))));
}

// Rows of an axis-aligned ellipse of ew x eh pixels in the corners of [left, right) x [top, bottom):
// each pixel row whose centre lies inside the shape becomes one rectangle.
RegionPtr RoundedRegion(int left, int top, int right, int bottom, int ew, int eh) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int width = right - left;
    const int height = bottom - top;
    // The corner diameters are made positive and kept within the rectangle, so a corner ellipse
    // never exceeds its side.
    ew = std::clamp(std::abs(ew), 0, width);
    eh = std::clamp(std::abs(eh), 0, height);
    RegionPtr region(cairo_region_create());
    if (width <= 0 || height <= 0) return region;
    // Diameters under 2 pixels leave nothing to round, so the plain rectangle is used.
    if (ew < 2 || eh < 2) return RectRegion(left, top, right, bottom);
    const double rx = ew / 2.0;
    const double ry = eh / 2.0;
    // Example with ew = eh = 4, so rx = ry = 2. Row 0 has dy = 1.5 and t = 0.75, giving inset 2 -
    // 2 * 0.661 = 0.68, which rounds to 1 pixel. Row 1 has dy = 0.5, giving inset 0.06, which
    // rounds to 0. Middle rows have dy = 0.
    for (int y = 0; y < height; ++y) {
        const double cy = y + 0.5;
        double dy = 0;
        if (cy < ry)
            dy = ry - cy;
        else if (cy > height - ry)
            dy = cy - (height - ry);
        double inset = 0;
        if (dy > 0) {
            // The min keeps 1 - t*t from going negative, so sqrt stays real.
            const double t = std::min(1.0, dy / ry);
            inset = rx - rx * std::sqrt(1.0 - t * t);
        }
        const int x0 = static_cast<int>(std::lround(inset));
        const int x1 = width - x0;
        // A row whose two insets meet is left out rather than added as an empty rectangle.
        if (x1 <= x0) continue;
        const cairo_rectangle_int_t row{left + x0, top + y, x1 - x0, 1};
        cairo_region_union_rectangle(region.get(), &row);
    }
    return region;
}

}  // namespace

// Fills width * height bytes row by row, 1 inside the region and 0 elsewhere, with parts outside
// [0, width) x [0, height) dropped. Negative sizes, a bad handle or a null mask give false.
bool GetRegionMask(HRGN handle, int width, int height, std::vector<uint8_t>* mask) {
    Region* region = Find<Region>(handle);
    if (!region || !mask || width < 0 || height < 0) return false;
    mask->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const int n = cairo_region_num_rectangles(region->region.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region->region.get(), i, &r);
        const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, width);
        const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.height, height);
        for (int y = y0; y < y1; ++y) {
            // std::max(x0, x1) keeps the end from falling before the start when a rectangle lies
            // wholly left or right of the mask, so the fill is empty.
            std::fill(mask->begin() + static_cast<ptrdiff_t>(y) * width + x0,
                      mask->begin() + static_cast<ptrdiff_t>(y) * width + std::max(x0, x1), uint8_t{1});
        }
    }
    return true;
}

}  // namespace orvo::gdi

using namespace orvo::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // All four coordinates are range-checked before RectRegion puts them in order.
    if (!InRange(left) || !InRange(top) || !InRange(right) || !InRange(bottom)) return nullptr;
    return AddRegion(RectRegion(left, top, right, bottom));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    if (!InRange(left) || !InRange(top) || !InRange(right) || !InRange(bottom)) return nullptr;
    // The corners are ordered before the last column and row are removed, so the -1 lands on the
    // true right and bottom. Example: (10, 0, 0, 5) becomes RoundedRegion(0, 0, 9, 4). The max
    // keeps a zero-width input from turning around.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // GDI leaves out the last column and row of the rectangle for rounded and elliptic regions.
    return AddRegion(RoundedRegion(left, top, std::max(left, right - 1), std::max(top, bottom - 1), width, height));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    Region* d = Find<Region>(dst);
    Region* ra = Find<Region>(a);
    if (!d || !ra) return ERROR;
    // RGN_COPY never reads b, so b may be any handle.
    if (mode == RGN_COPY) {
        RegionPtr copy(cairo_region_copy(ra->region.get()));
        d->region = std::move(copy);
        return RegionType(d->region.get());
    }
    Region* rb = Find<Region>(b);
    if (!rb) return ERROR;
    // The result is built in a copy so dst is untouched on failure and may be the same handle as a
    // or b.
    RegionPtr result(cairo_region_copy(ra->region.get()));
    cairo_status_t status;
    switch (mode) {
        case RGN_AND:
            status = cairo_region_intersect(result.get(), rb->region.get());
            break;
        case RGN_OR:
            status = cairo_region_union(result.get(), rb->region.get());
            break;
        case RGN_XOR:
            status = cairo_region_xor(result.get(), rb->region.get());
            break;
        case RGN_DIFF:
            status = cairo_region_subtract(result.get(), rb->region.get());
            break;
        default:
            return ERROR;
    }
    if (status != CAIRO_STATUS_SUCCESS) return ERROR;
    d->region = std::move(result);
    return RegionType(d->region.get());
}

int SelectClipRgn(HDC hdc, HRGN handle) {
    return ExtSelectClipRgn(hdc, handle, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN handle, int mode) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return ERROR;
    Region* region = Find<Region>(handle);
    // A null handle only removes the clip, and only with RGN_COPY.
    if (!handle) {
        if (mode != RGN_COPY) return ERROR;
        dc->clip.reset();
        return SIMPLEREGION;
    }
    if (!region) return ERROR;
    // With no current clip, every mode but RGN_DIFF installs a copy of the region.
    if (mode == RGN_COPY || !dc->clip) {
        if (mode == RGN_DIFF && !dc->clip) return ERROR;  // "everything minus" needs the DC bounds
        dc->clip.reset(cairo_region_copy(region->region.get()));
    } else {
        // With an existing clip, the clip is changed in place by the operation. An unknown mode
        // returns ERROR before any change.
        cairo_region_t* c = dc->clip.get();
        switch (mode) {
            case RGN_AND:
                cairo_region_intersect(c, region->region.get());
                break;
            case RGN_OR:
                cairo_region_union(c, region->region.get());
                break;
            case RGN_XOR:
                cairo_region_xor(c, region->region.get());
                break;
            case RGN_DIFF:
                cairo_region_subtract(c, region->region.get());
                break;
            default:
                return ERROR;
        }
    }
    return RegionType(dc->clip.get());
}
