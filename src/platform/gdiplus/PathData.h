#pragma once
// The points and point types of a GDI+ path (as GdipGetPathPoints/Types report them), the figure
// rules of the Add calls, and the conversion to a Cairo path. Internal.

#include <cairo.h>

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

namespace orvo::gdiplus {

struct PathData {
    std::vector<GpPointF> points;
    std::vector<BYTE> types;
    GpFillMode fill = FillModeAlternate;
    bool figure_open = false;  // the next open shape continues the current figure

    void StartFigure() { figure_open = false; }
    void CloseFigure();
    // Open shapes: joined to the current figure by a line from its last point.
    void AddLines(const GpPointF* pts, size_t count);
    // count = 3n + 1 points.
    void AddBeziers(const GpPointF* pts, size_t count);
    void AddArc(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
    // Closed shapes: each is a figure of its own.
    void AddRectangle(REAL x, REAL y, REAL width, REAL height);
    void AddEllipse(REAL x, REAL y, REAL width, REAL height);
    void AddPie(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
    void AddPolygon(const GpPointF* pts, size_t count);

    void Transform(const cairo_matrix_t& m);
    // Room for `more` points, so that a shape of a few points (a line drawn per call) allocates once.
    void Reserve(size_t more);
    // Appends the figures to cr's current path in user space.
    void AppendTo(cairo_t* cr) const;
    // False for an empty path.
    bool Bounds(GpRectF* bounds) const;
    bool empty() const { return points.empty(); }
};

// The Bezier points of an elliptic arc: start and sweep in degrees clockwise from +x, measured
// as GDI+ does (the ray from the centre at that angle); sweep is clamped to +-360.
std::vector<GpPointF> ArcBeziers(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);

}  // namespace orvo::gdiplus
