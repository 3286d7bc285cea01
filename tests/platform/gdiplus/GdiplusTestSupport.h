#pragma once
// A back buffer as the toolkit makes one (memory DC, 32-bpp DIB section, GDI+ graphics on the DC),
// and small pixel helpers for the GDI+ tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/PixelReadback.h"

namespace orvo::gdiplus::test {

struct BackBuffer {
    BackBuffer(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        EXPECT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
    }
    ~BackBuffer() {
        GdipDeleteGraphics(graphics);
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    orvo::testing::Pixels Read() const {
        orvo::testing::Pixels p;
        EXPECT_TRUE(orvo::testing::ReadDcPixels(dc, &p));
        return p;
    }
    uint32_t At(int x, int y) const { return Read().At(x, y); }
    void Look(const std::string& name) const { orvo::testing::SaveForLooking(Read(), name); }

    int width;
    int height;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    GpGraphics* graphics = nullptr;
};

inline void Fill(GpGraphics* g, ARGB colour, INT x, INT y, INT w, INT h) {
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(colour, &brush), Ok);
    EXPECT_EQ(GdipFillRectangleI(g, brush, x, y, w, h), Ok);
    GdipDeleteBrush(brush);
}

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Largest per-channel difference.
inline int Diff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(Channel(a, s) - Channel(b, s)));
    return worst;
}

}  // namespace orvo::gdiplus::test
