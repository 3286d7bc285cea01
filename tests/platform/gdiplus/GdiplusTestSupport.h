#pragma once
// A back buffer as the toolkit makes one (memory DC, 32-bpp DIB section, GDI+ graphics on the DC),
// and small pixel helpers for the GDI+ tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/PixelReadback.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace orvo::gdiplus::test {

// A premultiplied picture with transparent and translucent pixels among opaque ones.
inline std::vector<std::uint32_t> MixedAlphaPicture(int width, int height, int seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = (x * 3 + y * 5 + seed) % 11 == 0 ? 0x70 : (x + y) % 17 == 0 ? 0 : 0xFF;
            const std::uint32_t r = ((x * 7 + y * 3 + seed) & 255) * a / 255;
            const std::uint32_t g = ((x * y + seed * 3) & 255) * a / 255;
            const std::uint32_t b = (((x ^ y) * 5 + seed) & 255) * a / 255;
            pixels[static_cast<std::size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

struct BackBuffer : orvo::gdi::test::Canvas {
    BackBuffer(int w, int h) : Canvas(w, h) { EXPECT_EQ(GdipCreateFromHDC(dc, &graphics), Ok); }
    ~BackBuffer() { GdipDeleteGraphics(graphics); }

    orvo::testing::Pixels Read() const {
        orvo::testing::Pixels p;
        EXPECT_TRUE(orvo::testing::ReadDcPixels(dc, &p));
        return p;
    }
    uint32_t At(int x, int y) const { return Read().At(x, y); }
    void Look(const std::string& name) const { orvo::testing::SaveForLooking(Read(), name); }

    GpGraphics* graphics = nullptr;
};

inline void Fill(GpGraphics* g, ARGB colour, INT x, INT y, INT w, INT h) {
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(colour, &brush), Ok);
    EXPECT_EQ(GdipFillRectangleI(g, brush, x, y, w, h), Ok);
    GdipDeleteBrush(brush);
}

using orvo::gdi::test::Channel;

// Largest per-channel difference.
inline int Diff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(Channel(a, s) - Channel(b, s)));
    return worst;
}

}  // namespace orvo::gdiplus::test
