#pragma once
// The coverage of a turned or skewed rectangle (an image drawn turned) as Cairo's fill leaves it in
// an A8 mask, made without Cairo's context, path, polygon and compositor by the scan conversion of
// ScanConversion.h. The disc's picture turns a degree every tick, so its coverage is made anew each
// time; Cairo spends most of that in its setup around the scan conversion.
// Internal. Used by the thread that owns the graphics.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/ScanConversion.h"

namespace orvo::gdiplus {

// A new A8 image surface of target_width x target_height (no device transform) holding what
// cairo_fill of the rectangle (x, y, width, height) under `matrix` (user -> device) with `antialias`
// and an opaque source gives on a cleared surface. Null, with nothing made, for drawings left to
// Cairo: antialiasing other than CAIRO_ANTIALIAS_GOOD, a matrix that is not finite or not invertible,
// a rectangle whose device sides all lie along the axes (Cairo fills it as boxes) or that collapses
// in 24.8 fixed point, and shapes reaching far or lying far off the surface.
[[nodiscard]] gdi::SurfacePtr OwnRectCoverage(const cairo_matrix_t& matrix, double x, double y, double width,
                                              double height, int target_width, int target_height,
                                              cairo_antialias_t antialias);

// Called with the coverage of `rows` pixel rows from y (all alike): one value per pixel from x1.
using CoverageRows = scan::CallbackRef<void(int y, int rows, int x1, const std::vector<std::uint8_t>& alphas)>;

// OwnRectCoverage's coverage handed over row by row, top to bottom, rows without any left out, in
// place of a mask. False, with nothing called, for drawings left to Cairo.
[[nodiscard]] bool OwnRectCoverageRows(const cairo_matrix_t& matrix, double x, double y, double width, double height,
                                       int target_width, int target_height, cairo_antialias_t antialias,
                                       CoverageRows rows);

// For tests and benchmarks that compare both ways: false leaves every rectangle's coverage to Cairo
// (this thread only).
void UseOwnRectCoverage(bool use);

}  // namespace orvo::gdiplus
