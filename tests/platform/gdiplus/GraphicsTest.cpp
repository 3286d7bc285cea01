#include <algorithm>
#include <thread>
#include <vector>

#include "platform/testing/GdiplusInspect.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "tests/platform/gdiplus/GdiplusTestSupport.h"

namespace {

using orvo::gdiplus::test::BackBuffer;
using orvo::gdiplus::test::Diff;
using orvo::gdiplus::test::Fill;
using orvo::testing::GraphicsFacts;
using orvo::testing::ReadGraphics;

TEST(GdiplusGraphics, DrawsPremultipliedIntoTheDcAndSharesPixelsWithGdiInCallOrder) {
    BackBuffer buffer(20, 10);
    // Half-transparent red lands premultiplied; the DIB keeps the alpha.
    Fill(buffer.graphics, 0x80FF0000u, 0, 0, 10, 10);
    EXPECT_LE(Diff(buffer.At(5, 5), 0x80800000u), 1);
    EXPECT_EQ(buffer.At(15, 5), 0u);

    // GDI and GDI+ act on the same pixels in call order: a BitBlt after the fill, then a fill again.
    BackBuffer source(20, 10);
    Fill(source.graphics, 0xFF00FF00u, 0, 0, 20, 10);
    EXPECT_TRUE(BitBlt(buffer.dc, 0, 0, 5, 10, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(buffer.At(2, 2), 0xFF00FF00u);
    Fill(buffer.graphics, 0xFF0000FFu, 0, 0, 3, 10);
    EXPECT_EQ(buffer.At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(buffer.At(4, 2), 0xFF00FF00u);

    HDC hdc = nullptr;
    EXPECT_EQ(GdipGetDC(buffer.graphics, &hdc), Ok);
    EXPECT_EQ(hdc, buffer.dc);
    EXPECT_EQ(GdipReleaseDC(buffer.graphics, hdc), Ok);
}

TEST(GdiplusGraphics, DefaultsAndPersistentState) {
    BackBuffer buffer(4, 4);
    GpTextRenderingHint hint;
    GpCompositingMode compositing;
    GraphicsFacts facts;
    ASSERT_TRUE(ReadGraphics(buffer.graphics, &facts));
    EXPECT_EQ(GdipGetTextRenderingHint(buffer.graphics, &hint), Ok);
    EXPECT_EQ(GdipGetCompositingMode(buffer.graphics, &compositing), Ok);
    EXPECT_EQ(facts.smoothing, SmoothingModeNone);
    EXPECT_EQ(facts.interpolation, InterpolationModeBilinear);
    EXPECT_EQ(hint, TextRenderingHintSystemDefault);
    EXPECT_EQ(compositing, CompositingModeSourceOver);

    // The setters the toolkit uses are accepted and kept.
    EXPECT_EQ(GdipSetSmoothingMode(buffer.graphics, SmoothingModeAntiAlias), Ok);
    EXPECT_EQ(GdipSetTextRenderingHint(buffer.graphics, TextRenderingHintAntiAliasGridFit), Ok);
    EXPECT_EQ(GdipSetInterpolationMode(buffer.graphics, InterpolationModeHighQualityBicubic), Ok);
    EXPECT_EQ(GdipSetCompositingQuality(buffer.graphics, CompositingQualityHighQuality), Ok);
    EXPECT_EQ(GdipSetPixelOffsetMode(buffer.graphics, PixelOffsetModeNone), Ok);
    ASSERT_TRUE(ReadGraphics(buffer.graphics, &facts));
    EXPECT_EQ(facts.smoothing, SmoothingModeAntiAlias);
    EXPECT_EQ(facts.interpolation, InterpolationModeHighQualityBicubic);
    EXPECT_EQ(GdipSetSmoothingMode(buffer.graphics, static_cast<GpSmoothingMode>(9)), InvalidParameter);
}

TEST(GdiplusGraphics, ClearSetsPixelsInsideTheClipWithoutBlending) {
    BackBuffer buffer(10, 10);
    Fill(buffer.graphics, 0xFFFFFFFFu, 0, 0, 10, 10);
    EXPECT_EQ(GdipSetClipRectI(buffer.graphics, 2, 2, 4, 4, CombineModeReplace), Ok);
    EXPECT_EQ(GdipGraphicsClear(buffer.graphics, 0), Ok);
    EXPECT_EQ(buffer.At(3, 3), 0u);
    EXPECT_EQ(buffer.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.At(6, 6), 0xFFFFFFFFu);
    // The clip persists across calls until reset; intersecting narrows it.
    EXPECT_EQ(GdipSetClipRectI(buffer.graphics, 4, 0, 10, 10, CombineModeIntersect), Ok);
    EXPECT_EQ(GdipGraphicsClear(buffer.graphics, 0x80000000u), Ok);
    EXPECT_EQ(buffer.At(3, 3), 0u);
    EXPECT_EQ(buffer.At(4, 4), 0x80000000u);
    EXPECT_EQ(GdipResetClip(buffer.graphics), Ok);
    EXPECT_EQ(GdipGraphicsClear(buffer.graphics, 0xFF102030u), Ok);
    EXPECT_EQ(buffer.At(9, 9), 0xFF102030u);

    // A region "T minus S" as the text edit clips: the hole stays untouched.
    GpRegion* region = nullptr;
    const GpRectF outer{1, 1, 8, 8}, hole{3, 3, 2, 2};
    EXPECT_EQ(GdipCreateRegionRect(&outer, &region), Ok);
    EXPECT_EQ(GdipCombineRegionRect(region, &hole, CombineModeExclude), Ok);
    EXPECT_EQ(GdipSetClipRegion(buffer.graphics, region, CombineModeReplace), Ok);
    EXPECT_EQ(GdipGraphicsClear(buffer.graphics, 0), Ok);
    EXPECT_EQ(buffer.At(2, 2), 0u);
    EXPECT_EQ(buffer.At(3, 3), 0xFF102030u);
    EXPECT_EQ(buffer.At(0, 0), 0xFF102030u);
    EXPECT_EQ(GdipDeleteRegion(region), Ok);
}

// Drawing with no clip (a clip holding the whole target is left out) gives the pixels of drawing with a
// clip that cuts the target's last row but holds every drawn pixel: lines, fills, an image, text and a
// clear, smoothed and not.
TEST(GdiplusGraphics, AClipHoldingTheDrawingCutsNothing) {
    constexpr int kSize = 120;
    GpBitmap* image = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(30, 20, 0, PixelFormat32bppPARGB, nullptr, &image), Ok);
    GpGraphics* image_graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(image, &image_graphics), Ok);
    Fill(image_graphics, 0x80FF8040, 2, 3, 20, 12);
    GdipDeleteGraphics(image_graphics);
    GpFontFamily* family = nullptr;
    GpFont* font = nullptr;
    if (GdipCreateFontFamilyFromName(u"Microsoft Sans Serif", nullptr, &family) == Ok)
        GdipCreateFont(family, 14, 0, UnitPixel, &font);
    const auto draw = [&](GpGraphics* g, bool clipped) {
        if (clipped) {
            EXPECT_EQ(GdipSetClipRect(g, 0, 0, kSize, kSize - 1, CombineModeReplace), Ok);
        }
        for (GpSmoothingMode smoothing : {SmoothingModeNone, SmoothingModeAntiAlias}) {
            GdipSetSmoothingMode(g, smoothing);
            GpPen* pen = nullptr;
            ASSERT_EQ(GdipCreatePen1(0xB4FFFFFF, 2.0f, UnitWorld, &pen), Ok);
            for (int i = 0; i < 20; ++i) {
                GdipDrawLine(g, pen, static_cast<REAL>(i * 6), 10.0f + static_cast<REAL>((i * 37) % 23),
                             static_cast<REAL>(i * 6 + 6), 12.0f + static_cast<REAL>((i * 53) % 19));
            }
            GdipDeletePen(pen);
            GpSolidFill* brush = nullptr;
            ASSERT_EQ(GdipCreateSolidFill(0x9040C080, &brush), Ok);
            GdipFillEllipse(g, brush, 10.5f, 40.25f, 60, 30);
            GdipDeleteBrush(brush);
        }
        GdipDrawImageRect(g, image, 70.5f, 50, 45, 30);
        GdipDrawImage(g, image, 5, 90);
        if (font) {
            GpSolidFill* text_brush = nullptr;
            GdipCreateSolidFill(0xFFFFFFFF, &text_brush);
            const GpRectF layout{40, 85, 80, 30};
            GdipDrawString(g, u"Orvo 播放", 7, font, &layout, nullptr, text_brush);
            GdipDeleteBrush(text_brush);
        }
    };
    BackBuffer plain(kSize, kSize);
    BackBuffer clipped(kSize, kSize);
    for (BackBuffer* buffer : {&plain, &clipped}) buffer->Fill(0x40102030);
    draw(plain.graphics, false);
    draw(clipped.graphics, true);
    EXPECT_EQ(plain.Read().data, clipped.Read().data);
    // A clear fills the whole clip: the rows both clips hold are equal.
    GdipGraphicsClear(plain.graphics, 0x80203040);
    GdipGraphicsClear(clipped.graphics, 0x80203040);
    const orvo::testing::Pixels all = plain.Read();
    const orvo::testing::Pixels cut = clipped.Read();
    EXPECT_TRUE(std::equal(all.data.begin(), all.data.end() - kSize, cut.data.begin()));
    EXPECT_NE(all.At(5, kSize - 1), cut.At(5, kSize - 1)) << "the last row lies outside the second clip";
    if (font) GdipDeleteFont(font);
    if (family) GdipDeleteFontFamily(family);
    GdipDisposeImage(image);
}

TEST(GdiplusGraphics, TransformsMoveWhatIsDrawn) {
    BackBuffer buffer(20, 20);
    EXPECT_EQ(GdipTranslateWorldTransform(buffer.graphics, 10, 5, MatrixOrderPrepend), Ok);
    Fill(buffer.graphics, 0xFFFF0000u, 0, 0, 2, 2);
    EXPECT_EQ(buffer.At(10, 5), 0xFFFF0000u);
    EXPECT_EQ(buffer.At(0, 0), 0u);
    // Rotating a quarter turn about the origin of the translated space: (1, 0) -> (0, 1).
    EXPECT_EQ(GdipRotateWorldTransform(buffer.graphics, 90, MatrixOrderPrepend), Ok);
    Fill(buffer.graphics, 0xFF00FF00u, 0, 0, 6, 2);
    EXPECT_EQ(buffer.At(9, 9), 0xFF00FF00u);  // x' = 10 - y, y' = 5 + x
    GraphicsFacts facts;
    ASSERT_TRUE(ReadGraphics(buffer.graphics, &facts));
    EXPECT_NEAR(facts.world[1], 1, 1e-5);  // m12 = sin 90
    EXPECT_NEAR(facts.world[4], 10, 1e-5);
    EXPECT_EQ(GdipResetWorldTransform(buffer.graphics), Ok);
}

TEST(GdiplusGraphics, MeasureOnlyAndBitmapGraphics) {
    GpGraphics* screen = nullptr;
    ASSERT_EQ(GdipCreateFromHWND(nullptr, &screen), Ok);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFFFFFFFFu, &brush);
    EXPECT_EQ(GdipFillRectangleI(screen, brush, 0, 0, 10, 10), Ok);  // draws nowhere, without failing
    EXPECT_EQ(GdipDeleteGraphics(screen), Ok);

    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
    EXPECT_EQ(GdipFillRectangleI(g, brush, 2, 2, 2, 2), Ok);
    ARGB pixel = 0;
    EXPECT_TRUE(orvo::testing::ReadImagePixel(bitmap, 3, 3, &pixel));
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
    // A DC on the bitmap shares its pixels while held.
    HDC hdc = nullptr;
    ASSERT_EQ(GdipGetDC(g, &hdc), Ok);
    EXPECT_EQ(SetPixel(hdc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GdipReleaseDC(g, hdc), Ok);
    orvo::testing::Pixels px;
    ASSERT_TRUE(orvo::testing::ReadImagePixels(bitmap, &px));
    EXPECT_EQ(px.At(0, 0), 0x00010203u);  // GDI wrote the colour bytes and left alpha 0
    EXPECT_EQ(GdipDeleteGraphics(g), Ok);
    EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
    GdipDeleteBrush(brush);
}

TEST(GdiplusGraphics, ZeroDeletedAndForeignHandlesAreRefused) {
    GpGraphics* deleted = nullptr;
    ASSERT_EQ(GdipCreateFromHWND(nullptr, &deleted), Ok);
    EXPECT_EQ(GdipDeleteGraphics(deleted), Ok);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFF000000u, &brush);
    auto* foreign = reinterpret_cast<GpGraphics*>(brush);  // a live handle of another kind
    for (GpGraphics* bad : {static_cast<GpGraphics*>(nullptr), deleted, foreign}) {
        EXPECT_EQ(GdipGraphicsClear(bad, 0), InvalidParameter);
        EXPECT_EQ(GdipFillRectangleI(bad, brush, 0, 0, 1, 1), InvalidParameter);
        EXPECT_EQ(GdipSetSmoothingMode(bad, SmoothingModeAntiAlias), InvalidParameter);
        EXPECT_EQ(GdipDeleteGraphics(bad), InvalidParameter);
    }
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    EXPECT_EQ(GdipDeleteBrush(brush), InvalidParameter);
    EXPECT_EQ(GdipDisposeImage(nullptr), Ok);
    GpGraphics* g = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(nullptr, &g), OutOfMemory);
    EXPECT_EQ(g, nullptr);
}

// Handles that were just used (and so are quickly found again) are refused once deleted, whether on
// the thread that used them or on another one, and are not taken for another kind of object.
TEST(GdiplusGraphics, HandlesUsedAndThenDeletedAreRefused) {
    BackBuffer b(8, 8);
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF102030u, &brush), Ok);
    EXPECT_EQ(GdipFillRectangleI(b.graphics, brush, 0, 0, 2, 2), Ok);
    EXPECT_EQ(GdipDrawLine(b.graphics, reinterpret_cast<GpPen*>(brush), 0, 0, 2, 2), InvalidParameter);
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    GpSolidFill* again = nullptr;  // likely made where the deleted one was
    ASSERT_EQ(GdipCreateSolidFill(0xFF102030u, &again), Ok);
    EXPECT_EQ(GdipFillRectangleI(b.graphics, brush, 0, 0, 2, 2), InvalidParameter);
    EXPECT_EQ(GdipFillRectangleI(b.graphics, again, 0, 0, 2, 2), Ok);
    EXPECT_EQ(GdipDeleteBrush(again), Ok);

    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF405060u, 1, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipDrawLine(b.graphics, pen, 0, 4, 6, 4), Ok);
    std::thread([pen] { EXPECT_EQ(GdipDeletePen(pen), Ok); }).join();
    GpPen* later = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF405060u, 1, UnitWorld, &later), Ok);
    EXPECT_EQ(GdipDrawLine(b.graphics, pen, 0, 4, 6, 4), InvalidParameter);
    EXPECT_EQ(GdipDeletePen(pen), InvalidParameter);
    EXPECT_EQ(GdipDeletePen(later), Ok);
    EXPECT_EQ(GdipGraphicsClear(b.graphics, 0xFF000000u), Ok);  // the live handles still work
}

// Of many handles just made and used on this thread (more than it remembers at once), those deleted
// since, here or on another thread, are refused, and every other one is still found: the last used
// (looked up first, newest first) and the earlier ones.
TEST(GdiplusGraphics, OfManyHandlesInUseOnlyTheDeletedOnesAreRefused) {
    BackBuffer b(8, 8);
    std::vector<GpSolidFill*> brushes(150, nullptr);
    for (GpSolidFill*& brush : brushes) ASSERT_EQ(GdipCreateSolidFill(0xFF102030u, &brush), Ok);
    for (GpSolidFill* brush : brushes) EXPECT_EQ(GdipFillRectangleI(b.graphics, brush, 0, 0, 2, 2), Ok);
    const auto deleted = [](std::size_t i) { return i % 3 == 1; };
    for (std::size_t i = 0; i < brushes.size(); ++i) {
        if (!deleted(i)) continue;
        if (i % 4 == 1) {
            std::thread([brush = brushes[i]] { EXPECT_EQ(GdipDeleteBrush(brush), Ok); }).join();
        } else {
            EXPECT_EQ(GdipDeleteBrush(brushes[i]), Ok);
        }
    }
    std::vector<GpSolidFill*> again(brushes.size() / 3, nullptr);  // likely made where deleted ones were
    for (GpSolidFill*& brush : again) ASSERT_EQ(GdipCreateSolidFill(0xFF405060u, &brush), Ok);
    for (std::size_t i = brushes.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GdipFillRectangleI(b.graphics, brushes[i], 0, 0, 2, 2), deleted(i) ? InvalidParameter : Ok);
    }
    for (std::size_t i = 0; i < brushes.size(); ++i) {
        EXPECT_EQ(GdipDeleteBrush(brushes[i]), deleted(i) ? InvalidParameter : Ok);
    }
    for (GpSolidFill* brush : again) EXPECT_EQ(GdipDeleteBrush(brush), Ok);
}

}  // namespace

namespace {

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(GdiplusGraphics, AWindowGraphicsDrawsIntoTheWindowsPixels) {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = u"Test.GdiplusWindow";
    RegisterClassExW(&wc);
    HWND hwnd =
        CreateWindowExW(0, u"Test.GdiplusWindow", u"", WS_POPUP, 0, 0, 30, 20, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    orvo::testing::PumpMessages();
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHWND(hwnd, &g), Ok);
    Fill(g, 0xFF00FF00u, 5, 5, 10, 10);
    EXPECT_EQ(orvo::testing::PresentedPixels(hwnd).At(7, 7), 0xFF00FF00u);
    EXPECT_EQ(GdipDeleteGraphics(g), Ok);
    DestroyWindow(hwnd);
    orvo::testing::PumpMessages();
}

}  // namespace
