// Window DCs on real windows of the headless display.

#include <gtest/gtest.h>

#include "platform/gdi/DcPixels.h"
#include "platform/testing/GdiInspect.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using orvo::gdi::test::Canvas;
using orvo::testing::GdiObjectType;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow(int w, int h) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"Test.GdiWindowDc";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd =
        CreateWindowExW(0, u"Test.GdiWindowDc", u"", WS_POPUP, 10, 10, w, h, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    orvo::testing::PumpMessages();
    return hwnd;
}

TEST(WindowDc, BlitsLandInTheWindowClippedToItsRegion) {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    HWND hwnd = MakeWindow(20, 10);
    HDC wdc = GetDC(hwnd);
    ASSERT_NE(wdc, nullptr);
    EXPECT_EQ(GdiObjectType(wdc), static_cast<DWORD>(OBJ_DC));
    orvo::gdi::DcPixels px;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(wdc, &px));
    EXPECT_EQ(px.width, 20);

    Canvas compose(20, 10);
    compose.Fill(0xFF112233u);
    const uint64_t before = orvo::testing::PresentCount(hwnd);
    EXPECT_TRUE(BitBlt(wdc, 2, 3, 5, 4, compose.dc, 2, 3, SRCCOPY));
    orvo::testing::Pixels shown = orvo::testing::PresentedPixels(hwnd);
    ASSERT_EQ(shown.width, 20);
    EXPECT_EQ(shown.At(2, 3), 0xFF112233u);
    EXPECT_EQ(shown.At(0, 0), 0u);
    EXPECT_GT(orvo::testing::PresentCount(hwnd), before);

    // With a rounded window region the corner pixel stays untouched.
    SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, 20, 10, 8, 8), FALSE);
    EXPECT_TRUE(BitBlt(wdc, 0, 0, 20, 10, compose.dc, 0, 0, SRCCOPY));
    shown = orvo::testing::PresentedPixels(hwnd);
    EXPECT_EQ(shown.At(0, 0), 0u);
    EXPECT_EQ(shown.At(10, 5), 0xFF112233u);
    EXPECT_EQ(shown.At(19, 5), 0u);  // the region stops one column short

    // A window DC holds no bitmap and is freed only by the window layer.
    EXPECT_EQ(SelectObject(wdc, compose.bitmap), nullptr);
    EXPECT_FALSE(DeleteDC(wdc));
    ReleaseDC(hwnd, wdc);
    DestroyWindow(hwnd);
    orvo::testing::PumpMessages();
    EXPECT_FALSE(BitBlt(wdc, 0, 0, 1, 1, compose.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(orvo::gdi::CreateWindowDc(nullptr), nullptr);
}

// The window's pixels are made when first drawn into: a window resized before and after drawing
// shows what one drawn at each size from the start shows (kept pixels, zeros where it grew).
TEST(WindowDc, PixelsMadeOnFirstDrawingMatchAWindowThatHadThemFromTheStart) {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    HWND late = MakeWindow(20, 10);
    HWND early = MakeWindow(30, 16);
    MoveWindow(late, 10, 10, 30, 16, FALSE);
    Canvas compose(30, 16);
    compose.Fill(0xFF445566u);
    for (HWND hwnd : {late, early}) EXPECT_TRUE(BitBlt(GetDC(hwnd), 3, 2, 10, 6, compose.dc, 0, 0, SRCCOPY));
    for (HWND hwnd : {late, early}) MoveWindow(hwnd, 10, 10, 40, 20, FALSE);

    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(late);
    const orvo::testing::Pixels expected = orvo::testing::PresentedPixels(early);
    ASSERT_EQ(shown.width, 40);
    ASSERT_EQ(shown.height, 20);
    EXPECT_EQ(shown.data, expected.data);
    EXPECT_EQ(shown.At(3, 2), 0xFF445566u);
    EXPECT_EQ(shown.At(35, 18), 0u);

    HWND untouched = MakeWindow(8, 4);
    const orvo::testing::Pixels blank = orvo::testing::PresentedPixels(untouched);
    EXPECT_EQ(blank.width, 8);
    EXPECT_EQ(blank.data, std::vector<uint32_t>(32, 0u));
    for (HWND hwnd : {late, early, untouched}) DestroyWindow(hwnd);
    orvo::testing::PumpMessages();
}

}  // namespace

// Shown again, a window presents at once what it drew while hidden (not the backend's copy of its last
// present until its repaint); a window never presented waits for its repaint.
TEST(WindowDc, AWindowShownAgainPresentsWhatItDrewWhileHidden) {
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    HWND hwnd = MakeWindow(20, 10);
    HDC wdc = GetDC(hwnd);
    Canvas compose(20, 10);
    compose.Fill(0xFF112233u);
    ASSERT_TRUE(BitBlt(wdc, 0, 0, 20, 10, compose.dc, 0, 0, SRCCOPY));
    ShowWindow(hwnd, SW_HIDE);
    compose.Fill(0xFF445566u);
    ASSERT_TRUE(BitBlt(wdc, 0, 0, 20, 10, compose.dc, 0, 0, SRCCOPY));
    const uint64_t hidden = orvo::testing::PresentCount(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(orvo::testing::PresentCount(hwnd), hidden + 1) << "presented within ShowWindow";
    EXPECT_EQ(orvo::testing::PresentedPixels(hwnd).At(5, 5), 0xFF445566u);
    DestroyWindow(hwnd);

    HWND fresh =
        CreateWindowExW(0, u"Test.GdiWindowDc", u"", WS_POPUP, 10, 10, 20, 10, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(fresh, SW_SHOW);
    EXPECT_EQ(orvo::testing::PresentCount(fresh), 0u);
    DestroyWindow(fresh);
}
