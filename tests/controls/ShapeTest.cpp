// ShapeControl and BarShape: their figures, probed in their own back buffers and in the window.
#include <gtest/gtest.h>

#include "ControlsTestEnv.h"
#include "RecorderControl.h"
#include "controls/BarShape.h"
#include "controls/ShapeControl.h"
#include "framework/WindowProperties.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

using orvo::test::kBackground;
using orvo::test::Near;
using orvo::testing::Pixels;

namespace {

// Both colours are fully opaque, so buffer pixels can be compared to them exactly, with no
// blending.
constexpr ARGB kBorder = 0xFFFF0000;
constexpr ARGB kFill = 0xFF0000FF;

using ShapeTest = orvo::test::HostWindowTest;

}  // namespace

// With a 1-pixel pen, the outline of a 40 x 30 rect falls on column 0, column 39 and row 29, the
// buffer's last column and row; the pixels inside hold the fill.
TEST_F(ShapeTest, ARectangleOutlinesTheBuffersLastColumnAndRow) {
    ShapeControl shape;
    ASSERT_TRUE(
        shape.Create(window.Handle(), RectRecord{10, 10, 40, 30}, ShapeKind::Rectangle, 0, 1.0f, kBorder, kFill));
    EXPECT_FALSE(shape.Focusable());
    const Pixels pixels = Buffer(shape);
    EXPECT_EQ(At(pixels, 0, 15), kBorder);
    EXPECT_EQ(At(pixels, 39, 15), kBorder);
    EXPECT_EQ(At(pixels, 20, 29), kBorder);
    EXPECT_EQ(At(pixels, 20, 15), kFill);
    // Window point (30, 25) is buffer point (20, 15) of the shape placed at (10, 10), inside the
    // fill.
    EXPECT_TRUE(Near(orvo::test::Composed(window).At(30, 25), kFill)) << "Create composes";
}

TEST_F(ShapeTest, EveryKindDrawsItsFigure) {
    // Each case gives one point that must be painted and one that must stay transparent; a drawn x
    // of -1 skips the painted check.
    struct Case {
        ShapeKind kind;
        PointRecord drawn;
        PointRecord empty;
    };
    // An integer cast to ShapeKind, which this test expects to draw nothing at all.
    const auto unknown = static_cast<ShapeKind>(11);
    // A 41 x 41 control: W = H = 40, so the middle is 20.
    const Case cases[] = {
        {ShapeKind::RoundRect, {20, 20}, {0, 0}},
        {ShapeKind::Ellipse, {20, 20}, {2, 2}},
        {ShapeKind::LeftEdge, {0, 20}, {20, 20}},
        {ShapeKind::TopEdge, {20, 0}, {20, 20}},
        {ShapeKind::DiagonalDown, {20, 20}, {30, 5}},
        {ShapeKind::DiagonalUp, {20, 20}, {5, 5}},
        {ShapeKind::TriangleUp, {20, 35}, {3, 3}},
        {ShapeKind::TriangleDown, {20, 5}, {3, 37}},
        {ShapeKind::TriangleBottomLeft, {5, 35}, {35, 5}},
        {ShapeKind::TriangleBottomRight, {35, 35}, {5, 5}},
        {unknown, {-1, -1}, {20, 20}},
        {static_cast<ShapeKind>(-1), {-1, -1}, {20, 20}},
    };
    for (const Case& c : cases) {
        ShapeControl shape;
        ASSERT_TRUE(shape.Create(window.Handle(), RectRecord{0, 0, 41, 41}, c.kind, 10, 2.0f, kBorder, kFill));
        const Pixels pixels = Buffer(shape);
        if (c.drawn.x >= 0) {
            EXPECT_GT(pixels.Alpha(c.drawn.x, c.drawn.y), 0) << "kind " << static_cast<int>(c.kind);
        }
        EXPECT_EQ(pixels.Alpha(c.empty.x, c.empty.y), 0) << "kind " << static_cast<int>(c.kind);
        // Only kind 11 gets the whole-buffer check; for -1 only the middle point is checked.
        if (c.kind == unknown) {
            EXPECT_EQ(pixels.CountVisible(0, 0, 41, 41), 0) << "an unknown kind is transparent";
        }
    }
}

TEST_F(ShapeTest, EdgesAndTriangles) {
    // The left edge with a 4-pixel pen: half of it lies outside the buffer.
    ShapeControl edge;
    ASSERT_TRUE(edge.Create(window.Handle(), RectRecord{0, 0, 20, 20}, ShapeKind::LeftEdge, 0, 4.0f, kBorder, kFill));
    Pixels pixels = Buffer(edge);
    // A 4-pixel pen centred on x 0 leaves columns 0 and 1 inside the buffer, so column 2 is empty.
    EXPECT_EQ(At(pixels, 1, 10), kBorder);
    EXPECT_EQ(pixels.Alpha(2, 10), 0);
    // A triangle is outlined first and filled after: the fill covers the outline's inner half.
    ShapeControl triangle;
    ASSERT_TRUE(triangle.Create(window.Handle(), RectRecord{0, 0, 41, 41}, ShapeKind::TriangleBottomLeft, 0, 6.0f,
                                kBorder, kFill));
    pixels = Buffer(triangle);
    orvo::test::Look(pixels, "shape-triangle");
    // With a 6-pixel pen, the fill drawn after the outline covers the outline's inner 3 pixels.
    EXPECT_EQ(At(pixels, 1, 30), kFill) << "inner half of the left side";
    EXPECT_EQ(At(pixels, 20, 39), kFill) << "inner half of the bottom";
    EXPECT_EQ(At(pixels, 20, 40), kBorder) << "the bottom row outside the fill";
}

TEST_F(ShapeTest, OnlyFillColourRepaints) {
    ShapeControl shape;
    ASSERT_TRUE(shape.Create(window.Handle(), RectRecord{10, 10, 40, 30}, ShapeKind::Rectangle, 0, std::nullopt,
                             kBorder, kFill));
    // A border width of std::nullopt falls back to 1.
    EXPECT_EQ(shape.BorderWidth(), 1) << "the default border width";
    EXPECT_EQ(shape.Kind(), ShapeKind::Rectangle);
    EXPECT_EQ(shape.Kind(ShapeKind::Ellipse), ShapeKind::Ellipse);
    EXPECT_EQ(shape.BorderColour(0xFF00FF00), 0xFF00FF00u);
    EXPECT_EQ(shape.Radius(4), 4);
    EXPECT_EQ(shape.BorderWidth(3), 3);
    // These setters return their new value but leave the buffer as it was: (0, 0) still shows the
    // old rectangle's border.
    EXPECT_EQ(At(Buffer(shape), 0, 0), kBorder) << "the setters do not repaint";
    // Setting the fill repaints with all the pending changes: the ellipse leaves the corner
    // transparent, and the window shows the new fill.
    EXPECT_EQ(shape.FillColour(0xFFFFFF00), 0xFFFFFF00u);
    EXPECT_EQ(Buffer(shape).Alpha(0, 0), 0) << "the ellipse now";
    EXPECT_TRUE(Near(orvo::test::Presented(window).At(30, 25), 0xFFFFFF00)) << "and shown";
    shape.Destroy();
    // After Destroy, the getters give the defaults again.
    EXPECT_EQ(shape.Kind(), ShapeKind::Rectangle);
    EXPECT_EQ(shape.FillColour(), 0u);
}

TEST_F(ShapeTest, APanelClipsItsChildrenAndAClickOnItKeepsTheFocus) {
    ShapeControl panel, inner;
    ASSERT_TRUE(
        panel.Create(window.Handle(), RectRecord{50, 50, 60, 60}, ShapeKind::Rectangle, 0, 0.0f, 0, 0x40FFFFFF));
    ASSERT_TRUE(inner.Create(panel.GetHandle(), RectRecord{40, 40, 60, 60}, ShapeKind::Rectangle, 0, 0.0f, 0, kFill));
    // The inner rect spans window x 90 to 150, but the panel ends at 110, so 20 x 20 pixels stay
    // visible.
    EXPECT_EQ(inner.GetVisibleRect(), (RectRecord{90, 90, 20, 20}));
    window.RepaintAll();
    const Pixels pixels = orvo::test::Composed(window);
    EXPECT_TRUE(Near(pixels.At(95, 95), kFill));
    EXPECT_TRUE(Near(pixels.At(115, 115), kBackground)) << "cut at the panel's edge";
}

// A clear panel (fill and border fully transparent) keeps no buffer until a colour shows; the window
// holds exactly the pixels of a panel that paints its transparent buffer, under and over the panel's
// children and neighbours, also once the panel gets a colour and loses it again.
TEST_F(ShapeTest, AClearPanelWithoutABufferShowsWhatOneWithATransparentBufferShows) {
    // DrawsNothing always reports false here, so this panel is treated as one that paints, even
    // while clear.
    struct BufferedShape : ShapeControl {
        bool DrawsNothing() const override { return false; }
    };
    struct Scene {
        orvo::test::RecorderControl below{"below", 0xC0208040};
        ShapeControl clear;
        BufferedShape buffered;
        orvo::test::RecorderControl child{"child", 0x80FF8000};
        orvo::test::RecorderControl above{"above", 0x600000FF};
        ShapeControl& Panel(bool with_buffer) { return with_buffer ? buffered : clear; }
    };
    SkinWindow other;
    orvo::test::CreateHostWindow(other, 400, 300);
    Scene lean;
    Scene full;
    // The same scene is built in both windows: the clear panel in `window`, the one that paints in
    // `other`, with the same stacking of below, panel, child (on the panel) and above.
    for (auto [host, scene, with_buffer] : {std::tuple{&window, &lean, false}, std::tuple{&other, &full, true}}) {
        ASSERT_TRUE(scene->below.Create(host->Handle(), RectRecord{30, 30, 120, 90}, WideText{}, true));
        scene->below.Refresh();
        ShapeControl& panel = scene->Panel(with_buffer);
        ASSERT_TRUE(panel.Create(host->Handle(), RectRecord{20, 20, 200, 150}, ShapeKind::Rectangle, 0, 1.0f, 0, 0));
        ASSERT_TRUE(scene->child.Create(panel.GetHandle(), RectRecord{40, 40, 60, 50}, WideText{}, true));
        scene->child.Refresh();
        ASSERT_TRUE(scene->above.Create(host->Handle(), RectRecord{100, 80, 100, 100}, WideText{}, true));
        scene->above.Refresh();
    }
    // A null PresentDc shows that the clear panel holds no buffer.
    EXPECT_EQ(lean.clear.PresentDc(), nullptr) << "no buffer for a clear panel";
    const auto expect_same = [&](const char* when) {
        EXPECT_EQ(orvo::test::Composed(window).data, orvo::test::Composed(other).data) << when;
        EXPECT_EQ(orvo::test::Presented(window).data, orvo::test::Presented(other).data) << when;
    };
    expect_same("made");
    for (Scene* scene : {&lean, &full}) {
        scene->child.SetColour(0xFF00FFFF);
        scene->child.Refresh();
        // The child's new colour and the panel's fill are applied to both scenes alike, so the
        // windows must still match.
        scene->Panel(scene == &full).FillColour(0x50FFFFFF);
    }
    expect_same("a colour shows");
    for (Scene* scene : {&lean, &full}) {
        scene->Panel(scene == &full).FillColour(0);
        scene->above.Refresh();
    }
    expect_same("clear again");
}

TEST_F(ShapeTest, BarKinds) {
    BarShape filled, pill, line, dashed, nothing;
    ASSERT_TRUE(filled.Create(window.Handle(), RectRecord{0, 0, 60, 20}, kFill, BarKind::Filled));
    ASSERT_TRUE(pill.Create(window.Handle(), RectRecord{0, 30, 60, 21}, kFill, BarKind::Pill));
    ASSERT_TRUE(line.Create(window.Handle(), RectRecord{0, 60, 60, 30}, kBorder, BarKind::Line, 3.0f));
    ASSERT_TRUE(dashed.Create(window.Handle(), RectRecord{0, 100, 60, 30}, kBorder, BarKind::DashedLine, 2.0f));
    ASSERT_TRUE(nothing.Create(window.Handle(), RectRecord{0, 140, 60, 30}, kBorder, BarKind::None));
    EXPECT_FALSE(filled.Focusable());
    // A BarShape that is already created refuses a second Create.
    EXPECT_FALSE(filled.Create(window.Handle(), RectRecord{0, 0, 60, 20}, kFill, BarKind::Filled));

    EXPECT_EQ(At(Buffer(filled), 59, 19), kFill);
    Pixels pixels = Buffer(pill);
    EXPECT_EQ(pixels.Alpha(0, 0), 0);
    EXPECT_EQ(At(pixels, 30, 10), kFill);
    pixels = Buffer(line);
    // Rows 4 to 6 hold the 3-pixel line on a 30-pixel-high bar, while rows 2 and 15 stay empty.
    for (int y : {4, 5, 6}) EXPECT_EQ(At(pixels, 30, y), kBorder) << "the line lies at y 5 whatever the height";
    EXPECT_EQ(pixels.Alpha(30, 2), 0);
    EXPECT_EQ(pixels.Alpha(30, 15), 0);
    pixels = Buffer(dashed);
    int gaps = 0;
    // A solid 2-pixel line would leave no gaps on row 5; more than 5 empty pixels shows the
    // dashes.
    for (int x = 0; x < 60; ++x) gaps += pixels.Alpha(x, 5) == 0 ? 1 : 0;
    EXPECT_GT(gaps, 5);
    EXPECT_EQ(Buffer(nothing).CountVisible(0, 0, 60, 30), 0);

    // Resized, it keeps drawing at the size it was created with.
    ASSERT_TRUE(filled.SetBounds(std::nullopt, std::nullopt, 100, 30));
    pixels = Buffer(filled);
    // The buffer follows the new 100 x 30 size, but the fill still ends at (59, 19), so (80, 25)
    // stays empty.
    EXPECT_EQ(pixels.width, 100);
    EXPECT_EQ(At(pixels, 59, 19), kFill);
    EXPECT_EQ(pixels.Alpha(80, 25), 0);
}
