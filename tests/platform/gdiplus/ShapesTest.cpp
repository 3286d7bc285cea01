/*
 * Pixel tests for the GDI+ shape layer. Each test draws into a BackBuffer through its graphics
 * handle, then reads single pixels with At or a whole snapshot with Read; untouched pixels read as
 * 0. The tests cover outline placement, rounded and arc paths, dash spacing, linear gradients,
 * pies, polygons, rotated clips, compositing modes, and colours that change from call to call.
 * RoundRectPath builds the one shared path shape, and the caller owns and deletes the path it
 * returns. Each test creates and deletes its own pens, brushes and paths.
 */
#include <vector>

#include "platform/testing/GdiplusInspect.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::Channel;
using orvo::gdiplus::test::Diff;
using orvo::gdiplus::test::Fill;

// The toolkit's rounded rectangle: four arcs of diameter 2r joined by lines, closed.
GpPath* RoundRectPath(int left, int top, int width, int height, int radius) {
    GpPath* path = nullptr;
    // EXPECT is used rather than ASSERT because the ASSERT macros need a void function. If
    // creation fails, path stays null and is passed on as it is.
    EXPECT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
    // Each arc sits in a d×d box at one corner. For example, radius 10 in a 40×30 rectangle at the
    // origin gives boxes at (0,0), (20,0), (20,10) and (0,10).
    const int d = 2 * radius;
    // Angles run clockwise from +x in y-down space, so the arcs go 180→270 top-left, 270→360
    // top-right, 0→90 bottom-right and 90→180 bottom-left. Adding them in this order lets the path
    // join each arc's end to the next arc's start with a straight edge.
    GdipAddPathArcI(path, left, top, d, d, 180, 90);
    GdipAddPathArcI(path, left + width - d, top, d, d, 270, 90);
    GdipAddPathArcI(path, left + width - d, top + height - d, d, d, 0, 90);
    GdipAddPathArcI(path, left, top + height - d, d, d, 90, 90);
    // Closing the figure adds the left edge, from the end of the bottom-left arc back to the start
    // of the first arc.
    GdipClosePathFigure(path);
    return path;
}

TEST(GdiplusShapes, OutlinesSpanXToXPlusWidth) {
    BackBuffer buffer(20, 20);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFFFF0000u, 1, UnitPixel, &pen), Ok);
    // The rectangle x 2, y 3, w 10, h 5 puts its 1-pixel outline on columns 2 and 12 and rows 3
    // and 8, so an outline spans width + 1 pixels.
    EXPECT_EQ(GdipDrawRectangleI(buffer.graphics, pen, 2, 3, 10, 5), Ok);
    EXPECT_EQ(buffer.At(2, 5), 0xFFFF0000u);   // left edge at x
    EXPECT_EQ(buffer.At(12, 5), 0xFFFF0000u);  // right edge at x + width
    EXPECT_EQ(buffer.At(7, 3), 0xFFFF0000u);
    EXPECT_EQ(buffer.At(7, 8), 0xFFFF0000u);
    // The interior (7,5) stays empty because DrawRectangle only outlines, and column 13 is one
    // past the right edge.
    EXPECT_EQ(buffer.At(7, 5), 0u);
    EXPECT_EQ(buffer.At(13, 5), 0u);
    // Widths of 0 or less draw nothing.
    EXPECT_EQ(GdipDrawRectangleI(buffer.graphics, pen, 15, 15, 0, 3), Ok);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF00FF00u, &brush);
    // A negative width returns Ok yet paints nothing. The zero-width outline and this fill both
    // land in the square checked next.
    EXPECT_EQ(GdipFillRectangleI(buffer.graphics, brush, 15, 15, -1, 3), Ok);
    EXPECT_EQ(buffer.Read().CountVisible(14, 14, 20, 20), 0);
    GdipDeleteBrush(brush);
    GdipDeletePen(pen);
}

TEST(GdiplusShapes, RoundedPathsFillTheirInteriorAndCutTheirCorners) {
    BackBuffer buffer(60, 40);
    // With anti-aliasing on, exact colours are checked only well inside the shape. (1,1) lies
    // about 12.7 from the corner circle's centre (10,10), beyond radius 10, so it gets no
    // coverage.
    GdipSetSmoothingMode(buffer.graphics, SmoothingModeAntiAlias);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF3366CCu, &brush);
    GpPath* rounded = RoundRectPath(0, 0, 40, 30, 10);
    EXPECT_EQ(GdipFillPath(buffer.graphics, brush, rounded), Ok);
    EXPECT_EQ(buffer.At(20, 15), 0xFF3366CCu);
    EXPECT_EQ(buffer.At(1, 1), 0u);  // the corner is cut
    // (20,1) lies under the top straight edge, which runs from x 10 to x 30 between the two top
    // arcs.
    EXPECT_EQ(buffer.At(20, 1), 0xFF3366CCu);
    GdipDeletePath(rounded);

    // Radius 0: the arcs are empty and the corner pixel is filled (a plain rectangle).
    GpPath* square = RoundRectPath(45, 5, 10, 10, 0);
    EXPECT_EQ(GdipFillPath(buffer.graphics, brush, square), Ok);
    // Only a non-zero alpha is required here, since the anti-aliased edge may cover the corner
    // pixel only partly.
    EXPECT_GT(Channel(buffer.At(45, 5), 24), 0);
    EXPECT_EQ(buffer.At(50, 10), 0xFF3366CCu);
    GdipDeletePath(square);
    buffer.Look("gdiplus_rounded");

    GpPath* pie_path = nullptr;
    GdipCreatePath(FillModeAlternate, &pie_path);
    // The 10×10 box has its centre at (5,5), so 0° starts at (10,5) and a 90° sweep ends at
    // (5,10).
    EXPECT_EQ(GdipAddPathArc(pie_path, 0, 0, 10, 10, 0, 90), Ok);
    std::vector<GpPointF> points;
    ASSERT_TRUE(orvo::testing::ReadPathPoints(pie_path, &points));
    ASSERT_EQ(points.size(), 4u);        // one Bézier
    EXPECT_NEAR(points[0].X, 10, 1e-4);  // starts at 0 degrees (the right)
    EXPECT_NEAR(points[3].Y, 10, 1e-4);  // ends at 90 degrees (the bottom)
    GdipDeletePath(pie_path);
    GdipDeleteBrush(brush);
}

TEST(GdiplusShapes, DashPatternsScaleWithTheWidth) {
    BackBuffer buffer(60, 10);
    GpPen* pen = nullptr;
    // Width 2 in world units is 2 pixels under the identity world transform.
    ASSERT_EQ(GdipCreatePen1(0xFF000000u, 2, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipSetPenDashStyle(pen, DashStyleDash), Ok);
    EXPECT_EQ(GdipDrawLine(buffer.graphics, pen, 0, 4, 60, 4), Ok);
    // Dash 3w = 6 on, gap w = 2 off, repeating every 8 pixels.
    const auto px = buffer.Read();
    // Each 8-pixel period is sampled at offset 2, inside the 6-pixel dash, and at offset 7, inside
    // the 2-pixel gap. For example, period 3 checks that x 26 is on and x 31 is off; periods 0 to
    // 5 cover x 0 to 47.
    for (int period = 0; period < 6; ++period) {
        EXPECT_EQ(px.Alpha(period * 8 + 2, 4), 255) << period;
        EXPECT_EQ(px.Alpha(period * 8 + 7, 4), 0) << period;
    }
    BackBuffer dots(20, 4);
    GdipDeletePen(pen);
    ASSERT_EQ(GdipCreatePen1(0xFF000000u, 1, UnitWorld, &pen), Ok);
    // With width 1, a dot and its gap are each one pixel, so x 4 and x 6 are on and x 5 is off.
    EXPECT_EQ(GdipSetPenDashStyle(pen, DashStyleDot), Ok);
    EXPECT_EQ(GdipDrawLine(dots.graphics, pen, 0, 1, 20, 1), Ok);
    const auto d = dots.Read();
    EXPECT_EQ(d.Alpha(4, 1), 255);
    EXPECT_EQ(d.Alpha(5, 1), 0);
    EXPECT_EQ(d.Alpha(6, 1), 255);
    // The value 17 lies outside the dash style enumeration and is refused.
    EXPECT_EQ(GdipSetPenDashStyle(pen, static_cast<GpDashStyle>(17)), InvalidParameter);
    GdipDeletePen(pen);
}

TEST(GdiplusShapes, LinearGradientsRunFromFirstToSecondColourAndTile) {
    BackBuffer buffer(40, 20);
    GpLineGradient* brush = nullptr;
    // The brush rectangle is 20 wide, so the gradient spans x 0 to 20 and then repeats under
    // WrapModeTile.
    const GpRect rect{0, 0, 20, 20};
    ASSERT_EQ(GdipCreateLineBrushFromRectI(&rect, 0xFF000000u, 0xFFFFFFFFu, LinearGradientModeHorizontal, WrapModeTile,
                                           &brush),
              Ok);
    EXPECT_EQ(GdipFillRectangleI(buffer.graphics, brush, 0, 0, 40, 20), Ok);
    const auto px = buffer.Read();
    // From black to white, the channel at bit 16 rises left to right: near 0 at x 1, near 255 at x
    // 18, and about 128 at x 10.
    EXPECT_LT(Channel(px.At(1, 10), 16), 30);
    EXPECT_GT(Channel(px.At(18, 10), 16), 225);
    EXPECT_NEAR(Channel(px.At(10, 10), 16), 128, 12);
    // x 21 is one pixel into the second tile, so it is dark again.
    EXPECT_LT(Channel(px.At(21, 10), 16), 30);  // tiles beyond the brush rectangle
    // A blend must run from 0 to 1; otherwise it is refused and the gradient stays plain.
    const REAL factors[3] = {0, 0.5f, 1};
    const REAL bad[3] = {0.1f, 0.5f, 1};
    const REAL good[3] = {0, 0.5f, 1};
    EXPECT_EQ(GdipSetLineBlend(brush, factors, bad, 3), InvalidParameter);
    EXPECT_EQ(GdipSetLineBlend(brush, factors, good, 3), Ok);
    // Gamma correction is only checked to be accepted; no pixels are read afterwards.
    EXPECT_EQ(GdipSetLineGammaCorrection(brush, TRUE), Ok);
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));

    BackBuffer vertical(10, 20);
    // The brush runs from opaque red to red with alpha 0 over 20 rows, so alpha falls down the
    // column: above 220 at row 1 and below 35 at row 18.
    ASSERT_EQ(
        GdipCreateLineBrushFromRectI(&rect, 0xFFFF0000u, 0x00FF0000u, LinearGradientModeVertical, WrapModeTile, &brush),
        Ok);
    EXPECT_EQ(GdipFillRectangleI(vertical.graphics, brush, 0, 0, 10, 20), Ok);
    const auto v = vertical.Read();
    EXPECT_GT(v.Alpha(5, 1), 220);
    EXPECT_LT(v.Alpha(5, 18), 35);
    GdipDeleteBrush(brush);
    const GpRect empty{0, 0, 0, 10};
    // A rectangle of zero width is refused when the brush is created.
    EXPECT_NE(GdipCreateLineBrushFromRectI(&empty, 0, 0, LinearGradientModeVertical, WrapModeTile, &brush), Ok);
}

TEST(GdiplusShapes, PiesEllipsesPolygonsAndPathClips) {
    BackBuffer buffer(40, 40);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFFFFFFFFu, &brush);
    // A quarter pie from 0 to 90 degrees fills the lower right quarter.
    EXPECT_EQ(GdipFillPie(buffer.graphics, brush, 0, 0, 20, 20, 0, 90), Ok);
    // (14,14) is about 5.7 from the centre (10,10), inside radius 10 and in the swept lower-right
    // quarter. (5,5) and (14,5) lie in the upper half, outside the sweep.
    EXPECT_EQ(buffer.At(14, 14), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.At(5, 5), 0u);
    EXPECT_EQ(buffer.At(14, 5), 0u);
    const GpPointF triangle[3] = {{20, 20}, {40, 20}, {30, 40}};
    EXPECT_EQ(GdipFillPolygon(buffer.graphics, brush, triangle, 3, FillModeAlternate), Ok);
    EXPECT_EQ(buffer.At(30, 25), 0xFFFFFFFFu);
    // The left edge runs from (20,20) to (30,40), so at row 38 it is at x 29, and x 21 is outside
    // the triangle.
    EXPECT_EQ(buffer.At(21, 38), 0u);

    // A clip of a turned rectangle (a diamond about the centre) limits a fill to its inside.
    BackBuffer clipped(20, 20);
    // Both transforms are prepended, so points are rotated first and then moved. The 12×12 square
    // centred on the origin becomes a diamond centred at (10,10) with corners about 8.5 (6√2)
    // away.
    GdipTranslateWorldTransform(clipped.graphics, 10, 10, MatrixOrderPrepend);
    GdipRotateWorldTransform(clipped.graphics, 45, MatrixOrderPrepend);
    EXPECT_EQ(GdipSetClipRect(clipped.graphics, -6, -6, 12, 12, CombineModeReplace), Ok);
    // The clip keeps its device-space diamond after the reset. Had it followed the new identity
    // transform, it would be the square from -6 to 6 and (10,10) would stay empty.
    GdipResetWorldTransform(clipped.graphics);
    EXPECT_EQ(GdipFillRectangleI(clipped.graphics, brush, 0, 0, 20, 20), Ok);
    EXPECT_EQ(clipped.At(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(clipped.At(1, 1), 0u);
    // Clear also respects the clip, so (1,1) is still 0 afterwards.
    EXPECT_EQ(GdipGraphicsClear(clipped.graphics, 0xFF0000FFu), Ok);
    EXPECT_EQ(clipped.At(10, 10), 0xFF0000FFu);
    EXPECT_EQ(clipped.At(1, 1), 0u);
    GdipDeleteBrush(brush);
}

TEST(GdiplusShapes, SourceCopyReplacesInsteadOfBlending) {
    BackBuffer buffer(10, 10);
    Fill(buffer.graphics, 0xFFFFFFFFu, 0, 0, 10, 10);
    EXPECT_EQ(GdipSetCompositingMode(buffer.graphics, CompositingModeSourceCopy), Ok);
    // SourceCopy stores the translucent colour exactly, alpha 0x40 included, instead of blending
    // it over the white.
    Fill(buffer.graphics, 0x40000000u, 0, 0, 5, 10);
    EXPECT_EQ(buffer.At(2, 2), 0x40000000u);
    EXPECT_EQ(GdipSetCompositingMode(buffer.graphics, CompositingModeSourceOver), Ok);
    // SourceOver blends 0x40 black over opaque white, leaving each colour channel at
    // 255×(255−64)/255 = 191 = 0xBF. A Diff of up to 1 allows for rounding.
    Fill(buffer.graphics, 0x40000000u, 5, 0, 5, 10);
    EXPECT_LE(Diff(buffer.At(7, 2), 0xFFBFBFBFu), 1);
}

}  // namespace

namespace {

// Many colours in turn, more than the layer keeps ready-made sources for, each drawn twice in a
// different order: every fill, outline and clear shows its own colour.
TEST(GdiplusShapes, EveryCallPaintsItsOwnColourWhateverCameBefore) {
    // Each colour owns a 3-pixel-wide column: rows 0 to 2 get the fill and row 4 gets the line.
    constexpr int kColours = 40;
    BackBuffer b(kColours * 3, 9);
    // Alpha is forced opaque and the % keeps the low 24 bits below 0xFFFFFF. For example,
    // colour(0) is 0xFF102030 and colour(1) is 0xFF4F3D37.
    const auto colour = [](int i) { return 0xFF000000u | static_cast<ARGB>(i * 0x3F1D07 + 0x102030) % 0xFFFFFF; };
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kColours; ++k) {
            // The second pass visits columns in the order (k×7) % 40. Because 7 and 40 share no
            // factor, this is a permutation (k 1→7, k 2→14), so every column is drawn again after
            // a different colour than before.
            const int i = pass == 0 ? k : (k * 7) % kColours;
            Fill(b.graphics, colour(i), i * 3, 0, 3, 3);
            GpPen* pen = nullptr;
            ASSERT_EQ(GdipCreatePen1(colour(i), 1.0f, UnitWorld, &pen), Ok);
            EXPECT_EQ(GdipDrawLine(b.graphics, pen, i * 3, 4, i * 3 + 2, 4), Ok);
            GdipDeletePen(pen);
        }
    }
    for (int i = 0; i < kColours; ++i) {
        // The middle pixel of each column is checked for both the fill and the line.
        EXPECT_EQ(b.At(i * 3 + 1, 1), colour(i)) << "fill " << i;
        EXPECT_EQ(b.At(i * 3 + 1, 4), colour(i)) << "line " << i;
    }
    // Two clears in a row must each cover the whole buffer in their own colour, checked at the
    // first and the last column.
    EXPECT_EQ(GdipGraphicsClear(b.graphics, colour(3)), Ok);
    EXPECT_EQ(b.At(0, 8), colour(3));
    EXPECT_EQ(GdipGraphicsClear(b.graphics, colour(19)), Ok);
    EXPECT_EQ(b.At(kColours * 3 - 1, 8), colour(19));
}

}  // namespace
