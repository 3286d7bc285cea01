#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/gdi/DcPixels.h"
#include "platform/testing/GdiInspect.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using orvo::gdi::test::Canvas;
using orvo::testing::GdiObjectType;

BITMAPINFO Info(int w, int h, int bpp) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    return info;
}

TEST(Dc, DibSectionsAreZeroFilledAndRefuseBadSizes) {
    struct Case {
        int w, h, bpp;
        bool made;
    };
    for (auto c : {Case{300, 200, 32, true}, Case{3, -2, 32, true}, Case{0, 10, 32, false}, Case{10, 0, 32, false},
                   Case{-4, 10, 32, false}, Case{10, 10, 24, false}, Case{60000, 60000, 32, false}}) {
        BITMAPINFO info = Info(c.w, c.h, c.bpp);
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(bmp != nullptr, c.made) << c.w << "x" << c.h << "@" << c.bpp;
        if (!bmp) {
            EXPECT_EQ(bits, nullptr);
            continue;
        }
        const auto* p = static_cast<const uint32_t*>(bits);
        const int n = c.w * (c.h < 0 ? -c.h : c.h);
        int nonzero = 0;
        for (int i = 0; i < n; ++i) nonzero += p[i] != 0;
        EXPECT_EQ(nonzero, 0);
        EXPECT_TRUE(DeleteObject(bmp));
    }
}

TEST(Dc, SelectionGetObjectAndCurrentObject) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // Before a selection the DC holds the 1x1 monochrome bitmap and has no pixels.
    BITMAP bm{};
    HGDIOBJ mono = GetCurrentObject(dc, OBJ_BITMAP);
    ASSERT_EQ(GetObjectA(mono, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    orvo::gdi::DcPixels px;
    EXPECT_FALSE(orvo::gdi::GetDcPixels(dc, &px));

    BITMAPINFO info = Info(300, 200, 32);
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    EXPECT_EQ(SelectObject(dc, bmp), mono);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bmp);
    ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 300);
    EXPECT_EQ(bm.bmHeight, 200);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    ASSERT_TRUE(orvo::gdi::GetDcPixels(dc, &px));
    EXPECT_EQ(px.width, 300);
    EXPECT_EQ(px.stride, 1200);
    EXPECT_EQ(GdiObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));

    // A bitmap lives in one DC at a time and cannot be deleted while selected.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bmp), nullptr);
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(dc, mono), bmp);
    EXPECT_NE(SelectObject(other, bmp), nullptr);
    EXPECT_TRUE(DeleteDC(other));  // deleting the DC lets the bitmap go
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(dc));
}

// Handles that were just used (and so are quickly found again) are refused once deleted, whether on
// the thread that used them or on another one.
TEST(Dc, HandlesUsedAndThenDeletedFail) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = Info(4, 4, 32);
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HBITMAP other = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ stock = SelectObject(dc, bmp);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 2, 2, dc, 2, 2, SRCCOPY));
    EXPECT_EQ(GdiObjectType(other), static_cast<DWORD>(OBJ_BITMAP));
    SelectObject(dc, stock);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, dc, 2, 2, SRCCOPY));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    std::thread([other] { EXPECT_TRUE(DeleteObject(other)); }).join();
    EXPECT_EQ(GdiObjectType(other), 0u);
    EXPECT_FALSE(DeleteObject(other));
    EXPECT_EQ(GdiObjectType(bmp), static_cast<DWORD>(OBJ_BITMAP));  // a live handle is still found
    EXPECT_TRUE(DeleteObject(bmp));
}

// Of many handles made on this thread (more than it remembers at once), those deleted since, here or
// on another thread, used before or not, are refused (the newest first, while this thread still
// remembers them), and every other one is still found.
TEST(Dc, OfManyHandlesMadeOnlyTheDeletedOnesFail) {
    BITMAPINFO info = Info(2, 2, 32);
    std::vector<HBITMAP> bitmaps(150, nullptr);
    for (HBITMAP& bitmap : bitmaps) {
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
    }
    const auto deleted = [](std::size_t i) { return i % 3 == 1; };
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(GdiObjectType(bitmaps[i]), static_cast<DWORD>(OBJ_BITMAP));  // used before
        }
    }
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        if (!deleted(i)) continue;
        if (i % 4 == 1) {
            std::thread([bitmap = bitmaps[i]] { EXPECT_TRUE(DeleteObject(bitmap)); }).join();
        } else {
            EXPECT_TRUE(DeleteObject(bitmaps[i]));
        }
    }
    for (std::size_t i = bitmaps.size(); i-- > 0;) {  // the newest first, while this thread remembers them
        SCOPED_TRACE(i);
        EXPECT_EQ(GdiObjectType(bitmaps[i]), deleted(i) ? 0u : static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(DeleteObject(bitmaps[i]) != FALSE, !deleted(i));
    }
}

// A DC's clip follows what it draws into from call to call: the size of each bitmap selected in turn
// and a clip region selected and taken away again.
TEST(Dc, TheClipFollowsTheSelectedBitmapAndClipRegion) {
    HDC dc = CreateCompatibleDC(nullptr);
    struct Step {
        int width, height;  // of the bitmap selected
        bool clipped;       // a clip region (1, 1)-(3, 3) selected
        RECT box;           // the clip box then
    };
    const Step steps[] = {{4, 4, false, {0, 0, 4, 4}}, {8, 6, false, {0, 0, 8, 6}}, {8, 6, true, {1, 1, 3, 3}},
                          {8, 6, false, {0, 0, 8, 6}}, {4, 4, false, {0, 0, 4, 4}}, {4, 8, false, {0, 0, 4, 8}},
                          {2, 2, true, {1, 1, 2, 2}}};
    HGDIOBJ stock = nullptr;
    HBITMAP selected = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.width << "x" << step.height << (step.clipped ? " clipped" : ""));
        BITMAPINFO info = Info(step.width, step.height, 32);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        if (!stock) stock = old;
        if (selected) {
            EXPECT_TRUE(DeleteObject(selected));
        }
        selected = bitmap;
        HRGN region = step.clipped ? CreateRectRgn(1, 1, 3, 3) : nullptr;
        SelectClipRgn(dc, region);
        if (region) DeleteObject(region);
        RECT box{};
        EXPECT_TRUE(orvo::testing::ReadClipBox(dc, &box));
        EXPECT_EQ(box.left, step.box.left);
        EXPECT_EQ(box.top, step.box.top);
        EXPECT_EQ(box.right, step.box.right);
        EXPECT_EQ(box.bottom, step.box.bottom);
        EXPECT_TRUE(BitBlt(dc, -2, -2, 20, 20, nullptr, 0, 0, WHITENESS));
        const auto* pixels = static_cast<const uint32_t*>(bits);
        int white = 0;
        for (int i = 0; i < step.width * step.height; ++i) white += (pixels[i] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        EXPECT_EQ(white, (step.box.right - step.box.left) * (step.box.bottom - step.box.top));
    }
    SelectObject(dc, stock);
    EXPECT_TRUE(DeleteObject(selected));
    EXPECT_TRUE(DeleteDC(dc));
}

// A row compared with its kept copy gives its first and last changed pixel wherever they lie: alone,
// side by side, at the row's ends, in short rows and in long ones.
TEST(Dc, AChangedSpanRunsFromTheFirstToTheLastChangedPixel) {
    struct Case {
        int count;
        std::vector<int> changed;  // offsets of the pixels that differ
    };
    const Case cases[] = {{1, {}},        {1, {0}},     {5, {2}},        {7, {0, 6}},   {8, {7}},
                          {9, {8}},       {16, {7, 8}}, {16, {15}},      {17, {16}},    {40, {}},
                          {40, {0}},      {40, {39}},   {40, {8, 31}},   {40, {9, 23}}, {40, {15, 16, 17}},
                          {100, {0, 99}}, {100, {55}},  {100, {56, 63}}, {100, {64}},   {3, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pixels, " << c.changed.size() << " changed");
        std::vector<uint32_t> kept(static_cast<size_t>(c.count), 0xFF102030u);
        std::vector<uint32_t> now = kept;
        for (const int x : c.changed) now[static_cast<size_t>(x)] = x % 2 ? 0u : 0xFF102031u;
        int first = -1;
        int last = -1;
        const bool differs = orvo::gdi::ChangedSpan(now.data(), kept.data(), c.count, &first, &last);
        EXPECT_EQ(differs, !c.changed.empty());
        if (!differs || c.changed.empty()) continue;
        EXPECT_EQ(first, c.changed.front());
        EXPECT_EQ(last, c.changed.back());
    }
}

TEST(Dc, NullAndStaleHandlesFail) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    BITMAPINFO info = Info(4, 4, 32);
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    EXPECT_TRUE(DeleteObject(bmp));
    for (HDC bad : {static_cast<HDC>(nullptr), dc}) {
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
        EXPECT_EQ(GetCurrentObject(bad, OBJ_BITMAP), nullptr);
        EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
        EXPECT_FALSE(AlphaBlend(bad, 0, 0, 1, 1, bad, 0, 0, 1, 1, BLENDFUNCTION{0, 0, 255, 1}));
    }
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObjectA(bmp, sizeof(BITMAP), nullptr), 0);
    EXPECT_EQ(GdiObjectType(reinterpret_cast<HGDIOBJ>(0x1234)), 0u);
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GdiObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

}  // namespace
