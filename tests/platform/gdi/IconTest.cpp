/*
 * Builds icon and cursor images as bytes, a small 32-bit DIB written by hand and a PNG made by the
 * codec, turns them into handles with CreateIconFromResource or CreateIconFromResourceEx, and
 * reads them back with GetIconPixels to check size, pixel values, the icon or cursor flag and the
 * hotspot. Destroyed handles and malformed or truncated bytes must give failure or null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

// A 2x2 32-bit icon image (doubled height, alpha in the pixels, empty AND mask).
std::vector<uint8_t> DibIcon() {
    std::vector<uint8_t> dib = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    // Pads the header to 40 bytes with zeros; the pixels follow it.
    dib.resize(40, 0);
    for (uint32_t p : {0xFFFF0000u, 0xFFFF0000u, 0x800000FFu, 0x00000000u}) {  // bottom row first
        // Each pixel is appended low byte first.
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<uint8_t>(p >> (8 * i)));
    }
    dib.resize(dib.size() + 8, 0);
    return dib;
}

std::vector<uint8_t> PngIcon(int size) {
    orvo::codec::Image image;
    image.Allocate(size, size);
    image.has_alpha = true;
    for (int i = 0; i < size * size; ++i) image.pixels[static_cast<size_t>(i)] = 0xFF00FF00u;
    std::vector<uint8_t> png;
    orvo::codec::EncodePng(image, &png);
    return png;
}

TEST(Icon, FromDibAndPngImagesKeepPixels) {
    std::vector<uint8_t> dib = DibIcon();
    HICON icon = CreateIconFromResource(dib.data(), static_cast<DWORD>(dib.size()), TRUE, 0x00030000);
    ASSERT_NE(icon, nullptr);
    orvo::gdi::IconPixels px;
    ASSERT_TRUE(orvo::gdi::GetIconPixels(icon, &px));
    EXPECT_EQ(px.width, 2);
    // Rows come back top-down: pixels[0] is the first pixel of the upper row, listed third above
    // as 0x800000FF, and its blue 0xFF times alpha 0x80 / 0xFF gives 0x80.
    EXPECT_EQ(px.pixels[0], 0x80000080u);  // top-left: blue at half alpha, premultiplied
    EXPECT_EQ(px.pixels[1], 0u);
    // pixels[2] starts the second row, the bottom one that was listed first.
    EXPECT_EQ(px.pixels[2], 0xFFFF0000u);
    EXPECT_TRUE(px.is_icon);

    EXPECT_TRUE(DestroyIcon(icon));
    // A second destroy of the same handle fails, and so does reading it.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(orvo::gdi::GetIconPixels(icon, &px));

    std::vector<uint8_t> png = PngIcon(48);
    icon = CreateIconFromResourceEx(png.data(), static_cast<DWORD>(png.size()), TRUE, 0x00030000, 16, 16, 0);
    ASSERT_TRUE(orvo::gdi::GetIconPixels(icon, &px));
    EXPECT_EQ(px.width, 16);  // scaled to the size asked for
    // Index 8 * 16 + 8 is the pixel at (8, 8), the middle of the 16 by 16 result.
    EXPECT_EQ(px.pixels[8 * 16 + 8], 0xFF00FF00u);
    DestroyIcon(icon);
}

TEST(Icon, CursorsCarryTheirHotspot) {
    // A cursor's bytes start with its hotspot, x then y as 16-bit little-endian values, ahead of
    // the image.
    std::vector<uint8_t> bytes = {3, 0, 1, 0};
    std::vector<uint8_t> dib = DibIcon();
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    HICON cursor = CreateIconFromResource(bytes.data(), static_cast<DWORD>(bytes.size()), FALSE, 0x00030000);
    orvo::gdi::IconPixels px;
    ASSERT_TRUE(orvo::gdi::GetIconPixels(cursor, &px));
    EXPECT_FALSE(px.is_icon);
    EXPECT_EQ(px.hotspot.x, 3);
    EXPECT_EQ(px.hotspot.y, 1);
    EXPECT_TRUE(DestroyIcon(cursor));
}

TEST(Icon, BadImageBytesGiveNull) {
    std::vector<uint8_t> dib = DibIcon();
    std::vector<uint8_t> png = PngIcon(4);
    struct Case {
        const char* name;
        const BYTE* bits;
        DWORD size;
        DWORD version;
    };
    const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : {Case{"null", nullptr, 10, 0x30000}, Case{"empty", dib.data(), 0, 0x30000},
                          Case{"junk", junk, sizeof(junk), 0x30000}, Case{"truncated dib", dib.data(), 50, 0x30000},
                          Case{"truncated png", png.data(), 30, 0x30000},
                          Case{"bad version", dib.data(), static_cast<DWORD>(dib.size()), 0x40000}}) {
        // Each case must be refused: no bytes, too few, unparseable, cut short, or a version other
        // than 0x00030000.
        EXPECT_EQ(CreateIconFromResource(c.bits, c.size, TRUE, c.version), nullptr) << c.name;
    }
    EXPECT_EQ(CreateIconFromResource(junk, 3, FALSE, 0x30000), nullptr);  // no room for the hotspot
}

}  // namespace
