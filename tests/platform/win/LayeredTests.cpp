// Window DCs, window regions and layered windows, with the GDI layer making the pixels.

#include "WinTestSupport.h"
#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/GdiInspect.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

// A memory DC holding a width x height 32-bpp top-down section filled with one premultiplied BGRA value.
struct Source : orvo::gdi::test::Canvas {
    Source(int w, int h, uint32_t fill) : Canvas(w, h, orvo::gdi::test::Rows::TopDown) { Fill(fill); }
};

BLENDFUNCTION Blend(BYTE alpha) {
    return BLENDFUNCTION{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
}

class LayeredTest : public WinTest {};

TEST_F(LayeredTest, BlitsIntoTheWindowDcArePresented) {
    HWND hwnd = MakeShown(0, 0, 40, 30);
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(hwnd), dc);  // one DC kept for the window's life
    Source src(40, 30, 0xFF336699);
    const uint64_t before = PresentCount(hwnd);
    ASSERT_TRUE(BitBlt(dc, 5, 5, 10, 10, src.dc, 0, 0, SRCCOPY));
    EXPECT_GT(PresentCount(hwnd), before);
    const Pixels shown = PresentedPixels(hwnd);
    EXPECT_EQ(shown.At(6, 6), 0xFF336699u);
    EXPECT_EQ(shown.At(20, 20), 0u);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    DestroyWindow(hwnd);
    EXPECT_EQ(GdiObjectType(dc), 0u);  // the window DC went with the window
}

TEST_F(LayeredTest, TheRegionShapesDrawingAndHitTestingAndIsOwnedByTheWindow) {
    HWND below = MakeShown(0, 0, 100, 100);
    HWND shaped = MakeShown(0, 0, 100, 100);
    HRGN first = CreateRoundRectRgn(0, 0, 100, 100, 40, 40);
    EXPECT_EQ(SetWindowRgn(shaped, first, TRUE), 1);
    const std::vector<uint8_t> mask = RegionMask(shaped);
    ASSERT_EQ(mask.size(), 100u * 100u);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[50 * 100 + 50], 1);
    EXPECT_EQ(WindowFromPoint(POINT{1, 1}), below);  // outside the shape: falls through
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), shaped);
    Click(shaped, 1, 1);
    PumpMessages();
    EXPECT_EQ(Count(shaped, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(below, WM_LBUTTONDOWN), 1);

    Source src(100, 100, 0xFFFFFFFF);
    BitBlt(GetDC(shaped), 0, 0, 100, 100, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(PresentedPixels(shaped).At(0, 0), 0u);  // clipped to the region
    EXPECT_EQ(PresentedPixels(shaped).At(50, 50), 0xFFFFFFFFu);

    SetWindowRgn(shaped, CreateRectRgn(0, 0, 10, 10), FALSE);
    EXPECT_EQ(GdiObjectType(first), 0u);  // the replaced region was deleted
    SetWindowRgn(shaped, nullptr, FALSE);
    EXPECT_TRUE(RegionMask(shaped).empty());
    BringWindowToTop(shaped);  // the click activated `below`, which came to the top
    EXPECT_EQ(WindowFromPoint(POINT{0, 0}), shaped);
}

TEST_F(LayeredTest, UpdateLayeredWindowReplacesTheImageScaledByTheConstantAlpha) {
    HWND hwnd = MakeShown(10, 10, 20, 20);
    Source src(64, 64, 0x80402010);  // half-transparent, premultiplied
    POINT pos{200, 100};
    SIZE size{32, 16};
    POINT origin{0, 0};
    BLENDFUNCTION blend = Blend(128);
    EXPECT_FALSE(UpdateLayeredWindow(hwnd, nullptr, &pos, &size, src.dc, &origin, 0, &blend, ULW_ALPHA));

    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
    EXPECT_FALSE(IsShownByBackend(hwnd));
    Log().clear();
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, GetDC(hwnd), &pos, &size, src.dc, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_TRUE(IsShownByBackend(hwnd));
    const Pixels shown = PresentedPixels(hwnd);
    ASSERT_EQ(shown.width, 32);
    ASSERT_EQ(shown.height, 16);
    EXPECT_EQ(shown.At(3, 3), 0x40201008u);
    EXPECT_EQ(LayeredConstantAlpha(hwnd), 128);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.right, 232);
    EXPECT_EQ(Count(hwnd, WM_MOVE) + Count(hwnd, WM_SIZE), 0);

    // A source rectangle beyond the source bitmap fails and keeps the image.
    POINT far{40, 0};
    EXPECT_FALSE(UpdateLayeredWindow(hwnd, nullptr, &pos, &size, src.dc, &far, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(PresentedPixels(hwnd).At(3, 3), 0x40201008u);

    // Painting does not reach a window that UpdateLayeredWindow presents.
    InvalidateRect(hwnd, nullptr, TRUE);
    Source white(32, 16, 0xFFFFFFFF);
    BitBlt(GetDC(hwnd), 0, 0, 32, 16, white.dc, 0, 0, SRCCOPY);
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0);
    EXPECT_EQ(PresentedPixels(hwnd).At(3, 3), 0x40201008u);
}

// A window given the same image again, blended the same way, takes only the pixels that changed:
// nothing is presented for an unchanged image, and the changed pixels show blended like the rest.
TEST_F(LayeredTest, UpdateLayeredWindowPresentsOnlyWhenThePixelsChange) {
    HWND hwnd = MakeShown(10, 10, 40, 30);
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
    Source src(40, 30, 0xFF102030);
    SIZE size{40, 30};
    POINT origin{0, 0};
    const auto update = [&](BYTE alpha) {
        BLENDFUNCTION blend = Blend(alpha);
        return UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, src.dc, &origin, 0, &blend, ULW_ALPHA);
    };
    const auto block = [&](int left, int top, uint32_t value) {
        for (int y = top; y < top + 2; ++y) {
            for (int x = left; x < left + 3; ++x) src.bits[y * src.width + x] = value;
        }
    };
    ASSERT_TRUE(update(255));
    const uint64_t first = PresentCount(hwnd);
    ASSERT_TRUE(update(255));
    EXPECT_EQ(PresentCount(hwnd), first) << "an unchanged image is not presented again";

    block(5, 7, 0x80402010);
    ASSERT_TRUE(update(255));
    EXPECT_EQ(PresentCount(hwnd), first + 1);
    Pixels shown = PresentedPixels(hwnd);
    EXPECT_EQ(shown.At(5, 7), 0x80402010u);
    EXPECT_EQ(shown.At(7, 8), 0x80402010u);
    EXPECT_EQ(shown.At(8, 8), 0xFF102030u);
    EXPECT_EQ(shown.At(5, 9), 0xFF102030u);

    // Another constant alpha blends everything anew; a change after it is blended the same way.
    ASSERT_TRUE(update(128));
    EXPECT_EQ(PresentCount(hwnd), first + 2);
    block(30, 20, 0xFFFFFFFF);
    ASSERT_TRUE(update(128));
    EXPECT_EQ(PresentCount(hwnd), first + 3);
    shown = PresentedPixels(hwnd);
    EXPECT_EQ(shown.At(30, 20), 0x80808080u);
    EXPECT_EQ(shown.At(5, 7), 0x40201008u);
    EXPECT_EQ(shown.At(0, 0), 0x80081018u);
}

// A source drawn into only through the DC layer tells each window what was drawn since that window
// last took it: only that is compared, every change still shows, and an unchanged image presents
// nothing. A second reader in between, another bitmap or a pointer handed out means comparing whole.
TEST_F(LayeredTest, UpdateLayeredWindowComparesOnlyWhatWasDrawnSinceItsLastTake) {
    const auto make_layered = [&](int left) {
        HWND hwnd = MakeShown(left, 10, 40, 30);
        SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
        return hwnd;
    };
    HWND hwnd = make_layered(10);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = NewBitmap(40, 30);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    Source ground(40, 30, 0xFF102030);
    Source patch(3, 2, 0x80402010);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 40, 30, ground.dc, 0, 0, SRCCOPY));
    SIZE size{40, 30};
    POINT origin{0, 0};
    const auto update = [&](HWND window) {
        BLENDFUNCTION blend = Blend(255);
        return UpdateLayeredWindow(window, nullptr, nullptr, &size, dc, &origin, 0, &blend, ULW_ALPHA);
    };
    const auto compared = [](HWND window) {
        const RECT r = LayeredComparedArea(window);
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    const std::vector<LONG> whole{0, 0, 40, 30};
    const std::vector<LONG> nothing{0, 0, 0, 0};
    const std::vector<LONG> patch_area{5, 7, 8, 9};

    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole) << "the first image is taken whole";
    const uint64_t first = PresentCount(hwnd);
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), nothing) << "nothing drawn: nothing compared";
    EXPECT_EQ(PresentCount(hwnd), first);

    ASSERT_TRUE(BitBlt(dc, 5, 7, 3, 2, patch.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), patch_area);
    EXPECT_EQ(PresentCount(hwnd), first + 1);
    Pixels shown = PresentedPixels(hwnd);
    EXPECT_EQ(shown.At(5, 7), 0x80402010u);
    EXPECT_EQ(shown.At(7, 8), 0x80402010u);
    EXPECT_EQ(shown.At(8, 8), 0xFF102030u);

    ASSERT_TRUE(BitBlt(dc, 5, 7, 3, 2, patch.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), patch_area);
    EXPECT_EQ(PresentCount(hwnd), first + 1) << "drawn again with the same pixels: nothing presented";

    // Another window takes the same bitmap in between: the first compares whole and sees the change.
    HWND other = make_layered(100);
    ASSERT_TRUE(update(other));
    ASSERT_TRUE(BitBlt(dc, 30, 20, 3, 2, patch.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(update(other));
    EXPECT_EQ(compared(other), (std::vector<LONG>{30, 20, 33, 22}));
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole);
    EXPECT_EQ(PresentedPixels(hwnd).At(31, 21), 0x80402010u);

    // Another bitmap in the same DC is compared whole.
    HBITMAP second = NewBitmap(40, 30);
    SelectObject(dc, second);
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole);
    EXPECT_EQ(PresentedPixels(hwnd).At(0, 0), 0u);
    SelectObject(dc, bitmap);
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole);
    EXPECT_EQ(PresentedPixels(hwnd).At(0, 0), 0xFF102030u);

    // Once its pixels were handed out as a pointer, the bitmap is always compared whole.
    orvo::gdi::DcPixels px;
    ASSERT_TRUE(orvo::gdi::GetDcPixels(dc, &px));
    px.data[2 * (px.stride / 4) + 1] = 0xFFFFFFFF;
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole);
    EXPECT_EQ(PresentedPixels(hwnd).At(1, 2), 0xFFFFFFFFu);
    ASSERT_TRUE(update(hwnd));
    EXPECT_EQ(compared(hwnd), whole);

    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(second);
}

// However the blend changes between updates (a fade in and out, an owned popup's constant alpha,
// a colour key, forced opacity) and however little of the source changes each time, a window shows
// and hit-tests exactly what a window given its last source and blend whole does, the first
// picture after it is shown again included.
TEST_F(LayeredTest, ChangedPartsShowWhatTheWholeImageShowsForEveryBlend) {
    struct Case {
        const char* name;
        DWORD flags;
        BYTE format;  // AC_SRC_ALPHA: per-pixel alpha
        std::vector<BYTE> alphas;
    };
    const std::vector<Case> cases{
        {"per-pixel alpha", ULW_ALPHA, AC_SRC_ALPHA, {255, 255, 255, 255}},
        {"a fade in and back out", ULW_ALPHA, AC_SRC_ALPHA, {40, 128, 128, 255, 255, 200}},
        {"constant alpha alone", ULW_ALPHA, 0, {255, 128, 128, 255}},
        {"a colour key", ULW_ALPHA | ULW_COLORKEY, AC_SRC_ALPHA, {255, 255, 160}},
        {"forced opacity", ULW_OPAQUE, AC_SRC_ALPHA, {255, 255}},
        {"no blend", 0, AC_SRC_ALPHA, {255, 255}},
    };
    const COLORREF key = RGB(0x30, 0x20, 0x10);
    const uint32_t patches[] = {0x80402010u, 0x00000000u, 0xFF302010u, 0x20202020u, 0xFFFFFFFFu};
    SIZE size{40, 30};
    POINT origin{0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make_layered = [&](int left) {
            HWND hwnd = MakeShown(left, 10, 40, 30);
            SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
            return hwnd;
        };
        Source src(40, 30, 0xC0603010);
        const auto update = [&](HWND hwnd, BYTE alpha) {
            BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, c.format};
            return UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, src.dc, &origin, key, &blend, c.flags);
        };
        HWND hwnd = make_layered(10);
        int step = 0;
        for (const BYTE alpha : c.alphas) {
            const uint32_t value = patches[step % std::size(patches)];
            for (int y = 3 + step; y < 6 + step; ++y) {
                for (int x = 2 * step; x < 2 * step + 5; ++x) src.bits[y * src.width + x] = value;
            }
            ++step;
            ASSERT_TRUE(update(hwnd, alpha));
            if (step == 2) ShowWindow(hwnd, SW_HIDE);
            if (step == 3) ShowWindow(hwnd, SW_SHOW);
        }
        HWND whole = make_layered(100);
        ASSERT_TRUE(update(whole, c.alphas.back()));
        // Each source pixel by the blend's rules, at a constant alpha.
        const auto blended = [&](BYTE alpha) {
            std::vector<uint32_t> out;
            for (int i = 0; i < src.width * src.height; ++i) {
                const uint32_t px = src.bits[i];
                const auto scale = [](uint32_t p, uint32_t a) {
                    uint32_t r = 0;
                    for (int shift = 0; shift < 32; shift += 8) r |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
                    return r;
                };
                if ((c.flags & ULW_COLORKEY) && (px & 0x00FFFFFF) == 0x302010u) {
                    out.push_back(0);
                } else if (c.flags & ULW_OPAQUE || !(c.flags & ULW_ALPHA)) {
                    out.push_back(px | 0xFF000000u);
                } else {
                    out.push_back(scale(c.format == AC_SRC_ALPHA ? px : px | 0xFF000000u, alpha));
                }
            }
            return out;
        };
        EXPECT_EQ(PresentedPixels(whole).data, blended(c.alphas.back()));
        EXPECT_EQ(LayeredScreenPixels(whole).data, blended(255));
        EXPECT_EQ(PresentedPixels(hwnd).data, PresentedPixels(whole).data);
        EXPECT_EQ(LayeredScreenPixels(hwnd).data, LayeredScreenPixels(whole).data);
        ShowWindow(hwnd, SW_HIDE);
        ShowWindow(hwnd, SW_SHOW);
        EXPECT_EQ(LayeredScreenPixels(hwnd).data, LayeredScreenPixels(whole).data) << "shown again";
        DestroyWindow(hwnd);
        DestroyWindow(whole);
    }
}

TEST_F(LayeredTest, FullyTransparentPixelsLetClicksThrough) {
    HWND below = MakeShown(0, 0, 50, 50);
    HWND layered = MakeShown(0, 0, 50, 50);
    SetWindowLongA(layered, GWL_EXSTYLE, static_cast<LONG>(WS_EX_LAYERED));
    Source src(50, 50, 0xFF000000);
    std::fill(src.bits, src.bits + 50 * 10, 0u);  // the top ten rows are fully transparent
    SIZE size{50, 50};
    POINT origin{0, 0};
    BLENDFUNCTION blend = Blend(255);
    ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, src.dc, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), below);
    EXPECT_EQ(WindowFromPoint(POINT{5, 25}), layered);
    Click(layered, 5, 5);
    Click(layered, 5, 25);
    PumpMessages();
    EXPECT_EQ(Count(below, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Count(layered, WM_LBUTTONDOWN), 1);
}

}  // namespace
}  // namespace orvo::wintest
