/*
 * Checks the GDI+ drawing helpers against pixels read back from back-buffer DIB sections: buffer
 * lifetime, font sets built from style flags, text measuring and halo drawing, nine-grid
 * stretching, image alpha, edge fading, DC alpha blending and choosing an icon out of ICO bytes.
 * Each test draws into buffers from CreateBackBuffer and inspects them through At, which unpacks
 * one premultiplied BGRA pixel, or through the inspect helpers that read a font or string format
 * back. The suite starts the toolkit once, before the first test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "FrameworkTestEnv.h"
#include "TestImages.h"
#include "framework/BackBuffer.h"
#include "framework/Drawing.h"
#include "framework/FontSet.h"
#include "framework/IconBytes.h"
#include "framework/SkinResources.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "platform/gdi/DcPixels.h"
#include "platform/testing/GdiplusInspect.h"

using orvo::testing::FontFacts;
using orvo::testing::ReadFont;
using orvo::testing::ReadStringFormatAlign;
using orvo::text::WideTextFromUtf8;

namespace {

class DrawingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
};

struct Bgra {
    int b, g, r, a;
};

// A premultiplied pixel of the buffer's DIB section.
Bgra At(const BackBuffer& buffer, int x, int y) {
    orvo::gdi::DcPixels pixels;
    if (!orvo::gdi::GetDcPixels(buffer.dc, &pixels)) return {};
    const std::uint32_t p = pixels.data[y * (pixels.stride / 4) + x];
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF),
            static_cast<int>(p >> 24)};
}

bool Near(int value, int expected, int tolerance = 3) {
    return std::abs(value - expected) <= tolerance;
}

// The returned bitmap belongs to the caller, and these tests dispose it with GdipDisposeImage.
GpBitmap* Bitmap(const orvo::Bytes& png) {
    return BytesToBitmap(png);
}

}  // namespace

TEST_F(DrawingTest, BackBufferIsFreedOnceAndKeepsItsSize) {
    BackBuffer buffer = CreateBackBuffer(10, 5);
    EXPECT_NE(buffer.graphics, nullptr);
    EXPECT_NE(buffer.dc, nullptr);
    EXPECT_NE(buffer.bitmap, nullptr);
    EXPECT_NE(buffer.previousBitmap, nullptr);
    EXPECT_EQ(At(buffer, 9, 4).a, 0) << "transparent black at first";
    // Freeing nulls the handles but keeps width and height, and a second free of the nulled record
    // does nothing.
    FreeBackBuffer(buffer);
    EXPECT_EQ(buffer.graphics, nullptr);
    EXPECT_EQ(buffer.dc, nullptr);
    EXPECT_EQ(buffer.bitmap, nullptr);
    EXPECT_EQ(buffer.width, 10);
    EXPECT_EQ(buffer.height, 5);
    FreeBackBuffer(buffer);

    // A 0 x 0 buffer gets no bitmap; filling it then either succeeds or finds no graphics at all.
    BackBuffer empty = CreateBackBuffer(0, 0);
    EXPECT_EQ(empty.bitmap, nullptr);
    EXPECT_TRUE(FillSolidRect(empty.graphics, 0xFFFFFFFF, 0, 0, 1, 1) || empty.graphics == nullptr);
}

TEST_F(DrawingTest, FontSetAlignmentsAndStylesFollowTheFlags) {
    struct Case {
        std::int32_t flags;
        GpStringAlignment align;
        GpStringAlignment line;
        INT font_style;
    };
    // 64 alone centres both ways, and 32 and 128 choose near and far along the line. 1024 puts
    // lines far, and 2048 alone puts both far. 1, 2, 4 and 8 give bold, italic, strikeout and
    // underline, so 4 and 8 map the other way round from GDI+'s own style bits.
    const Case cases[] = {
        {64, StringAlignmentCenter, StringAlignmentCenter, 0},   // centre alone centres both ways
        {592, StringAlignmentCenter, StringAlignmentCenter, 0},  // the default
        {32 | 1, StringAlignmentNear, StringAlignmentNear, FontStyleBold},
        {128 | 256 | 2, StringAlignmentFar, StringAlignmentNear, FontStyleItalic},
        {32 | 1024 | 4, StringAlignmentNear, StringAlignmentFar, FontStyleStrikeout},
        {2048, StringAlignmentFar, StringAlignmentFar, 0},  // vertical text without a bit: far
        {2048 | 32 | 8, StringAlignmentNear, StringAlignmentNear, FontStyleUnderline},
        {0, StringAlignmentNear, StringAlignmentNear, 0},
    };
    for (const Case& c : cases) {
        TextStyle style = MakeTextStyle(c.flags);
        FontSet set = CreateFontSet(style, true);
        GpStringAlignment align{};
        GpStringAlignment line{};
        ASSERT_TRUE(ReadStringFormatAlign(set.stringFormat, &align, &line));
        EXPECT_EQ(align, c.align) << c.flags;
        EXPECT_EQ(line, c.line) << c.flags;
        INT format_flags = 0;
        GdipGetStringFormatFlags(set.stringFormat, &format_flags);
        // With the second argument true, the format gets no-font-fallback (1024),
        // measure-trailing-spaces (2048) and no-wrap (4096), plus vertical direction (2) when flag
        // 2048 is set.
        EXPECT_EQ(format_flags, ((c.flags & 2048) ? 2 : 0) | 2048 | 1024 | 4096) << c.flags;
        ASSERT_NE(set.font, nullptr);
        FontFacts font;
        ASSERT_TRUE(ReadFont(set.font, &font));
        EXPECT_EQ(font.style, c.font_style) << c.flags;
        EXPECT_EQ(font.size, 12.0f);
        EXPECT_EQ(font.unit, UnitWorld);
        EXPECT_EQ(set.hasSecondBrush, 0);
    }
}

// A style of size zero counts as unset. CreateFontSet writes the default style back into the
// caller's variable as well as into the set.
TEST_F(DrawingTest, SizeZeroStyleIsReplacedByTheDefault) {
    TextStyle style;
    style.flags = 32;
    style.textColour = 0xFF123456;
    FontSet set = CreateFontSet(style);
    EXPECT_EQ(style.flags, 592) << "the caller's variable is replaced";
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(set.style.flags, 592);
    EXPECT_EQ(orvo::text::WideChars(set.style.fontFamily), u"微软雅黑");
    INT format_flags = -1;
    GdipGetStringFormatFlags(set.stringFormat, &format_flags);
    // Without the second argument, the format carries no flags.
    EXPECT_EQ(format_flags, 0);

    // Freeing empties every handle and the stored style, so the second free below finds nothing
    // left to release.
    FreeFontSet(set);
    EXPECT_EQ(set.font, nullptr);
    EXPECT_EQ(set.stringFormat, nullptr);
    EXPECT_EQ(set.textBrush, nullptr);
    EXPECT_TRUE(set.style.fontFamily.IsEmpty());
    EXPECT_EQ(set.style.size, 0);
    FreeFontSet(set);
}

// The third argument gives each set its own typographic format, so flags set on one never reach
// the other, and freeing one leaves the other's format usable.
TEST_F(DrawingTest, TypographicSetsKeepTheirOwnFormat) {
    TextStyle near_style = MakeTextStyle(32 | 256);
    TextStyle far_style = MakeTextStyle(128 | 1024);
    FontSet first = CreateFontSet(near_style, false, true);
    FontSet second = CreateFontSet(far_style, true, true);
    ASSERT_NE(first.stringFormat, second.stringFormat);
    GpStringAlignment align{};
    GpStringAlignment line{};
    ASSERT_TRUE(ReadStringFormatAlign(first.stringFormat, &align, &line));
    EXPECT_EQ(align, StringAlignmentNear);
    INT flags = -1;
    GdipGetStringFormatFlags(first.stringFormat, &flags);
    EXPECT_EQ(flags, 0) << "the second set's no-wrap did not reach the first";
    FreeFontSet(second);
    ASSERT_TRUE(ReadStringFormatAlign(first.stringFormat, &align, &line));
    EXPECT_EQ(align, StringAlignmentNear) << "freeing one set leaves the other's format alive";

    // Typographic layout has no padding, so it measures narrower than the plain format.
    TextStyle plain_style = MakeTextStyle(32 | 256);
    FontSet plain = CreateFontSet(plain_style);
    const WideText text = WideTextFromUtf8("Typography");
    EXPECT_LT(MeasureSkinText(text, first).x, MeasureSkinText(text, plain).x);
}

// An unknown family leaves the font null; measuring then returns (0, 0) and drawing leaves every
// pixel transparent.
TEST_F(DrawingTest, MissingFamilyDrawsAndMeasuresNothing) {
    TextStyle style = MakeTextStyle(32, WideTextFromUtf8("No Such Family 1234"));
    FontSet set = CreateFontSet(style);
    EXPECT_EQ(set.font, nullptr);
    EXPECT_EQ(MeasureSkinText(WideTextFromUtf8("abc"), set), (PointRecord{0, 0}));
    BackBuffer buffer = CreateBackBuffer(50, 20);
    DrawSkinText(buffer.graphics, set, WideTextFromUtf8("abc"), RectF{0, 0, 50, 20}, false);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(At(buffer, x, 10).a, 0);
}

TEST_F(DrawingTest, MeasureTruncatesAndGrowsWithTheText) {
    TextStyle style = MakeTextStyle(32 | 256, std::nullopt, 16);
    FontSet set = CreateFontSet(style, true);
    const PointRecord one = MeasureSkinText(WideTextFromUtf8("M"), set);
    const PointRecord many = MeasureSkinText(WideTextFromUtf8("MMMMMMMMMM"), set);
    EXPECT_GT(one.x, 0);
    EXPECT_GT(one.y, 10);
    // Ten letters measure wider than five times one letter, at the same height.
    EXPECT_GT(many.x, one.x * 5);
    EXPECT_EQ(many.y, one.y);
    EXPECT_GT(MeasureSkinText(WideTextFromUtf8("中文"), set).x, 0) << "CJK text through the default family";
}

TEST_F(DrawingTest, GlowTextDrawsWhereItWasMeasured) {
    // Flag 4096 asks for a halo, so the set gets a second brush in the last colour, red here,
    // drawn around white text.
    TextStyle style = MakeTextStyle(32 | 256 | 4096, std::nullopt, 20, 0xFFFFFFFF, 0xFFFF0000);
    FontSet set = CreateFontSet(style, true);
    ASSERT_EQ(set.hasSecondBrush, 1);
    ASSERT_NE(set.secondBrush, nullptr);
    const WideText text = WideTextFromUtf8("Glow text");
    const PointRecord size = MeasureSkinText(text, set);
    ASSERT_GT(size.x, 20);

    BackBuffer buffer = CreateBackBuffer(300, 80);
    DrawSkinText(buffer.graphics, set, text, RectF{10, 10, 280, 60}, false);
    int drawn = 0;
    int red_halo = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 300; ++x) {
            const Bgra p = At(buffer, x, y);
            if (p.a == 0) continue;
            ++drawn;
            // Pixels with red well above blue belong to the red halo rather than the white text.
            if (p.r > p.b + 40) ++red_halo;
            // Text and halo lie in the measured box at the rectangle's origin (a pixel of rounding).
            EXPECT_TRUE(x >= 9 && x <= 10 + size.x + 1 && y >= 9 && y <= 10 + size.y + 1) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 50);
    EXPECT_GT(red_halo, 10) << "the halo shows in the second colour";

    // A box too small for a halo still draws the text.
    BackBuffer small = CreateBackBuffer(40, 40);
    // This only checks that the call returns; the 2-pixel box leaves no room for a halo.
    DrawSkinText(small.graphics, set, WideTextFromUtf8("x"), RectF{0, 0, 2, 40}, true);
    SUCCEED();
}

// A set keeps the halos it made; each text in each box must still draw exactly what a new set draws,
// whichever texts came before, and after more texts than the set keeps.
TEST_F(DrawingTest, KeptHalosDrawWhatANewSetDraws) {
    TextStyle style = MakeTextStyle(4096, std::nullopt, 16, 0xFFFFFFFF, 0xFFFF0000);
    // This one set is reused for every case, while a fresh set draws each case once, so any
    // difference comes from something the kept set reused.
    FontSet kept = CreateFontSet(style);
    struct Case {
        const char* text;
        RectF rect;
        bool exact;
    };
    // Repeats of "first" in the same box hit a kept halo, while other sizes and exact=false must
    // not reuse it. Nine different texts pass the eight the test allows, and "first" and "second"
    // come back afterwards.
    const std::vector<Case> cases = {
        {"first", {4, 4, 120, 24}, true},  {"first", {4, 4, 120, 24}, true},   // drawn again: kept
        {"first", {4, 4, 90, 24}, true},   {"first", {4, 4, 120, 24}, false},  // other boxes
        {"second", {4, 4, 120, 24}, true}, {"a", {0, 0, 30, 20}, true},       {"b", {0, 0, 30, 20}, true},
        {"c", {0, 0, 30, 20}, true},       {"d", {0, 0, 30, 20}, true},       {"e", {0, 0, 30, 20}, true},
        {"f", {0, 0, 30, 20}, true},       {"g", {0, 0, 30, 20}, true},       {"first", {4, 4, 120, 24}, true},
        {"second", {4, 4, 120, 24}, true},
    };
    const auto pixels = [](const BackBuffer& buffer) {
        orvo::gdi::DcPixels p;
        EXPECT_TRUE(orvo::gdi::GetDcPixels(buffer.dc, &p));
        // Copies every row (stride in bytes divided by 4), so two buffers compare pixel for pixel.
        return std::vector<std::uint32_t>(p.data, p.data + p.height * (p.stride / 4));
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        BackBuffer with_kept = CreateBackBuffer(130, 32);
        DrawSkinText(with_kept.graphics, kept, WideTextFromUtf8(c.text), c.rect, c.exact);
        TextStyle fresh_style = MakeTextStyle(4096, std::nullopt, 16, 0xFFFFFFFF, 0xFFFF0000);
        FontSet fresh = CreateFontSet(fresh_style);
        BackBuffer with_fresh = CreateBackBuffer(130, 32);
        DrawSkinText(with_fresh.graphics, fresh, WideTextFromUtf8(c.text), c.rect, c.exact);
        EXPECT_EQ(pixels(with_kept), pixels(with_fresh)) << "case " << i << ": " << c.text;
    }
    EXPECT_LE(kept.halos.size(), 8u) << "a set keeps a few halos, not every text it ever drew";
    FreeFontSet(kept);
    EXPECT_TRUE(kept.halos.empty());
}

TEST_F(DrawingTest, NineGridKeepsCornersAndStretchesTheRest) {
    // A 30 x 30 picture of nine 10 x 10 zones, each its own colour.
    const auto zone_colour = [](int zx, int zy) { return 0xFF000000u | (zx * 100u << 16) | (zy * 100u << 8) | 50u; };
    GpBitmap* picture = Bitmap(orvo::test::MakePng(30, 30, [&](int x, int y) { return zone_colour(x / 10, y / 10); }));
    ASSERT_NE(picture, nullptr);
    BackBuffer buffer = CreateBackBuffer(120, 80);
    // Nearest-neighbour sampling keeps stretched zones unblended, so the probes can match exact
    // colours within 3.
    GdipSetInterpolationMode(buffer.graphics, InterpolationModeNearestNeighbor);
    // Margins of 10 keep the 10 x 10 corners, and the middle column spans 10 to 110 and the middle
    // row 10 to 70.
    DrawNineGrid(buffer.graphics, picture, 0, 0, 120, 80, RectRecord{10, 10, 10, 10});

    struct Probe {
        int x, y, zx, zy;
    };
    for (const Probe& p :
         {Probe{5, 5, 0, 0}, Probe{60, 5, 1, 0}, Probe{114, 5, 2, 0}, Probe{5, 40, 0, 1}, Probe{60, 40, 1, 1},
          Probe{114, 40, 2, 1}, Probe{5, 75, 0, 2}, Probe{60, 75, 1, 2}, Probe{114, 75, 2, 2}}) {
        const Bgra got = At(buffer, p.x, p.y);
        const std::uint32_t want = zone_colour(p.zx, p.zy);
        EXPECT_TRUE(Near(got.r, static_cast<int>((want >> 16) & 0xFF)) &&
                    Near(got.g, static_cast<int>((want >> 8) & 0xFF)))
            << p.x << "," << p.y << " r " << got.r << " g " << got.g;
    }

    // All margins 0: the whole picture stretched; half opacity halves alpha.
    BackBuffer whole = CreateBackBuffer(60, 60);
    GdipSetInterpolationMode(whole.graphics, InterpolationModeNearestNeighbor);
    // Zero margins draw the whole picture stretched, and opacity 50 gives alpha near 128, half of
    // 255.
    DrawNineGrid(whole.graphics, picture, 0, 0, 60, 60, RectRecord{}, 50);
    EXPECT_TRUE(Near(At(whole, 10, 10).a, 128, 4));
    // 30 source pixels cover 60, so x 50 maps to source 25, zone 2, red 200, premultiplied at half
    // alpha to 100.
    EXPECT_TRUE(Near(At(whole, 50, 50).r, 100, 4)) << "zone (2, 2) at half alpha, premultiplied";
    GdipDisposeImage(picture);
}

TEST_F(DrawingTest, ImageTransparencyIsAPercentage) {
    GpBitmap* picture = Bitmap(orvo::test::SolidPng(10, 10, 0xFFFF0000));
    struct Case {
        int transparency;
        int alpha;
    };
    // 0 and negative values stay opaque, 25 gives 255 x 0.75 ≈ 191, and 100 draws nothing. The
    // picture covers (5, 5) to (15, 15), so (10, 10) is inside and (2, 2) outside.
    for (const Case c : {Case{0, 255}, Case{-5, 255}, Case{25, 191}, Case{100, 0}}) {
        BackBuffer buffer = CreateBackBuffer(20, 20);
        EXPECT_TRUE(DrawImageAlpha(picture, buffer.graphics, 5, 5, std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                   std::nullopt, c.transparency));
        EXPECT_TRUE(Near(At(buffer, 10, 10).a, c.alpha, 2)) << c.transparency << ": " << At(buffer, 10, 10).a;
        EXPECT_EQ(At(buffer, 2, 2).a, 0);
    }
    // Source part stretched: the left 5 pixels over 20.
    BackBuffer buffer = CreateBackBuffer(20, 20);
    // The 20.9 x 20 destination truncates to 20 x 20 and the 5 x 10 source part stretches over it,
    // reaching the last column.
    EXPECT_TRUE(DrawImageAlpha(picture, buffer.graphics, 0, 0, 20.9f, 20.0f, 0, 0, 5.0f, 10.0f));
    EXPECT_EQ(At(buffer, 19, 10).a, 255) << "sizes truncated to 20";
    // A null image reports failure.
    EXPECT_FALSE(DrawImageAlpha(nullptr, buffer.graphics));
    GdipDisposeImage(picture);
}

TEST_F(DrawingTest, FadeImageEdgesFadesTheRightAndBottomStrips) {
    // Built from no bytes with a 200 x 100 size.
    GpBitmap* picture = BytesToBitmap({}, 200, 100);
    BackBuffer buffer = CreateBackBuffer(200, 100);
    // Across the last 50 columns, alpha rises from near 0 at 151 through about 128 at 175 to near
    // 255 at 199, in the blue fade colour; the bottom 50 rows rise the same way.
    FadeImageEdges(picture, buffer.graphics, 0xFF0000FF);
    EXPECT_EQ(At(buffer, 100, 25).a, 0) << "the inside is untouched";
    EXPECT_LT(At(buffer, 151, 25).a, 30);
    EXPECT_TRUE(Near(At(buffer, 175, 25).a, 128, 30));
    EXPECT_GT(At(buffer, 199, 25).a, 225);
    EXPECT_GT(At(buffer, 199, 25).b, 225);
    EXPECT_LT(At(buffer, 25, 51).a, 30);
    EXPECT_GT(At(buffer, 25, 99).a, 225);
    GdipDisposeImage(picture);
}

TEST_F(DrawingTest, AlphaBlendDcFormats) {
    BackBuffer source = CreateBackBuffer(10, 10);
    // Half-alpha red, premultiplied, so red and alpha both sit near 128.
    FillSolidRect(source.graphics, 0x80FF0000, std::nullopt, std::nullopt, 10, 10);
    for (std::uint8_t format : {std::uint8_t{0}, std::uint8_t{AC_SRC_ALPHA}}) {
        BackBuffer target = CreateBackBuffer(10, 10);
        FillSolidRect(target.graphics, 0xFF0000FF, 0, 0, 10, 10);
        // With format 0, constant alpha 255 copies the source as it is. With AC_SRC_ALPHA the
        // result is source + (1 - 128/255) x target, so blue becomes 255 x 127/255 = 127 and alpha
        // 128 + 127 = 255.
        AlphaBlendDc(target.dc, 0, 0, 10, 10, source.dc, 0, 0, 10, 10, 255, format);
        const Bgra p = At(target, 5, 5);
        if (format == 0) {
            // Constant alpha only: the source replaces the target, its own alpha included.
            EXPECT_TRUE(Near(p.a, 128)) << p.a;
            EXPECT_TRUE(Near(p.r, 128)) << p.r;
            EXPECT_EQ(p.b, 0);
        } else {
            EXPECT_EQ(p.a, 255);
            EXPECT_TRUE(Near(p.r, 128)) << p.r;
            EXPECT_TRUE(Near(p.b, 127)) << p.b;
        }
    }
}

TEST_F(DrawingTest, IconFromIcoBytesChoosesTheFirst16PixelEntryAndBoundsTheRest) {
    const orvo::Bytes red32 = orvo::test::SolidPng(32, 32, 0xFFFF0000);
    const orvo::Bytes green16 = orvo::test::SolidPng(16, 16, 0xFF00FF00);
    const orvo::Bytes blue16 = orvo::test::SolidPng(16, 16, 0xFF0000FF);
    // Takes the first pixel of the icon's colour data, or 0 when it cannot be read.
    const auto colour_of = [](HICON icon) -> std::uint32_t {
        orvo::gdi::IconPixels pixels;
        if (!orvo::gdi::GetIconPixels(icon, &pixels) || pixels.pixels.empty()) return 0;
        return pixels.pixels[0];
    };

    // Green is the first 16-pixel entry, chosen over the earlier 32-pixel red and the later blue.
    HICON icon = IconFromIcoBytes(orvo::test::MakeIco({{32, red32}, {16, green16}, {16, blue16}}));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(colour_of(icon), 0xFF00FF00u);
    DestroyIcon(icon);

    // Neither entry declares 16 pixels, so the first one is used.
    icon = IconFromIcoBytes(orvo::test::MakeIco({{32, red32}, {48, blue16}}));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(colour_of(icon), 0xFFFF0000u) << "no 16-pixel entry: the first";
    DestroyIcon(icon);

    EXPECT_EQ(IconFromIcoBytes({}), nullptr);
    orvo::Bytes no_entries = orvo::test::MakeIco({});
    EXPECT_EQ(IconFromIcoBytes(no_entries), nullptr);

    orvo::Bytes truncated = orvo::test::MakeIco({{16, green16}});
    truncated.resize(truncated.size() - 10);
    EXPECT_EQ(IconFromIcoBytes(truncated), nullptr) << "image data past the end";

    orvo::Bytes far_offset = orvo::test::MakeIco({{16, green16}});
    // In the ICO layout, the six-byte header is followed by 16-byte entries whose image offset is
    // the little-endian 32-bit field at entry byte 12; these writes push the first entry's offset
    // far past the end of the file.
    far_offset[6 + 12] = 0xFF;
    far_offset[6 + 15] = 0x7F;
    EXPECT_EQ(IconFromIcoBytes(far_offset), nullptr);

    orvo::Bytes big_count = orvo::test::MakeIco({{16, green16}});
    // Bytes 4 and 5 are the header's entry count, set to 65535 while only one entry is present.
    big_count[4] = 0xFF;
    big_count[5] = 0xFF;
    icon = IconFromIcoBytes(big_count);
    EXPECT_EQ(colour_of(icon), 0xFF00FF00u) << "the count is capped by the entries that fit";
    DestroyIcon(icon);
}
