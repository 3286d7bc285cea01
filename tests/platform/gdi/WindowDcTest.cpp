// Window DCs against a stand-in for the window layer's side of the seam (this test executable does
// not link the window layer).

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/DcPixels.h"
#include "platform/win/WindowPixels.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

struct FakeWindow {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    HRGN region = nullptr;
    std::vector<RECT> changed;
};

FakeWindow g_window;
const HWND kWindow = reinterpret_cast<HWND>(0x5150);

}  // namespace

namespace orvo::win {

bool GetWindowPixels(HWND hwnd, WindowPixels* out) {
    if (hwnd != kWindow || g_window.pixels.empty()) return false;
    *out = WindowPixels{g_window.pixels.data(), g_window.width, g_window.height};
    return true;
}

void WindowPixelsChanged(HWND hwnd, const RECT& changed) {
    if (hwnd == kWindow) g_window.changed.push_back(changed);
}

HRGN GetWindowRegionHandle(HWND hwnd) { return hwnd == kWindow ? g_window.region : nullptr; }

}  // namespace orvo::win

namespace {

using orvo::gdi::test::Canvas;

TEST(WindowDc, BlitsLandInTheWindowClippedToItsRegionAndAreReported) {
    g_window = FakeWindow{20, 10, std::vector<uint32_t>(200, 0), nullptr, {}};
    HDC wdc = orvo::gdi::CreateWindowDc(kWindow);
    ASSERT_NE(wdc, nullptr);
    EXPECT_EQ(GetObjectType(wdc), static_cast<DWORD>(OBJ_DC));
    orvo::gdi::DcPixels px;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(wdc, &px));
    EXPECT_EQ(px.data, g_window.pixels.data());

    Canvas compose(20, 10);
    compose.Fill(0xFF112233u);
    EXPECT_TRUE(BitBlt(wdc, 2, 3, 5, 4, compose.dc, 2, 3, SRCCOPY));
    EXPECT_EQ(g_window.pixels[3 * 20 + 2], 0xFF112233u);
    EXPECT_EQ(g_window.pixels[0], 0u);
    ASSERT_EQ(g_window.changed.size(), 1u);
    EXPECT_EQ(g_window.changed[0].left, 2);
    EXPECT_EQ(g_window.changed[0].top, 3);
    EXPECT_EQ(g_window.changed[0].right, 7);
    EXPECT_EQ(g_window.changed[0].bottom, 7);

    // With a rounded window region the corner pixel stays untouched.
    g_window.region = CreateRoundRectRgn(0, 0, 20, 10, 8, 8);
    EXPECT_TRUE(BitBlt(wdc, 0, 0, 20, 10, compose.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(g_window.pixels[0], 0u);
    EXPECT_EQ(g_window.pixels[5 * 20 + 10], 0xFF112233u);
    EXPECT_EQ(g_window.pixels[5 * 20 + 19], 0u);  // the region stops one column short

    // A window DC holds no bitmap and is freed only by the window layer.
    EXPECT_EQ(SelectObject(wdc, compose.bitmap), nullptr);
    EXPECT_FALSE(DeleteDC(wdc));
    orvo::gdi::DeleteWindowDc(wdc);
    EXPECT_FALSE(BitBlt(wdc, 0, 0, 1, 1, compose.dc, 0, 0, SRCCOPY));

    // A window that is gone (no pixels) makes the drawing calls fail.
    HDC gone = orvo::gdi::CreateWindowDc(kWindow);
    g_window.pixels.clear();
    EXPECT_FALSE(BitBlt(gone, 0, 0, 1, 1, compose.dc, 0, 0, SRCCOPY));
    orvo::gdi::DeleteWindowDc(gone);
    DeleteObject(g_window.region);
    EXPECT_EQ(orvo::gdi::CreateWindowDc(nullptr), nullptr);
}

}  // namespace
