#pragma once
// Stroking one straight line with a solid pen in a pass of our own. Cairo turns such a line into a
// polygon (a horizontal or vertical one into a box), hands it to its general scan converter and
// composites the spans, which costs a few microseconds a line; a waveform draws a hundred of them a
// tick. This pass gives the same pixels bit for bit: the stroker's faces in double rounded to 24.8,
// the polygon clipped to the clip box as Cairo clips it, Cairo's scan converters (antialiased: a
// 256 x 15 grid per pixel, analytic coverage on rows where no edge starts below the row's top, ends
// or crosses, sampled rows elsewhere; without antialiasing: one sample per pixel) and its blend of a
// solid colour over ARGB32 (a lerp or a copy for an opaque colour, pixman's OVER for a translucent
// one).
// Internal. Used by the thread that owns the graphics.

#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

// Whether a line drawn with `pen` on `g` under `shape` (g's world -> device matrix with the pixel
// model) is of the kind the own pass draws as Cairo does: a solid, undashed pen in world units,
// blended over, under a matrix that only moves. The target and the line itself are
// checked by StrokeOwnLine.
[[nodiscard]] bool OwnLineFits(const Graphics& g, const Pen& pen, const cairo_matrix_t& shape);

// Strokes the line (x1, y1)-(x2, y2) in world units with the pen into dc's target (begun with
// BeginPixels) as cairo_stroke would under `shape` with g's smoothing. False, with nothing drawn,
// when the target, its clip or the line is of a kind left to Cairo: not an ARGB32 image surface, a
// device offset, a clip that is not one rectangle, an antialiased horizontal or vertical line, or a
// line reaching far or lying far off the surface.
[[nodiscard]] bool StrokeOwnLine(DrawContext& dc, const Graphics& g, const Pen& pen, const cairo_matrix_t& shape,
                                 double x1, double y1, double x2, double y2);

// For tests and benchmarks that compare both ways: false leaves every line to Cairo (this thread only).
void UseOwnLineStrokes(bool use);

}  // namespace orvo::gdiplus
