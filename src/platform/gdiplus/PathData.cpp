/*
 * Builds GDI+-style path data as parallel `points` and `types` vectors, with `figure_open` telling
 * whether the next point continues the current figure. ArcBeziers turns an elliptical arc into a
 * run of cubic Bézier points. Shape adders call StartFigure, add lines or Béziers, then
 * CloseFigure, which flags the last point as closing. AppendTo replays the data as a Cairo path,
 * Transform maps every point, and Bounds gives the points' box.
 */
#include "platform/gdiplus/PathData.h"

#include <algorithm>
#include <cmath>

namespace orvo::gdiplus {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The parametric angle of the ellipse point that lies on the ray at `angle` (radians), unwrapped to
// stay within half a turn of the ray's angle so that sweeps keep their sign and size.
double ParametricAngle(double angle, double rx, double ry) {
    // Solves tan t = (rx / ry) tan angle, keeping the quadrant; for example rx = 2, ry = 1 and
    // angle = 45° gives t ≈ 63.4°.
    double t = std::atan2(rx * std::sin(angle), ry * std::cos(angle));
    // The difference is taken against the wrapped ray angle and then added to the unwrapped one,
    // so a start of 400° stays near 400° rather than near 40°.
    double delta = t - std::atan2(std::sin(angle), std::cos(angle));
    while (delta > kPi) delta -= 2 * kPi;
    while (delta <= -kPi) delta += 2 * kPi;
    return angle + delta;
}

}  // namespace

std::vector<GpPointF> ArcBeziers(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    std::vector<GpPointF> out;
    // A zero-sized arc is a point (GDI+ keeps it, so a rounded rectangle of radius 0 is square).
    if (!(width >= 0) || !(height >= 0) || !std::isfinite(start) || !std::isfinite(sweep)) return out;
    sweep = std::clamp(sweep, -360.0f, 360.0f);
    const double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
    const double a0 = start * kPi / 180.0;
    const double t0 = ParametricAngle(a0, rx, ry);
    // A full turn is set to exactly ±2π, because mapping the end angle would land on the start
    // point and give no sweep.
    const double t1 = std::abs(sweep) >= 360.0f ? t0 + (sweep > 0 ? 2 * kPi : -2 * kPi)
                                                : ParametricAngle(a0 + sweep * kPi / 180.0, rx, ry);
    const double total = t1 - t0;
    // Each segment spans at most a quarter turn, and the 1e-9 keeps an exact 90° at one segment; a
    // sweep of π gives two.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(total) / (kPi / 2) - 1e-9)));
    const double step = total / segments;
    // The control-arm length of a circular arc of `step`, applied on the unit circle and then
    // scaled by rx and ry; a quarter turn gives about 0.5523.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double cx_, double cy_) {
        return GpPointF{static_cast<REAL>(cx + rx * cx_), static_cast<REAL>(cy + ry * cy_)};
    };
    // One start point plus three per segment gives 1 + 3n points, the count AddBeziers requires.
    out.push_back(at(std::cos(t0), std::sin(t0)));
    for (int i = 0; i < segments; ++i) {
        const double s = t0 + step * i, e = s + step;
        out.push_back(at(std::cos(s) - k * std::sin(s), std::sin(s) + k * std::cos(s)));
        out.push_back(at(std::cos(e) + k * std::sin(e), std::sin(e) - k * std::cos(e)));
        out.push_back(at(std::cos(e), std::sin(e)));
    }
    return out;
}

void PathData::CloseFigure() {
    // Only an open figure gets the close flag, so calling this twice marks nothing more.
    if (!types.empty() && figure_open) types.back() |= PathPointTypeCloseSubpath;
    figure_open = false;
}

void PathData::Reserve(size_t more) {
    points.reserve(points.size() + more);
    types.reserve(types.size() + more);
}

void PathData::AddLines(const GpPointF* pts, size_t count) {
    if (!pts || count == 0) return;
    Reserve(count);
    for (size_t i = 0; i < count; ++i) {
        points.push_back(pts[i]);
        types.push_back(i == 0 && !figure_open ? PathPointTypeStart : PathPointTypeLine);
    }
    figure_open = true;
}

void PathData::AddBeziers(const GpPointF* pts, size_t count) {
    // Any count other than 1 + 3n (4 or more) adds nothing, so an empty arc from ArcBeziers is
    // dropped here.
    if (!pts || count < 4 || (count - 1) % 3 != 0) return;
    Reserve(count);
    points.push_back(pts[0]);
    // On an open figure the first point is joined by a line, as in a pie from its centre to the
    // arc's start.
    types.push_back(figure_open ? PathPointTypeLine : PathPointTypeStart);
    for (size_t i = 1; i < count; ++i) {
        points.push_back(pts[i]);
        types.push_back(PathPointTypeBezier);
    }
    figure_open = true;
}

void PathData::AddArc(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    const std::vector<GpPointF> arc = ArcBeziers(x, y, width, height, start, sweep);
    AddBeziers(arc.data(), arc.size());
}

void PathData::AddRectangle(REAL x, REAL y, REAL width, REAL height) {
    StartFigure();
    const GpPointF corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    AddLines(corners, 4);
    CloseFigure();
}

void PathData::AddEllipse(REAL x, REAL y, REAL width, REAL height) {
    StartFigure();
    AddArc(x, y, width, height, 0, 360);
    CloseFigure();
}

void PathData::AddPie(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    StartFigure();
    const GpPointF centre{x + width / 2, y + height / 2};
    // The centre is the figure's first point; closing the figure runs the last edge back to it.
    AddLines(&centre, 1);
    AddArc(x, y, width, height, start, sweep);
    CloseFigure();
}

void PathData::AddPolygon(const GpPointF* pts, size_t count) {
    if (!pts || count < 2) return;
    StartFigure();
    AddLines(pts, count);
    CloseFigure();
}

void PathData::Transform(const cairo_matrix_t& m) {
    for (GpPointF& p : points) {
        double px = p.X, py = p.Y;
        cairo_matrix_transform_point(&m, &px, &py);
        p = GpPointF{static_cast<REAL>(px), static_cast<REAL>(py)};
    }
}

void PathData::AppendTo(cairo_t* cr) const {
    // Mismatched vector lengths are read only up to the shorter one.
    const size_t n = std::min(points.size(), types.size());
    bool started = false;
    for (size_t i = 0; i < n; ++i) {
        const int kind = types[i] & PathPointTypePathTypeMask;
        const GpPointF& p = points[i];
        // The first point, or any point after a closed sub-path, starts a new sub-path whatever
        // its type says.
        if (kind == PathPointTypeStart || !started) {
            cairo_new_sub_path(cr);
            cairo_move_to(cr, p.X, p.Y);
            started = true;
        } else if (kind == PathPointTypeBezier && i + 2 < n &&
                   (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeBezier &&
                   (types[i + 2] & PathPointTypePathTypeMask) == PathPointTypeBezier) {
            cairo_curve_to(cr, p.X, p.Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
            i += 2;
        } else {
            cairo_line_to(cr, p.X, p.Y);
        }
        // After `i += 2` this reads the curve's end point, so the close flag on that last point
        // applies.
        if (types[i] & PathPointTypeCloseSubpath) {
            cairo_close_path(cr);
            started = false;
        }
    }
}

// An empty path returns false and leaves `bounds` untouched.
bool PathData::Bounds(GpRectF* bounds) const {
    if (points.empty()) return false;
    REAL x0 = points[0].X, y0 = points[0].Y, x1 = x0, y1 = y0;
    for (const GpPointF& p : points) {
        x0 = std::min(x0, p.X);
        y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X);
        y1 = std::max(y1, p.Y);
    }
    *bounds = GpRectF{x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace orvo::gdiplus
