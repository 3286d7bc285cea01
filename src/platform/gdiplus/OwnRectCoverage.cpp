#include "platform/gdiplus/OwnRectCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdiplus/ScanConversion.h"

namespace orvo::gdiplus {
namespace {

using scan::Fixed;
using scan::Point;

thread_local bool t_use_own_rect_coverage = true;

Point Add(const Point& p, const Point& d) {
    return Point{p.x + d.x, p.y + d.y};
}

// Whether Cairo's path keeps the corner between the steps a and b as it is: neither step collapsed,
// nor the two along one line (Cairo would merge or drop them).
bool IsCorner(const Point& a, const Point& b) {
    if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0)) return false;
    return static_cast<std::int64_t>(a.y) * b.x != static_cast<std::int64_t>(b.y) * a.x;
}

}  // namespace

bool OwnRectCoverageRows(const cairo_matrix_t& matrix, double x, double y, double width, double height,
                         int target_width, int target_height, cairo_antialias_t antialias, CoverageRows rows) {
    if (!t_use_own_rect_coverage || antialias != CAIRO_ANTIALIAS_GOOD) return false;
    if (target_width <= 0 || target_height <= 0 || target_width > gdi::kMaxBitmapSide ||
        target_height > gdi::kMaxBitmapSide) {
        return false;
    }
    for (const double v : {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0, x, y, width, height}) {
        if (!std::isfinite(v)) return false;
    }
    // Cairo refuses a matrix it cannot invert and then fills nothing.
    cairo_matrix_t inverse = matrix;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;

    // The path as cairo_rectangle stores it: the first corner through the matrix, then each side's
    // step through it, each to 24.8 on its own and added up in fixed point.
    double corner_x = x, corner_y = y;
    cairo_matrix_transform_point(&matrix, &corner_x, &corner_y);
    double steps[3][2] = {{width, 0}, {0, height}, {-width, 0}};
    for (auto& step : steps) cairo_matrix_transform_distance(&matrix, &step[0], &step[1]);
    double low_x = corner_x, high_x = corner_x, low_y = corner_y, high_y = corner_y;
    double at_x = corner_x, at_y = corner_y;
    for (const auto& step : steps) {
        at_x += step[0];
        at_y += step[1];
        low_x = std::min(low_x, at_x), high_x = std::max(high_x, at_x);
        low_y = std::min(low_y, at_y), high_y = std::max(high_y, at_y);
    }
    if (!(std::fabs(low_x) <= scan::kMaxCoordinate && std::fabs(high_x) <= scan::kMaxCoordinate &&
          std::fabs(low_y) <= scan::kMaxCoordinate && std::fabs(high_y) <= scan::kMaxCoordinate) ||
        high_x - low_x > scan::kMaxSpan || high_y - low_y > scan::kMaxSpan) {
        return false;
    }
    const Point p0{scan::ToFixed(corner_x), scan::ToFixed(corner_y)};
    Point step[4];
    for (int i = 0; i < 3; ++i) step[i] = Point{scan::ToFixed(steps[i][0]), scan::ToFixed(steps[i][1])};
    const Point p1 = Add(p0, step[0]), p2 = Add(p1, step[1]), p3 = Add(p2, step[2]);
    step[3] = Point{p0.x - p3.x, p0.y - p3.y};  // the closing side
    bool along_axes = true;
    for (int i = 0; i < 4; ++i) {
        if (!IsCorner(step[i], step[(i + 1) % 4])) return false;
        along_axes = along_axes && (step[i].x == 0 || step[i].y == 0);
    }
    if (along_axes) return false;

    // The polygon as Cairo's fill makes it: the sides in the path's order, limited to the surface. With
    // at most one winding anywhere, either fill rule gives this coverage.
    const scan::Box limit{{0, 0}, {target_width * 256, target_height * 256}};
    scan::Polygon polygon(limit);
    polygon.AddLine(p0, p1, 1);
    polygon.AddLine(p1, p2, 1);
    polygon.AddLine(p2, p3, 1);
    polygon.AddLine(p3, p0, 1);
    if (polygon.Empty()) return true;
    // The converter's range: the surface cut to the polygon's extents rounded out.
    const scan::Box& e = polygon.extents();
    const int rx1 = std::max(0, scan::FloorPixel(e.p1.x)), ry1 = std::max(0, scan::FloorPixel(e.p1.y));
    const int rx2 = std::min(target_width, scan::CeilPixel(e.p2.x));
    const int ry2 = std::min(target_height, scan::CeilPixel(e.p2.y));
    if (rx2 <= rx1 || ry2 <= ry1) return true;
    scan::ConvertAntialiased(
        polygon, rx1, ry1, rx2, ry2,
        [&](int row, int count, const std::vector<std::uint8_t>& alphas) { rows(row, count, rx1, alphas); });
    return true;
}

gdi::SurfacePtr OwnRectCoverage(const cairo_matrix_t& matrix, double x, double y, double width, double height,
                                int target_width, int target_height, cairo_antialias_t antialias) {
    if (!t_use_own_rect_coverage || antialias != CAIRO_ANTIALIAS_GOOD) return nullptr;
    gdi::SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, target_width, target_height));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(mask.get());
    std::uint8_t* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    const bool made = OwnRectCoverageRows(matrix, x, y, width, height, target_width, target_height, antialias,
                                          [&](int row, int rows, int x1, const std::vector<std::uint8_t>& alphas) {
                                              for (int r = row; r < row + rows; ++r) {
                                                  std::memcpy(data + static_cast<std::ptrdiff_t>(r) * stride + x1,
                                                              alphas.data(), alphas.size());
                                              }
                                          });
    if (!made) return nullptr;
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

void UseOwnRectCoverage(bool use) {
    t_use_own_rect_coverage = use;
}

}  // namespace orvo::gdiplus
