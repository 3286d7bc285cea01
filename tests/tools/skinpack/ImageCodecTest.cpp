/*
 * Builds RGBA images in memory and checks the skinpack codecs and the rule for archive entry
 * names. BuildIco output is decoded again by DecodeIco and compared pixel for pixel. Its raw bytes
 * are also read at fixed ICO header, directory and mask offsets. Truncated or corrupted icons and
 * JPEGs must fail to decode. Entry names are converted from UTF-8 to the ANSI code page before
 * EntryPath maps them to relative paths or refuses them.
 */
#include "ImageCodec.h"

#include <gtest/gtest.h>

#include "ArchiveTool.h"
#include "platform/kernel/CodePage.h"

using orvo::skinpack::RgbaImage;

namespace {

// Red is x * 7 and green is y * 11, both truncated to a byte, so x = 40 gives red 24. Alpha is 0
// wherever (x + y) % 3 == 0, which gives every image a mix of opaque and transparent pixels.
RgbaImage Gradient(int width, int height) {
    RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height * 4))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[static_cast<size_t>((y * width + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 11);
            p[2] = 200;
            p[3] = (x + y) % 3 == 0 ? 0 : 255;
        }
    }
    return image;
}

TEST(SkinpackIco, RoundTripsEveryImageWithItsMask) {
    const std::vector<RgbaImage> images = {Gradient(16, 16), Gradient(33, 7), Gradient(256, 256)};
    const orvo::Bytes ico = orvo::skinpack::BuildIco(images);
    ASSERT_GE(ico.size(), 6u);
    // Byte 4 is the low byte of the image count in the 6-byte ICO header.
    EXPECT_EQ(ico[4], 3);
    EXPECT_EQ(ico[6 + 32], 0);  // 256 is written as 0 in the directory
    const auto decoded = orvo::skinpack::DecodeIco(ico);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 3u);
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ((*decoded)[i].width, images[i].width);
        EXPECT_EQ((*decoded)[i].pixels, images[i].pixels) << i;
    }
    // The AND mask marks exactly the transparent pixels: row 0 of the 16 x 16 image is its last mask row.
    const size_t first_mask = 6 + 16 * 3 + 40 + 16 * 16 * 4;
    // The offset skips the header, three 16-byte directory entries, the 40-byte bitmap header and
    // 16 x 16 x 4 colour bytes. Mask rows are stored bottom-up, and a 16-bit row is padded to 4
    // bytes, so image row 0 sits 15 * 4 bytes in.
    const size_t last_row = first_mask + 15 * 4;
    // In row 0, x = 0, 3 and 6 are transparent, which sets bits 7, 4 and 1 of the first byte.
    EXPECT_EQ(ico[last_row], 0b10010010);
    EXPECT_TRUE(orvo::skinpack::BuildIco({}).empty());
    // An empty list gives an empty result. A side of 257 also gives an empty result, because the
    // directory can hold 256 at most (written as 0).
    EXPECT_TRUE(orvo::skinpack::BuildIco(std::vector<RgbaImage>{Gradient(257, 1)}).empty());
}

TEST(SkinpackIco, DamagedIconsDoNotDecode) {
    const orvo::Bytes ico = orvo::skinpack::BuildIco(std::vector<RgbaImage>{Gradient(16, 16)});
    // The cut lengths are: empty, the header alone, header plus directory entry, partway into the
    // 40-byte bitmap header, and one byte short of the end.
    for (size_t size : {size_t{0}, size_t{6}, size_t{22}, size_t{60}, ico.size() - 1}) {
        EXPECT_FALSE(orvo::skinpack::DecodeIco(std::span(ico).first(size))) << size;
    }
    orvo::Bytes far_offset = ico;
    // This overwrites the low byte of the entry's image offset, moving it from 22 to 255. The 1128
    // bytes of image data would then run past the end of the 1150-byte file.
    far_offset[6 + 12] = 0xFF;
    EXPECT_FALSE(orvo::skinpack::DecodeIco(far_offset));
}

TEST(SkinpackJpeg, EncodesOverBlackAndDecodesAtItsSize) {
    RgbaImage image = Gradient(40, 30);
    // Columns 0-15 become fully transparent.
    for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i + 3] = (i / 4) % 40 < 16 ? 0 : 255;
    const auto jpeg = orvo::skinpack::EncodeJpeg(image, 90);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    const auto decoded = orvo::skinpack::DecodeJpeg(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 30);
    // JPEG has no alpha, so transparent pixels are composited over black. Their blue (200 in the
    // source) drops low, while the opaque column 30 keeps it.
    EXPECT_LT(decoded->pixels[(2 * 40 + 2) * 4 + 2], 40);  // the transparent left part is black, not blue
    EXPECT_GT(decoded->pixels[(2 * 40 + 30) * 4 + 2], 160);
    EXPECT_FALSE(orvo::skinpack::DecodeJpeg(std::span(*jpeg).first(20)));
    EXPECT_FALSE(orvo::skinpack::DecodeJpeg(std::span(*jpeg).first(jpeg->size() - 10)));
    EXPECT_FALSE(orvo::skinpack::DecodePng(*jpeg));
}

TEST(SkinpackExtract, EntryNamesThatCouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* utf8_name;
        const char* path;  // empty: refused
    };
    const Case cases[] = {
        {"\\icons\\logo.png", "icons/logo.png"},
        {"\\win\\滚动条_横向_减少按钮_正常", "win/滚动条_横向_减少按钮_正常"},
        {"plain.png", "plain.png"},
        {"\\a\\..\\..\\etc\\passwd", ""},
        {"\\a\\.\\b", ""},
        {"\\a\\\\b", ""},
        {"\\", ""},
        {"", ""},
        {"\\c:\\x", ""},
        {"\\a/../../b", ""},
    };
    for (const Case& c : cases) {
        const auto path = orvo::skinpack::EntryPath(orvo::cp::Utf8ToAnsi(c.utf8_name));
        // An empty expected path means EntryPath must refuse the name.
        if (*c.path == '\0') {
            EXPECT_FALSE(path) << c.utf8_name;
        } else {
            ASSERT_TRUE(path) << c.utf8_name;
            EXPECT_EQ(path->string(), c.path);
        }
    }
}

}  // namespace
