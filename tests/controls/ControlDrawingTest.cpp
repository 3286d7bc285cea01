// The controls' drawing primitives, drawn into a back buffer and probed.
#include "controls/ControlDrawing.h"

#include <gtest/gtest.h>

#include <array>

#include "ControlsTestEnv.h"
#include "framework/BackBuffer.h"
#include "framework/Drawing.h"
#include "framework/WideChars.h"
#include "platform/testing/PixelReadback.h"

using orvo::testing::Pixels;

namespace {

// Fixture for the drawing tests: the toolkit is started once for the suite, and each test draws
// into its own back buffer, probing it with Read and Red.
class ControlDrawingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    // Each test gets a new 100 by 40 buffer, so no drawing carries over from an earlier test;
    // every probe stays within x 0..99 and y 0..39.
    void SetUp() override { buffer = CreateBackBuffer(100, 40); }

    // Copies the buffer's current pixels through its device context, so a test must read again
    // after each drawing it wants to check.
    Pixels Read() const {
        Pixels pixels;
        orvo::testing::ReadDcPixels(buffer.dc, &pixels);
        return pixels;
    }
    // The red channel of a straight pixel.
    int Red(const Pixels& pixels, int x, int y) const {
        // Red is bits 16 to 23 of the straight ARGB value; for example, 0xFF804020 gives 0x80,
        // which is 128.
        return static_cast<int>((orvo::test::Straight(pixels.At(x, y)) >> 16) & 0xFF);
    }

    // Drawing calls use its graphics and Read uses its dc.
    BackBuffer buffer;
};

}  // namespace

TEST_F(ControlDrawingTest, AnOutlineOfTheWholeBufferUsesWidthAndHeightLessOne) {
    // The right and bottom edges are given as 99 and 39, so the outline's last column and row land
    // on the buffer's last pixels rather than one past them.
    ASSERT_TRUE(DrawRectOutline(buffer.graphics, 0xFFFF0000, 0, 0, 99, 39));
    const Pixels pixels = Read();
    // Each probe is the middle of one edge: left, right, top and bottom.
    for (const auto& [x, y] : {std::pair{0, 20}, {99, 20}, {50, 0}, {50, 39}}) {
        EXPECT_EQ(pixels.Alpha(x, y), 255) << x << "," << y;
    }
    // The interior stays transparent: this is an outline, not a fill.
    EXPECT_EQ(pixels.Alpha(50, 20), 0);
    EXPECT_EQ(pixels.Alpha(98, 20), 0) << "one pixel wide";
}

TEST_F(ControlDrawingTest, RadiusZeroOrLessIsAPlainRectangle) {
    // A negative radius is handled like zero, so the corner pixel (0,0) of the fill and (50,0) of
    // the outline are both drawn.
    for (const std::int32_t radius : {0, -3}) {
        // Clearing to 0 between cases keeps the first radius's pixels from satisfying the second
        // case's probes.
        GdipGraphicsClear(buffer.graphics, 0);
        ASSERT_TRUE(FillRoundRect(buffer.graphics, 0xFF00FF00, 0, 0, 40, 40, radius));
        ASSERT_TRUE(DrawRoundRectOutline(buffer.graphics, 0xFFFF0000, 50, 0, 40, 39, radius));
        const Pixels pixels = Read();
        EXPECT_EQ(pixels.Alpha(0, 0), 255);
        EXPECT_EQ(pixels.Alpha(50, 0), 255);
    }
    GdipGraphicsClear(buffer.graphics, 0);
    // With radius 10, the corner pixels fall outside the arc while the centre is still filled.
    ASSERT_TRUE(FillRoundRect(buffer.graphics, 0xFF00FF00, 0, 0, 40, 40, 10));
    ASSERT_TRUE(DrawRoundRectOutline(buffer.graphics, 0xFFFF0000, 50, 0, 40, 39, 10));
    const Pixels pixels = Read();
    EXPECT_EQ(pixels.Alpha(0, 0), 0) << "rounded corner";
    EXPECT_EQ(pixels.Alpha(20, 20), 255);
    EXPECT_EQ(pixels.Alpha(50, 0), 0);
    // The outline's left edge at x 50 is drawn halfway down, even though its rounded corner is
    // not.
    EXPECT_GT(pixels.Alpha(50, 20), 0);
}

TEST_F(ControlDrawingTest, GradientBlendAppliesWithExactlyThreePositions) {
    // Black to white across 0..100: plain, 20% of the way is 20% white; with the blend {0, .5, 1} at
    // positions {0, .2, 1} it is already half white.
    const RectRecord gradient{0, 0, 100, 40};
    const std::array<float, 3> three{0.0f, 0.2f, 1.0f};
    // With two or four positions the blend is not applied, so the plain value 0.2 * 255 = 51 is
    // expected; with three it is 128.
    const std::array<float, 2> two{0.0f, 1.0f};
    const std::array<float, 4> four{0.0f, 0.2f, 0.5f, 1.0f};
    struct Case {
        std::span<const float> positions;
        int red_at_20;
    };
    for (const Case& c : {Case{three, 128}, Case{two, 51}, Case{four, 51}}) {
        ASSERT_TRUE(FillGradientRect(buffer.graphics, gradient, 0xFF000000, 0xFFFFFFFF, 0, 0, 0, 100, 40, std::nullopt,
                                     c.positions));
        // The tolerance of 6 absorbs the gradient's rounding.
        EXPECT_NEAR(Red(Read(), 20, 20), c.red_at_20, 6) << c.positions.size() << " positions";
    }
    // The brush rectangle is independent of the filled area: filling only the right half keeps the
    // colours of the whole gradient there.
    GdipGraphicsClear(buffer.graphics, 0);
    // Only x 50..99 is filled, but the brush still spans 0..100, so x 75 is 75% along the
    // gradient: 0.75 * 255 = 191.
    FillGradientRect(buffer.graphics, gradient, 0xFF000000, 0xFFFFFFFF, 0, 50, 0, 50, 40, std::nullopt, {});
    EXPECT_NEAR(Red(Read(), 75, 20), 191, 6);
    // The left half was not filled and stays transparent.
    EXPECT_EQ(Read().Alpha(25, 20), 0);
}

TEST_F(ControlDrawingTest, StyledLineIsOpaqueBlackByDefaultAndDashedOnRequest) {
    // A nullopt colour gives opaque black; the .5 y centres the line on row 5, which is then
    // probed for an exact colour.
    DrawStyledLine(buffer.graphics, std::nullopt, 0, 5.5f, 100, 5.5f);
    // Red, 2 wide, dashed.
    DrawStyledLine(buffer.graphics, 0xFFFF0000, 0, 20.5f, 100, 20.5f, 2.0f, true);
    const Pixels pixels = Read();
    EXPECT_EQ(orvo::test::Straight(pixels.At(50, 5)), 0xFF000000u);
    int gaps = 0;
    // Counts transparent pixels along row 20; a dashed line must leave some gaps but not be mostly
    // gap, hence the bounds of 10 and 90 out of 100.
    for (int x = 0; x < 100; ++x) gaps += pixels.Alpha(x, 20) == 0 ? 1 : 0;
    EXPECT_GT(gaps, 10);
    EXPECT_LT(gaps, 90);
}

TEST_F(ControlDrawingTest, TextInColourLeavesTheFontSetAsItWas) {
    TextStyle style = MakeTextStyle(kTextAlignNear | kTextLineNear, std::nullopt, 20, 0xFFFFFFFF);
    FontSet set = CreateFontSet(style);
    // The set's own brush pointer is kept so the test can show that drawing in another colour does
    // not replace it.
    GpSolidFill* own = set.textBrush;
    const WideText text = orvo::text::WideTextFromUtf8("WW");
    DrawTextInColour(buffer.graphics, set, text, RectF{0, 0, 100, 40}, 0xFFFF0000);
    EXPECT_EQ(set.textBrush, own);
    const Pixels pixels = Read();
    int red = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Only exact red pixels are counted; antialiased edges do not match, which is why the
            // threshold is a small count.
            if (orvo::test::Straight(pixels.At(x, y)) == 0xFFFF0000u) ++red;
        }
    }
    EXPECT_GT(red, 10);
    // Without a rectangle the text is laid out from the origin.
    GdipGraphicsClear(buffer.graphics, 0);
    DrawTextInColour(buffer.graphics, set, text, std::nullopt, 0xFF00FF00);
    EXPECT_GT(Read().CountVisible(0, 0, 40, 30), 10);
    GdipGraphicsClear(buffer.graphics, 0);
    DrawTextInColour(buffer.graphics, set, text, RectF{50, 0, 50, 40}, true, 0xFF00FF00);
    // With the rectangle starting at x 50, nothing is drawn to its left.
    EXPECT_EQ(Read().CountVisible(0, 0, 50, 40), 0);
    EXPECT_GT(Read().CountVisible(50, 0, 100, 40), 10);
    EXPECT_EQ(set.textBrush, own);
    FreeFontSet(set);
}

TEST(ControlDrawingHelpersTest, PointInRectFIsStrict) {
    // The strict test means only points with 10 < x < 30 and 10 < y < 30 are inside: (10,15) and
    // (30,15) are out, while (11,11) and (29,29) are in.
    const RectF rect = MakeRectF(10, 10, 20, 20);
    struct Case {
        PointRecord point;
        bool inside;
    };
    for (const Case& c : {Case{{11, 11}, true}, Case{{10, 15}, false}, Case{{30, 15}, false}, Case{{15, 10}, false},
                          Case{{15, 30}, false}, Case{{29, 29}, true}, Case{{5, 15}, false}}) {
        EXPECT_EQ(PtInRectF(rect, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(MinInt(3, 4), 3);
    EXPECT_EQ(MaxInt(3, 4), 4);
    EXPECT_EQ(MinInt(-2, -2), -2);
    // A null image reports zero for both width and height.
    EXPECT_EQ(ImageWidth(nullptr), 0);
    EXPECT_EQ(ImageHeight(nullptr), 0);
}

TEST_F(ControlDrawingTest, ReplaceFontSetMakesTheSetFromTheNewStyle) {
    TextStyle first = MakeTextStyle(64, std::nullopt, 12);
    FontSet set = CreateFontSet(first);
    TextStyle second = MakeTextStyle(33, std::nullopt, 18, 0xFF112233);
    ReplaceFontSet(set, second);
    EXPECT_EQ(set.style.size, 18);
    EXPECT_EQ(set.style.flags, 33);
    EXPECT_EQ(set.style.textColour, 0xFF112233u);
    // ReplaceFontSet writes the style it uses back into its argument, which is why unset is not
    // const.
    TextStyle unset;  // size 0: the default style, in the variable too
    ReplaceFontSet(set, unset);
    EXPECT_EQ(unset.size, 12);
    // The flags of the set's style are changed as well, not just the variable passed in.
    EXPECT_EQ(set.style.flags, 592);
    FreeFontSet(set);
}
