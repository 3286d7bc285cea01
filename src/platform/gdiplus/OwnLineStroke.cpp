#include "platform/gdiplus/OwnLineStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/gdiplus/ScanConversion.h"

namespace orvo::gdiplus {
namespace {

using scan::Box;
using scan::CeilPixel;
using scan::Fixed;
using scan::FloorPixel;
using scan::kFixedOne;
using scan::kMaxCoordinate;
using scan::kMaxSpan;
using scan::Point;
using scan::Polygon;
using scan::ToFixed;

thread_local bool t_use_own_lines = true;

// The premultiplied pixel Cairo makes of a colour: each channel times alpha in double, to 16 bits
// rounded, then the high byte.
std::uint32_t CairoPixel(ARGB colour) {
    const auto to_short = [](double d) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(d * 65535.0 + 0.5));
    };
    const double alpha = (colour >> 24) / 255.0;
    const double red = ((colour >> 16) & 0xFF) / 255.0;
    const double green = ((colour >> 8) & 0xFF) / 255.0;
    const double blue = (colour & 0xFF) / 255.0;
    return (to_short(alpha) >> 8) << 24 | (to_short(red * alpha) >> 8) << 16 | (to_short(green * alpha) & 0xFF00) |
           to_short(blue * alpha) >> 8;
}

// Cairo's in-place span blend for an opaque colour: a lerp with its rounding (0x7f).
std::uint32_t Mul8x2(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = (a & 0x00FF00FF) * b + 0x007F007F;
    return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

std::uint32_t Add8x2(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    t |= 0x01000100 - ((t >> 8) & 0x00FF00FF);
    return t & 0x00FF00FF;
}

std::uint32_t Lerp(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    const std::uint32_t ia = 255 - a;
    return Add8x2(Mul8x2(src, a), Mul8x2(dst, ia)) | Add8x2(Mul8x2(src >> 8, a), Mul8x2(dst >> 8, ia)) << 8;
}

// Each channel of x times a / 255, rounded (0x80); two channels at a time as pixman does.
std::uint32_t MulUn8x4(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0x00FF00FF) * a + 0x00800080;
    t = ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    x = ((x >> 8) & 0x00FF00FF) * a + 0x00800080;
    x = (x + ((x >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return x + t;
}

// Channel by channel x + y, saturated.
std::uint32_t AddUn8x4(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = (x & 0x00FF00FF) + (y & 0x00FF00FF);
    t |= 0x01000100 - ((t >> 8) & 0x00FF00FF);
    std::uint32_t u = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
    u |= 0x01000100 - ((u >> 8) & 0x00FF00FF);
    return (t & 0x00FF00FF) | (u & 0x00FF00FF) << 8;
}

// Pixman's OVER of a solid colour through an A8 mask value m.
std::uint32_t Over(std::uint32_t src, std::uint32_t m, std::uint32_t dst) {
    if (m != 255) src = MulUn8x4(src, m);
    return AddUn8x4(MulUn8x4(dst, 255 - (src >> 24)), src);
}

// The device box the stroke is limited to: the target, cut to the clip when that is one rectangle.
// False for a clip Cairo would not treat as one box.
bool LimitBox(const DrawContext& dc, cairo_rectangle_int_t* out) {
    const cairo_rectangle_int_t whole{0, 0, dc.width(), dc.height()};
    const cairo_region_t* rects = dc.clip().rects.get();
    if (!rects) return false;
    if (cairo_region_contains_rectangle(rects, &whole) == CAIRO_REGION_OVERLAP_IN) {
        *out = whole;
        return true;
    }
    if (cairo_region_num_rectangles(rects) != 1) return false;
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(rects, 0, &r);
    const int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
    const int x2 = std::min(r.x + r.width, whole.width), y2 = std::min(r.y + r.height, whole.height);
    if (x2 <= x1 || y2 <= y1) return false;
    *out = cairo_rectangle_int_t{x1, y1, x2 - x1, y2 - y1};
    return true;
}

}  // namespace

bool OwnLineFits(const Graphics& g, const Pen& pen, const cairo_matrix_t& shape) {
    if (!t_use_own_lines || pen.dash_style != DashStyleSolid || pen.unit != UnitWorld) return false;
    if (!std::isfinite(pen.width)) return false;
    if (CompositingOperator(g.state.compositing) != CAIRO_OPERATOR_OVER) return false;
    return shape.xx == 1 && shape.yy == 1 && shape.xy == 0 && shape.yx == 0 && std::isfinite(shape.x0) &&
           std::isfinite(shape.y0);
}

bool StrokeOwnLine(DrawContext& dc, const Graphics& g, const Pen& pen, const cairo_matrix_t& shape, double x1,
                   double y1, double x2, double y2) {
    if (dc.has_mask()) return false;
    cairo_surface_t* target = dc.surface();
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    double offset_x = 0, offset_y = 0, scale_x = 1, scale_y = 1;
    cairo_surface_get_device_offset(target, &offset_x, &offset_y);
    cairo_surface_get_device_scale(target, &scale_x, &scale_y);
    if (offset_x != 0 || offset_y != 0 || scale_x != 1 || scale_y != 1) return false;
    cairo_rectangle_int_t clip;
    if (!LimitBox(dc, &clip)) return false;

    // The path as cairo_move_to/cairo_line_to store it: through the matrix (which only moves) in double,
    // then to 24.8.
    const double dx1 = x1 + shape.x0, dy1 = y1 + shape.y0, dx2 = x2 + shape.x0, dy2 = y2 + shape.y0;
    for (double v : {dx1, dy1, dx2, dy2}) {
        if (!(std::fabs(v) <= kMaxCoordinate)) return false;
    }
    if (std::fabs(dx2 - dx1) > kMaxSpan || std::fabs(dy2 - dy1) > kMaxSpan) return false;
    const Point p1{ToFixed(dx1), ToFixed(dy1)};
    const Point p2{ToFixed(dx2), ToFixed(dy2)};
    const double width = pen.width < 1.0 ? 1.0 : static_cast<double>(pen.width);
    const double half = width / 2.;
    const bool smooth = SmoothingAntialias(g.state.smoothing) != CAIRO_ANTIALIAS_NONE;

    auto* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const auto row_at = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    };
    const std::uint32_t pixel = CairoPixel(pen.colour);
    const bool opaque = (pixel >> 24) == 0xFF;
    const auto fill = [&](int from_x, int from_y, int to_x, int to_y) {
        for (int y = from_y; y < to_y; ++y) {
            std::uint32_t* d = row_at(y);
            for (int x = from_x; x < to_x; ++x) d[x] = opaque ? pixel : Over(pixel, 255, d[x]);
        }
    };

    // A point with flat caps leaves no mark.
    if (p1.x == p2.x && p1.y == p2.y) {
        dc.NotePainted();
        return true;
    }
    // Cairo strokes a horizontal or vertical line with mitred joins (a miter limit of at least the
    // square root of two, as every pen's is) as a box; without antialiasing it rounds the box's sides
    // to whole pixels (halves down) and fills it. Antialiased, such a box is blended by another
    // converter, left to Cairo.
    static_assert(kPenMiterLimit >= std::numbers::sqrt2);
    if (p1.x == p2.x || p1.y == p2.y) {
        if (smooth) return false;
        Box box{{std::min(p1.x, p2.x), std::min(p1.y, p2.y)}, {std::max(p1.x, p2.x), std::max(p1.y, p2.y)}};
        if (p1.y == p2.y) {
            const Fixed half_y = ToFixed(half);
            box.p1.y -= half_y;
            box.p2.y += half_y;
        } else {
            const Fixed half_x = ToFixed(half);
            box.p1.x -= half_x;
            box.p2.x += half_x;
        }
        const auto round_down = [](Fixed f) { return FloorPixel(f + 127); };
        dc.NotePainted();
        fill(std::max(round_down(box.p1.x), clip.x), std::max(round_down(box.p1.y), clip.y),
             std::min(round_down(box.p2.x), clip.x + clip.width), std::min(round_down(box.p2.y), clip.y + clip.height));
        return true;
    }

    // The stroker's face: the unit direction (normalised twice when the matrix is not the identity,
    // as Cairo maps it back to user space and normalises again), turned and scaled to half the width.
    double sx = (p2.x - p1.x) / kFixedOne, sy = (p2.y - p1.y) / kFixedOne;
    double mag = std::hypot(sx, sy);
    sx /= mag;
    sy /= mag;
    if (shape.x0 != 0 || shape.y0 != 0) {
        mag = std::hypot(sx, sy);
        sx /= mag;
        sy /= mag;
    }
    const Point offset{ToFixed(-sy * half), ToFixed(sx * half)};
    const Point start_ccw{p1.x + offset.x, p1.y + offset.y};
    const Point start_cw{p1.x - offset.x, p1.y - offset.y};
    const Point end_ccw{p2.x + offset.x, p2.y + offset.y};
    const Point end_cw{p2.x - offset.x, p2.y - offset.y};

    // The contours in the order Cairo adds them: one side and the far cap, the near cap, the other side.
    const Box limit{{clip.x * 256, clip.y * 256}, {(clip.x + clip.width) * 256, (clip.y + clip.height) * 256}};
    Polygon polygon(limit);
    polygon.AddLine(start_ccw, end_ccw, -1);
    polygon.AddLine(end_ccw, end_cw, -1);
    polygon.AddLine(start_cw, start_ccw, -1);
    polygon.AddLine(start_cw, end_cw, 1);
    dc.NotePainted();
    if (polygon.Empty()) return true;

    // The converter's range: the clip box cut to the polygon's extents rounded out.
    const Box& e = polygon.extents();
    const int rx1 = std::max(clip.x, FloorPixel(e.p1.x)), ry1 = std::max(clip.y, FloorPixel(e.p1.y));
    const int rx2 = std::min(clip.x + clip.width, CeilPixel(e.p2.x));
    const int ry2 = std::min(clip.y + clip.height, CeilPixel(e.p2.y));
    if (rx2 <= rx1 || ry2 <= ry1) return true;

    if (!smooth) {
        scan::ConvertMono(polygon, rx1, ry1, rx2, ry2,
                          [&](int y, int rows, int from, int to) { fill(from, y, to, y + rows); });
        return true;
    }
    scan::ConvertAntialiased(polygon, rx1, ry1, rx2, ry2,
                             [&](int y, int rows, const std::vector<std::uint8_t>& alphas) {
                                 for (int row = y; row < y + rows; ++row) {
                                     std::uint32_t* d = row_at(row) + rx1;
                                     for (std::size_t i = 0; i < alphas.size(); ++i) {
                                         const std::uint32_t a = alphas[i];
                                         if (a == 0) continue;
                                         if (opaque) {
                                             d[i] = a == 255 ? pixel : Lerp(pixel, a, d[i]);
                                         } else {
                                             d[i] = Over(pixel, a, d[i]);
                                         }
                                     }
                                 }
                             });
    return true;
}

void UseOwnLineStrokes(bool use) {
    t_use_own_lines = use;
}

}  // namespace orvo::gdiplus
