/*
 * Checks the GdiCanvas wrapper around a GDI device context: memory DCs backed by 32-bit sections,
 * window DCs, which objects Release deletes, the default sizes of block transfers and blends, and
 * the thin drawing pass-throughs. The helpers paint through GDI+ on the canvas's DC and read its
 * pixels back, so each test compares real pixels rather than return values alone.
 */
#include "framework/GdiCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/GdiInspect.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

using orvo::testing::GdiObjectType;
using orvo::testing::NewBitmap;

// Copying is disabled so that two objects can never both release one DC.
static_assert(!std::is_copy_constructible_v<GdiCanvas> && !std::is_copy_assignable_v<GdiCanvas>,
              "two canvases must never own the same DC");

// COLORREF order is 0x00BBGGRR, but white is 0xFFFFFF in either byte order, so it matches
// read-back ARGB words once alpha is masked off.
constexpr COLORREF kWhite = 0x00FFFFFF;

// Fills the whole canvas with one premultiplied ARGB colour through GDI+.
void Clear(GdiCanvas& canvas, ARGB colour) {
    // A GDI+ graphics is made on the canvas DC for each call and deleted before returning.
    // ASSERT_EQ is allowed here only because the function returns void, and a failure skips the
    // clear.
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.Dc(), &graphics), Ok);
    GdipGraphicsClear(graphics, colour);
    GdipDeleteGraphics(graphics);
}

orvo::testing::Pixels Read(GdiCanvas& canvas) {
    orvo::testing::Pixels pixels;
    // EXPECT rather than ASSERT, since the helper returns a value; on a failed read the pixels
    // come back empty.
    EXPECT_TRUE(orvo::testing::ReadDcPixels(canvas.Dc(), &pixels));
    return pixels;
}

int CountNotWhite(GdiCanvas& canvas) {
    const orvo::testing::Pixels pixels = Read(canvas);
    int count = 0;
    // The alpha byte is masked off, so any colour other than white counts whatever its alpha.
    for (uint32_t word : pixels.data) count += (word & 0x00FFFFFF) != kWhite ? 1 : 0;
    return count;
}

TEST(GdiCanvasTest, MemoryDcHoldsA32BitSectionOfTheGivenSize) {
    GdiCanvas canvas;
    // No depth argument is given; the check below shows the default gives 32 bits per pixel.
    ASSERT_TRUE(canvas.CreateMemoryDc(300, 200));
    EXPECT_NE(canvas.MemoryDc(), nullptr);
    EXPECT_EQ(canvas.Dc(), canvas.MemoryDc());
    EXPECT_EQ(canvas.BitmapWidth(), 300);
    EXPECT_EQ(canvas.BitmapHeight(), 200);
    BITMAP info{};
    ASSERT_NE(GetObjectA(canvas.CurrentBitmap(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // A depth the layer cannot make fails and leaves the canvas empty (the old DC released).
    EXPECT_FALSE(canvas.CreateMemoryDc(10, 10, 24));
    EXPECT_EQ(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.MemoryDc(), nullptr);
    EXPECT_EQ(canvas.BitmapWidth(), 0);
}

TEST(GdiCanvasTest, ReleaseDeletesOnlyTheSectionItMade) {
    GdiCanvas empty;
    // Releasing a canvas that holds nothing succeeds, and so does releasing it again.
    EXPECT_TRUE(empty.Release());
    EXPECT_TRUE(empty.Release());

    GdiCanvas own;
    ASSERT_TRUE(own.CreateMemoryDc(8, 8));
    HBITMAP section = own.CurrentBitmap();
    HDC dc = own.Dc();
    EXPECT_TRUE(own.Release());
    // GdiObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GdiObjectType(section), 0u);  // deleted
    EXPECT_EQ(GdiObjectType(dc), 0u);
    EXPECT_EQ(own.Dc(), nullptr);

    // The test owns this bitmap; the canvas only selects it and must leave it alive.
    HBITMAP borrowed = NewBitmap(5, 4);
    {
        GdiCanvas lender;
        ASSERT_TRUE(lender.SelectBitmapOf(borrowed));
        EXPECT_EQ(lender.BitmapWidth(), 5);
        EXPECT_EQ(lender.CurrentBitmap(), borrowed);
    }  // the destructor releases
    EXPECT_EQ(GdiObjectType(borrowed), static_cast<DWORD>(OBJ_BITMAP));
    GdiCanvas again;
    // GDI lets a bitmap be selected into only one memory DC at a time, so this succeeds only if
    // the lender's destructor deselected it.
    EXPECT_TRUE(again.SelectBitmapOf(borrowed));  // no DC holds it any more
    again.Release();
    EXPECT_TRUE(DeleteObject(borrowed));
}

TEST(GdiCanvasTest, BlockTransfersDefaultToTheSelectedBitmapsSize) {
    GdiCanvas source;
    ASSERT_TRUE(source.CreateMemoryDc(4, 3));
    Clear(source, 0xFF102030);
    // SetPixel takes a COLORREF, so 0x000000FF is red; it marks the source's bottom-right pixel.
    source.SetPixel(3, 2, 0x000000FF);
    GdiCanvas target;
    ASSERT_TRUE(target.CreateMemoryDc(10, 10));
    Clear(target, 0xFFFFFFFF);

    // With no width or height the source's 4 x 3 bitmap size is used, so destination x 2..5 and y
    // 2..4 are covered; target (5, 4) is source (3, 2).
    EXPECT_TRUE(source.BitBltTo(target.Dc(), 2, 2, std::nullopt, std::nullopt, 0, 0));
    const orvo::testing::Pixels pixels = Read(target);
    EXPECT_EQ(pixels.At(2, 2), 0xFF102030u);
    EXPECT_EQ(pixels.At(5, 3), 0xFF102030u);
    EXPECT_EQ(pixels.At(5, 4) & 0xFFFFFF, 0xFF0000u);  // SetPixel's red (0x00BBGGRR) landed at (3, 2)
    EXPECT_EQ(pixels.At(6, 2), 0xFFFFFFFFu);           // nothing beyond the 4 x 3 source
    EXPECT_EQ(pixels.At(2, 5), 0xFFFFFFFFu);

    // "From" uses this canvas's bitmap (10 x 10) for the default size; the copy is clipped to the source.
    GdiCanvas back;
    ASSERT_TRUE(back.CreateMemoryDc(10, 10));
    // The source rectangle runs past the 10 x 10 target's edge at neither side, so the copy must
    // equal the target's pixels word for word.
    EXPECT_TRUE(back.BitBltFrom(target.Dc(), 0, 0, std::nullopt, std::nullopt, 0, 0));
    EXPECT_EQ(Read(back).data, pixels.data);

    // Stretching doubles a 2 x 2 corner into 4 x 4.
    GdiCanvas stretched;
    ASSERT_TRUE(stretched.CreateMemoryDc(4, 4));
    // Source rectangle (2, 2) size 2 x 2 lies wholly inside the copied 0xFF102030 block, so every
    // stretched pixel, including (3, 3), has that colour.
    EXPECT_TRUE(stretched.StretchBltFrom(target.Dc(), 0, 0, 4, 4, 2, 2, 2, 2));
    EXPECT_EQ(Read(stretched).At(3, 3), 0xFF102030u);
}

TEST(GdiCanvasTest, AlphaBlendUsesPixelAlphaUnlessConstantOnly) {
    GdiCanvas source;
    ASSERT_TRUE(source.CreateMemoryDc(2, 2));
    // The section stores red 0x80 and alpha 0x80.
    Clear(source, 0x80FF0000);  // half-transparent red, stored premultiplied
    struct Case {
        std::optional<bool> constant_only;
        int red, blue, alpha;
    };
    // With per-pixel alpha, red 128 over blue gives red 128, blue 255 x 127/255 = 127 and alpha
    // 128 + 127 = 255. With constant alpha only, the expected values equal the source pixel
    // itself: red 128, blue 0, alpha 128.
    for (const Case& c : {Case{std::nullopt, 128, 127, 255}, Case{true, 128, 0, 128}}) {
        GdiCanvas target;
        ASSERT_TRUE(target.CreateMemoryDc(2, 2));
        Clear(target, 0xFF0000FF);
        EXPECT_TRUE(target.AlphaBlendFrom(source.Dc(), 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                          std::nullopt, std::nullopt, c.constant_only));
        const uint32_t pixel = Read(target).At(1, 1);
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), c.red, 1);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), c.blue, 1);
        EXPECT_NEAR(static_cast<int>(pixel >> 24), c.alpha, 1);
    }

    // From a bitmap the constant alpha alone counts: half of opaque red over blue.
    HBITMAP lone = NewBitmap(2, 2);
    {
        GdiCanvas painter;
        // The painter's scope ends before the blend so that the bitmap is no longer selected into
        // its DC.
        ASSERT_TRUE(painter.SelectBitmapOf(lone));
        Clear(painter, 0xFFFF0000);
    }
    GdiCanvas target;
    ASSERT_TRUE(target.CreateMemoryDc(2, 2));
    Clear(target, 0xFF0000FF);
    EXPECT_TRUE(
        target.AlphaBlendFromBitmap(lone, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt, std::nullopt, 128));
    const uint32_t pixel = Read(target).At(0, 0);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 1);
    DeleteObject(lone);
}

TEST(GdiCanvasTest, BitmapOperationsCopyAtTheBitmapsOwnSize) {
    HBITMAP bitmap = NewBitmap(3, 2);
    {
        GdiCanvas painter;
        ASSERT_TRUE(painter.SelectBitmapOf(bitmap));
        Clear(painter, 0xFF00FF00);
        painter.SetPixel(0, 0, 0x00FF00FF);  // the key colour, skipped by the transparent copy
    }
    GdiCanvas target;
    ASSERT_TRUE(target.CreateMemoryDc(6, 6));
    Clear(target, 0xFFFFFFFF);
    // A plain copy at the bitmap's own 3 x 2 size changes exactly 6 pixels, key pixel included.
    EXPECT_TRUE(target.DrawBitmapAt(bitmap, 1, 1));
    EXPECT_EQ(CountNotWhite(target), 6);
    // Target (1, 1) is bitmap (0, 0), so the key colour arrives unchanged by the plain copy.
    EXPECT_EQ(target.GetPixel(1, 1), 0x00FF00FFu);

    Clear(target, 0xFFFFFFFF);
    EXPECT_TRUE(target.TransparentBltFromBitmap(bitmap, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                                std::nullopt, 0x00FF00FF));
    // The transparent copy leaves the key pixel at (0, 0) white, so one fewer pixel changes.
    EXPECT_EQ(CountNotWhite(target), 5);
    EXPECT_EQ(target.GetPixel(0, 0), kWhite);
    EXPECT_EQ(GdiObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));  // still the caller's
    DeleteObject(bitmap);
}

TEST(GdiCanvasTest, PositionsAndCorners) {
    GdiCanvas canvas;
    ASSERT_TRUE(canvas.CreateMemoryDc(40, 40));
    canvas.MoveTo(7, 9);
    EXPECT_EQ(canvas.CurrentPosition(), (PointRecord{7, 9}));
    EXPECT_EQ(canvas.CurrentPosition(), (PointRecord{7, 9}));  // reading it moves nothing
    // MoveTo returns the position it replaced.
    EXPECT_EQ(canvas.MoveTo(1, 2), (PointRecord{7, 9}));

    // Without a corner height the corner width serves for both.
    GdiCanvas one;
    GdiCanvas two;
    ASSERT_TRUE(one.CreateMemoryDc(40, 30));
    ASSERT_TRUE(two.CreateMemoryDc(40, 30));
    Clear(one, 0xFFFFFFFF);
    Clear(two, 0xFFFFFFFF);
    EXPECT_TRUE(one.RoundRect(2, 2, 38, 28, 16));
    EXPECT_TRUE(two.RoundRect(2, 2, 38, 28, 16, 16));
    EXPECT_EQ(Read(one).data, Read(two).data);
    GdiCanvas three;
    ASSERT_TRUE(three.CreateMemoryDc(40, 30));
    Clear(three, 0xFFFFFFFF);
    // A corner height of 4 differs from the width, so the picture must differ from the one drawn
    // with the single argument.
    EXPECT_TRUE(three.RoundRect(2, 2, 38, 28, 16, 4));
    EXPECT_NE(Read(one).data, Read(three).data);
}

TEST(GdiCanvasTest, PassThroughsDrawOnTheCanvas) {
    HRGN region = CreateRectRgn(5, 5, 20, 20);
    HBRUSH brush = CreateSolidBrush(0x000000FF);
    // TRIVERTEX channels are 16 bits: a black top-left vertex and a red bottom-right vertex, both
    // with alpha 0xFF00, joined by the rectangle's two indices below.
    TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0xFF00}, {40, 40, 0xFF00, 0, 0, 0xFF00}};
    GRADIENT_RECT rects[1] = {{0, 1}};
    const PointRecord triangle[3] = {{5, 5}, {35, 5}, {20, 30}};
    struct Case {
        const char* name;
        std::function<bool(GdiCanvas&)> draw;
    };
    // Each case runs on a fresh white 40 x 40 canvas and must both report success and change at
    // least one pixel.
    const std::vector<Case> cases = {
        {"SetPixel", [](GdiCanvas& c) { return c.SetPixel(3, 3, 0) != CLR_INVALID; }},
        {"LineTo",
         [](GdiCanvas& c) {
             c.MoveTo(0, 0);
             return c.LineTo(30, 30) != FALSE;
         }},
        {"Polygon", [&](GdiCanvas& c) { return c.Polygon(triangle) != FALSE; }},
        {"Polygon count", [&](GdiCanvas& c) { return c.Polygon(triangle, 3) != FALSE; }},
        {"Ellipse", [](GdiCanvas& c) { return c.Ellipse(2, 2, 30, 20) != FALSE; }},
        {"Rectangle", [](GdiCanvas& c) { return c.Rectangle(2, 2, 30, 20) != FALSE; }},
        {"Arc", [](GdiCanvas& c) { return c.Arc(2, 2, 30, 30, 30, 16, 2, 16) != FALSE; }},
        {"Chord", [](GdiCanvas& c) { return c.Chord(2, 2, 30, 30, 30, 16, 2, 16); }},
        {"InvertRect",
         [](GdiCanvas& c) {
             return c.InvertRect(RECT{1, 1, 5, 5}) != FALSE;
         }},
        {"FillRgn", [&](GdiCanvas& c) { return c.FillRgn(region, brush) != FALSE; }},
        {"FrameRgn", [&](GdiCanvas& c) { return c.FrameRgn(region, brush, 2, 2) != FALSE; }},
        {"InvertRgn", [&](GdiCanvas& c) { return c.InvertRgn(region) != FALSE; }},
        {"GradientFill", [&](GdiCanvas& c) { return c.GradientFill(vertices, rects, GRADIENT_FILL_RECT_H); }},
        {"PaintDesktop", [](GdiCanvas& c) { return c.PaintDesktop() != FALSE; }},
        {"TextOutA",
         [](GdiCanvas& c) {
             return c.TextOutA("Orvo", {2, 2}) != FALSE;
         }},
        {"TextOutW",
         [](GdiCanvas& c) {
             return c.TextOutW(u"\u97f3\u4e50", {2, 2}) != FALSE;
         }},
    };
    for (const Case& c : cases) {
        GdiCanvas canvas;
        ASSERT_TRUE(canvas.CreateMemoryDc(40, 40));
        Clear(canvas, 0xFFFFFFFF);
        EXPECT_TRUE(c.draw(canvas)) << c.name;
        EXPECT_GT(CountNotWhite(canvas), 0) << c.name;
    }
    DeleteObject(region);
    DeleteObject(brush);

    GdiCanvas canvas;
    ASSERT_TRUE(canvas.CreateMemoryDc(40, 40));
    EXPECT_GT(canvas.TextExtentA("Orvo").cx, 0);
    EXPECT_GT(canvas.TextExtentW(u"Orvo").cy, 0);
    // An empty string measures zero wide.
    EXPECT_EQ(canvas.TextExtentW(u"").cx, 0);
    canvas.SetBkMode(TRANSPARENT);
    // SetBkMode returns the previous mode.
    EXPECT_EQ(canvas.SetBkMode(OPAQUE), TRANSPARENT);
    EXPECT_EQ(canvas.GetBkMode(), OPAQUE);
    canvas.SetTextAlign(TA_CENTER);
    EXPECT_EQ(canvas.GetTextAlign(), TA_CENTER);
    canvas.SetTextCharacterExtra(3);
    EXPECT_EQ(canvas.GetTextCharacterExtra(), 3);
    // The flag is the previous colour being non-zero: black, the start colour, reads as false.
    EXPECT_FALSE(canvas.SetTextColor(0x00123456));
    EXPECT_TRUE(canvas.SetTextColor(0x00654321));
    // On a 32-bit DC the nearest colour is the colour itself.
    EXPECT_EQ(canvas.GetNearestColor(0x00123456), 0x00123456u);
    EXPECT_TRUE(canvas.GdiFlush());
}

TEST(GdiCanvasTest, WindowDcIsTheWindowsAndIsHandedBack) {
    // The window is created on the headless display set up here.
    orvo::testing::UseHeadlessDisplay();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GdiCanvasTest";
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, u"GdiCanvasTest", u"", WS_POPUP, 10, 20, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        GdiCanvas canvas;
        EXPECT_TRUE(canvas.AttachWindowDc(window));
        EXPECT_EQ(canvas.Dc(), GetDC(window));
        EXPECT_EQ(canvas.MemoryDc(), nullptr);
        // Attaching again while a window DC is held also succeeds.
        EXPECT_TRUE(canvas.AttachWindowDc(window, true));
        EXPECT_TRUE(canvas.Release());
        EXPECT_EQ(canvas.Dc(), nullptr);
        // A null window cannot be attached.
        EXPECT_FALSE(canvas.AttachWindowDc(nullptr));

        GdiCanvas snapshot;
        // WS_POPUP has no border or caption, so the memory DC takes the full 64 x 48 window size
        // as its client size.
        ASSERT_TRUE(snapshot.CreateMemoryDcForWindow(window));
        EXPECT_EQ(snapshot.BitmapWidth(), 64);
        EXPECT_EQ(snapshot.BitmapHeight(), 48);
    }
    DestroyWindow(window);
}

}  // namespace
