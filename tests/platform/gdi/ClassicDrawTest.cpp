/*
 * Draws shapes, lines, pixels, fills, regions and text with the classic GDI calls into a Canvas, a
 * memory DC over a 32-bpp DIB section, then reads the DIB's words back through at() to see which
 * pixels changed and to what. Drawn pixels carry their color with alpha 0, so filling with opaque
 * black first tells untouched pixels from drawn ones. State setters are checked to return the DC's
 * previous value, and bad coordinates or a null DC to fail.
 */
#include <gtest/gtest.h>

#include "platform/testing/PixelReadback.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using orvo::gdi::test::Canvas;

TEST(ClassicDraw, ShapesUseThePenAndBrushAndLeaveAlphaZero) {
    Canvas c(20, 20);
    c.Fill(0xFF000000u);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ pen = GetStockObject(WHITE_PEN);
    HGDIOBJ old_brush = SelectObject(c.dc, brush);
    HGDIOBJ old_pen = SelectObject(c.dc, pen);
    EXPECT_EQ(old_brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
    EXPECT_TRUE(Rectangle(c.dc, 2, 2, 12, 10));
    EXPECT_EQ(c.at(2, 2), 0x00FFFFFFu);   // border: the pen's white, alpha 0
    EXPECT_EQ(c.at(11, 9), 0x00FFFFFFu);  // right and bottom edges are at right - 1, bottom - 1
    // Column 12 is the rectangle's right coordinate itself, so it keeps the background.
    EXPECT_EQ(c.at(12, 9), 0xFF000000u);
    EXPECT_EQ(c.at(6, 6), 0x000000FFu);  // interior: the brush
    EXPECT_TRUE(Ellipse(c.dc, 0, 12, 8, 20));
    EXPECT_EQ(c.at(4, 16), 0x000000FFu);
    EXPECT_EQ(c.at(0, 12), 0xFF000000u);  // outside the ellipse's corner

    EXPECT_TRUE(MoveToEx(c.dc, 14, 0, nullptr));
    EXPECT_TRUE(LineTo(c.dc, 14, 5));
    EXPECT_EQ(c.at(14, 2), 0x00FFFFFFu);
    POINT pos{};
    // Passing pos returns the current position, which LineTo left at its end point (14, 5).
    MoveToEx(c.dc, 0, 0, &pos);
    EXPECT_EQ(pos.y, 5);

    SelectObject(c.dc, old_brush);
    SelectObject(c.dc, old_pen);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(ClassicDraw, PixelsRectanglesAndRegions) {
    Canvas c(10, 10);
    EXPECT_EQ(SetPixel(c.dc, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    // RGB puts red in the low byte while the DIB word keeps it in bits 16 to 23, so COLORREF
    // 0x00030201 is stored as 0x00010203.
    EXPECT_EQ(c.at(3, 4), 0x00010203u);
    EXPECT_EQ(GetPixel(c.dc, 3, 4), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 10, 4), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, -1, 0, 0), CLR_INVALID);

    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT r{1, 1, 4, 4};
    EXPECT_TRUE(FillRect(c.dc, &r, green));
    EXPECT_EQ(c.at(3, 3), 0x0000FF00u);
    EXPECT_EQ(c.at(4, 4), 0u);
    EXPECT_TRUE(InvertRect(c.dc, &r));
    // InvertRect flips the color bits: 0x0000FF00 becomes 0x00FF00FF, and alpha stays 0.
    EXPECT_EQ(c.at(3, 3), 0x00FF00FFu);

    HRGN region = CreateRectRgn(5, 5, 9, 9);
    // A 1 by 1 frame paints only the region's border, so the left edge at (5, 7) turns green while
    // the inside at (7, 7) stays zero.
    EXPECT_TRUE(FrameRgn(c.dc, region, green, 1, 1));
    EXPECT_EQ(c.at(5, 7), 0x0000FF00u);
    EXPECT_EQ(c.at(7, 7), 0u);
    EXPECT_TRUE(FillRgn(c.dc, region, green));
    EXPECT_EQ(c.at(7, 7), 0x0000FF00u);
    DeleteObject(region);
    DeleteObject(green);
}

TEST(ClassicDraw, TextIsDrawnWithinItsExtentAndStateSettersReturnThePrevious) {
    Canvas c(200, 40);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    SelectObject(c.dc, font);
    SIZE small{}, large{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"ab", 2, &small));
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"abcdef", 6, &large));
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GE(small.cy, 16);

    EXPECT_EQ(SetTextColor(c.dc, RGB(255, 255, 255)), 0u);
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetBkMode(c.dc), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(c.dc, TA_LEFT | TA_TOP), 0u);
    EXPECT_EQ(SetTextCharacterExtra(c.dc, 2), 0);
    EXPECT_EQ(GetTextCharacterExtra(c.dc), 2);
    // Back to 0, so Hello is drawn without extra spacing.
    SetTextCharacterExtra(c.dc, 0);
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_TRUE(TextOutW(c.dc, 10, 5, u"Hello", 5));
    int inside = 0, outside = 0;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"Hello", 5, &large));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The canvas starts zeroed and TRANSPARENT mode leaves the background alone, so only
            // glyph pixels are nonzero.
            if (c.at(x, y) == 0) continue;
            const bool in = x >= 10 && x < 10 + large.cx && y >= 5 && y < 5 + large.cy;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(TextOutA(c.dc, 150, 5, "\xc4\xe3\xba\xc3", 4));  // two GB18030 characters
    orvo::testing::Pixels pixels;
    ASSERT_TRUE(orvo::testing::ReadDcPixels(c.dc, &pixels));
    // Saved to be looked at; the GB18030 text gets no pixel check.
    orvo::testing::SaveForLooking(pixels, "gdi_text");
    EXPECT_FALSE(TextOutW(nullptr, 0, 0, u"x", 1));
    // Selecting the stock font hands back the Tahoma font, which is then deleted.
    DeleteObject(SelectObject(c.dc, GetStockObject(SYSTEM_FONT)));
}

}  // namespace
