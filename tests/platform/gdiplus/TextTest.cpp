/*
 * Tests of the GDI+ text layer: family lookup by name, string measuring, drawing, character ranges
 * and vertical layout. The GdiplusText fixture's SetUp opens a family, a 16-unit regular font, a
 * screen graphics and a white brush, and TearDown deletes them in reverse order. Measure wraps
 * GdipMeasureString with a zero layout rectangle by default. The drawing tests compare the pixels
 * drawn into a BackBuffer with the box measured for the same text, font and rectangle.
 */
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/testing/GdiplusInspect.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;

class GdiplusText : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GdipCreateFontFamilyFromName(u"微软雅黑", nullptr, &m_family), Ok);
        ASSERT_EQ(GdipCreateFont(m_family, 16, FontStyleRegular, UnitWorld, &m_font), Ok);
        // A null HWND gives the screen graphics that all the fixture's measuring uses.
        ASSERT_EQ(GdipCreateFromHWND(nullptr, &m_screen), Ok);
        ASSERT_EQ(GdipCreateSolidFill(0xFFFFFFFFu, &m_white), Ok);
    }
    void TearDown() override {
        GdipDeleteBrush(m_white);
        GdipDeleteGraphics(m_screen);
        GdipDeleteFont(m_font);
        GdipDeleteFontFamily(m_family);
    }

    // The call passes length -1, so text is read up to its terminator. The zero-size default
    // layout sets no wrapping bound, and lines is optional.
    GpRectF Measure(const char16_t* text, GpStringFormat* format = nullptr, GpRectF layout = {0, 0, 0, 0},
                    INT* lines = nullptr) {
        GpRectF box{};
        EXPECT_EQ(GdipMeasureString(m_screen, text, -1, m_font, &layout, format, &box, nullptr, lines), Ok);
        return box;
    }

    GpFontFamily* m_family = nullptr;
    GpFont* m_font = nullptr;
    GpGraphics* m_screen = nullptr;
    GpSolidFill* m_white = nullptr;
};

TEST(GdiplusFonts, WindowsFamilyNamesFindInstalledFamilies) {
    // Each name must come back exactly as it was given, in either script.
    for (const char16_t* name : {u"微软雅黑", u"宋体", u"Microsoft YaHei", u"SimSun", u"Tahoma", u"Arial"}) {
        GpFontFamily* family = nullptr;
        EXPECT_EQ(GdipCreateFontFamilyFromName(name, nullptr, &family), Ok) << orvo::cp::WideToUtf8(name);
        std::u16string got;
        EXPECT_TRUE(orvo::testing::ReadFamilyName(family, &got));
        EXPECT_EQ(got, std::u16string(name));
        EXPECT_EQ(GdipDeleteFontFamily(family), Ok);
    }
    // The pointer is preset to 1 so that the failure is seen to write null into it.
    GpFontFamily* missing = reinterpret_cast<GpFontFamily*>(1);
    EXPECT_EQ(GdipCreateFontFamilyFromName(u"No Such Family At All", nullptr, &missing), FontFamilyNotFound);
    EXPECT_EQ(missing, nullptr);
    GpFont* font = reinterpret_cast<GpFont*>(1);
    // A null family is refused, and the output is cleared as well.
    EXPECT_EQ(GdipCreateFont(nullptr, 12, 0, UnitWorld, &font), InvalidParameter);
    EXPECT_EQ(font, nullptr);
}

TEST_F(GdiplusText, MeasuringRelationsAndPadding) {
    const GpRectF one = Measure(u"Hello");
    const GpRectF two = Measure(u"Hello, world");
    EXPECT_GT(one.Width, 0);
    EXPECT_GT(one.Height, 0);
    EXPECT_GT(two.Width, one.Width);
    EXPECT_FLOAT_EQ(two.Height, one.Height);

    // The generic typographic format has no padding; the default adds about a third of an em.
    GpStringFormat* typo = nullptr;
    ASSERT_EQ(GdipStringFormatGetGenericTypographic(&typo), Ok);
    const GpRectF tight = Measure(u"Hello", typo);
    // With a font size of 16, the default format is wider than the typographic one by about 16/3 ≈
    // 5.33.
    EXPECT_NEAR(one.Width - tight.Width, 16.0 / 3, 0.5);

    // Trailing spaces count only with MeasureTrailingSpaces.
    EXPECT_FLOAT_EQ(Measure(u"Hello   ", typo).Width, tight.Width);
    // SetStringFormatFlags replaces the format's flags rather than adding to them.
    EXPECT_EQ(GdipSetStringFormatFlags(typo, StringFormatFlagsMeasureTrailingSpaces | StringFormatFlagsNoWrap), Ok);
    EXPECT_GT(Measure(u"Hello   ", typo).Width, tight.Width);

    // A generic typographic format is the caller's own: changing one changes no other.
    GpStringFormat* other = nullptr;
    ASSERT_EQ(GdipStringFormatGetGenericTypographic(&other), Ok);
    INT flags = 0;
    // A second fetch still shows the typographic flags, even though typo was changed, so each call
    // returns a separate object.
    EXPECT_EQ(GdipGetStringFormatFlags(other, &flags), Ok);
    EXPECT_EQ(flags, StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
    EXPECT_EQ(GdipDeleteStringFormat(other), Ok);
    EXPECT_EQ(GdipDeleteStringFormat(typo), Ok);

    // Wrapping in a narrow rectangle gives more lines; explicit line breaks break lines.
    INT lines = 0;
    const GpRectF wrapped = Measure(u"one two three four five six", nullptr, GpRectF{0, 0, 60, 0}, &lines);
    EXPECT_GT(lines, 1);
    EXPECT_LE(wrapped.Width, 60);
    EXPECT_GT(wrapped.Height, one.Height * 1.5);
    // The CR LF pair counts as one break, giving two lines at about twice the one-line height.
    EXPECT_NEAR(Measure(u"a\r\nb").Height, 2 * one.Height, 1);

    // Centred in a 200-wide rectangle, the box sits in the middle.
    GpStringFormat* centred = nullptr;
    GdipCreateStringFormat(0, 0, &centred);
    GdipSetStringFormatAlign(centred, StringAlignmentCenter);
    const GpRectF mid = Measure(u"Hello", centred, GpRectF{10, 0, 200, 0});
    // The layout starts at x 10 and is 200 wide, so its middle is 10 + 100 = 110.
    EXPECT_NEAR(mid.X + mid.Width / 2, 110, 1);
    GdipDeleteStringFormat(centred);

    REAL height = 0;
    EXPECT_EQ(GdipGetFontHeight(m_font, m_screen, &height), Ok);
    // The font height matches the measured one-line height and is larger than the em size of 16.
    EXPECT_NEAR(height, one.Height, 0.5);
    EXPECT_GT(height, 16);

    // Font 0 measures nothing.
    GpRectF box{};
    const GpRectF layout{0, 0, 0, 0};
    // A null font is refused, and box keeps its zero start.
    EXPECT_EQ(GdipMeasureString(m_screen, u"x", 1, nullptr, &layout, nullptr, &box, nullptr, nullptr),
              InvalidParameter);
    EXPECT_EQ(box.Width, 0);
    EXPECT_FLOAT_EQ(Measure(u"").Width, 0);
}

TEST_F(GdiplusText, TextIsDrawnWhereItWasMeasuredAndClippedToTheRectangle) {
    BackBuffer buffer(200, 60);
    GdipSetTextRenderingHint(buffer.graphics, TextRenderingHintAntiAliasGridFit);
    const GpRectF layout{20, 10, 160, 40};
    GpRectF box{};
    ASSERT_EQ(GdipMeasureString(buffer.graphics, u"Orvo 播放器", -1, m_font, &layout, nullptr, &box, nullptr, nullptr),
              Ok);
    ASSERT_EQ(GdipDrawString(buffer.graphics, u"Orvo 播放器", -1, m_font, &layout, nullptr, m_white), Ok);
    const auto px = buffer.Read();
    // Casting truncates the start, and +1 on the end takes in the partly covered last column and
    // row. For example, X 20.4 and Width 100.3 give 20 and 121.
    const int inside =
        px.CountVisible(static_cast<int>(box.X), static_cast<int>(box.Y), static_cast<int>(box.X + box.Width) + 1,
                        static_cast<int>(box.Y + box.Height) + 1);
    EXPECT_GT(inside, 40);
    // Equal counts mean that every visible pixel in the buffer lies inside the measured box.
    EXPECT_EQ(px.CountVisible(0, 0, 200, 60), inside);
    buffer.Look("gdiplus_text");

    // A rectangle too small for the text clips it.
    BackBuffer small(100, 40);
    const GpRectF tiny{10, 10, 20, 8};
    ASSERT_EQ(GdipDrawString(small.graphics, u"Clipped text", -1, m_font, &tiny, nullptr, m_white), Ok);
    const auto s = small.Read();
    EXPECT_GT(s.CountVisible(10, 10, 30, 18), 0);
    // All drawn pixels lie inside the 20×8 rectangle at (10,10), though the text needs more room.
    EXPECT_EQ(s.CountVisible(0, 0, 100, 40), s.CountVisible(10, 10, 30, 18));
    // Font 0 draws nothing.
    EXPECT_EQ(GdipDrawString(small.graphics, u"x", 1, nullptr, &tiny, nullptr, m_white), InvalidParameter);
}

TEST_F(GdiplusText, CjkTextWithTheDefaultFamilyDrawsVisiblePixels) {
    for (const char16_t* name : {u"微软雅黑", u"宋体"}) {
        GpFontFamily* family = nullptr;
        ASSERT_EQ(GdipCreateFontFamilyFromName(name, nullptr, &family), Ok);
        GpFont* font = nullptr;
        ASSERT_EQ(GdipCreateFont(family, 12, FontStyleBold, UnitWorld, &font), Ok);
        BackBuffer buffer(120, 30);
        const GpRectF layout{0, 0, 120, 30};
        ASSERT_EQ(GdipDrawString(buffer.graphics, u"歌曲列表", -1, font, &layout, nullptr, m_white), Ok);
        EXPECT_GT(buffer.Read().CountVisible(0, 0, 120, 30), 30) << orvo::cp::WideToUtf8(name);
        // The snapshot tag is chosen from the first character of the family name.
        buffer.Look(name[0] == u'微' ? "gdiplus_cjk_yahei" : "gdiplus_cjk_simsun");
        GdipDeleteFont(font);
        GdipDeleteFontFamily(family);
    }
}

TEST_F(GdiplusText, CharacterRangesAndVerticalText) {
    GpStringFormat* format = nullptr;
    ASSERT_EQ(GdipStringFormatGetGenericTypographic(&format), Ok);
    GdipSetStringFormatFlags(format, StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces);
    // The range starts at index 2 with length 3, covering "cde".
    const CharacterRange range{2, 3};
    ASSERT_EQ(GdipSetStringFormatMeasurableCharacterRanges(format, 1, &range), Ok);
    GpRegion* region = nullptr;
    GdipCreateRegion(&region);
    // All three measurements use the same layout origin at x 5, so their boxes compare directly.
    const GpRectF layout{5, 0, 0, 0};
    ASSERT_EQ(GdipMeasureCharacterRanges(m_screen, u"abcdefgh", 8, m_font, &layout, format, 1, &region), Ok);
    GpRectF bounds{};
    ASSERT_EQ(GdipGetRegionBounds(region, m_screen, &bounds), Ok);
    GpRectF prefix{}, through{};
    EXPECT_EQ(GdipMeasureString(m_screen, u"ab", 2, m_font, &layout, format, &prefix, nullptr, nullptr), Ok);
    EXPECT_EQ(GdipMeasureString(m_screen, u"abcde", 5, m_font, &layout, format, &through, nullptr, nullptr), Ok);
    // The range starts where "ab" ends and ends where "abcde" ends.
    EXPECT_NEAR(bounds.X, prefix.X + prefix.Width, 0.5);
    EXPECT_NEAR(bounds.X + bounds.Width, through.X + through.Width, 0.5);
    EXPECT_GT(bounds.Height, 0);
    // A range beyond the text is refused.
    const CharacterRange beyond{6, 5};
    GdipSetStringFormatMeasurableCharacterRanges(format, 1, &beyond);
    EXPECT_EQ(GdipMeasureCharacterRanges(m_screen, u"abcdefgh", 8, m_font, &layout, format, 1, &region),
              InvalidParameter);
    GdipDeleteRegion(region);

    // This replaces all earlier flags with the vertical one alone.
    GdipSetStringFormatFlags(format, StringFormatFlagsDirectionVertical);
    GpRectF vertical{};
    const GpRectF origin{0, 0, 0, 0};
    EXPECT_EQ(GdipMeasureString(m_screen, u"歌曲列表", -1, m_font, &origin, format, &vertical, nullptr, nullptr), Ok);
    // Stacked vertically, the four characters make a box taller than it is wide.
    EXPECT_GT(vertical.Height, vertical.Width);
    GdipDeleteStringFormat(format);
}

}  // namespace
