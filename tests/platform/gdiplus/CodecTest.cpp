#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/Log.h"
#include "platform/testing/CraftedPictures.h"

namespace {

using namespace orvo::codec;

Image MakeImage(int w, int h, bool alpha) {
    Image image;
    EXPECT_TRUE(image.Allocate(w, h));
    image.has_alpha = alpha;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t a = alpha ? static_cast<uint32_t>((x * 255) / (w - 1)) : 255;
            const uint32_t straight =
                (a << 24) | (static_cast<uint32_t>(x * 40) << 16) | (static_cast<uint32_t>(y * 50) << 8) | 0x80u;
            image.Row(y)[x] = PremultiplyPixel(straight);
        }
    }
    return image;
}

int MaxChannelDiff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
    }
    return worst;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST(Codec, PngRoundTripKeepsPixels) {
    for (bool alpha : {false, true}) {
        const Image source = MakeImage(6, 5, alpha);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodePng(source, &bytes));
        EXPECT_EQ(DetectFormat(bytes.data(), bytes.size()), ImageFormat::Png);
        Image decoded;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &decoded));
        ASSERT_EQ(decoded.width, 6);
        ASSERT_EQ(decoded.height, 5);
        EXPECT_EQ(decoded.has_alpha, alpha);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Premultiplied storage rounds faint colours; opaque pixels come back exactly.
                const int tolerance = (source.Row(y)[x] >> 24) == 255 ? 0 : 2;
                EXPECT_LE(MaxChannelDiff(decoded.Row(y)[x], source.Row(y)[x]), tolerance) << x << "," << y;
            }
        }
    }
}

TEST(Codec, JpegRoundTripIsClose) {
    Image source;
    ASSERT_TRUE(source.Allocate(16, 16));
    for (int i = 0; i < 256; ++i) source.pixels[static_cast<size_t>(i)] = i < 128 ? 0xFFC03020u : 0xFF2040A0u;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeJpeg(source, 90, &bytes));
    Image decoded;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &decoded));
    EXPECT_EQ(decoded.format, ImageFormat::Jpeg);
    EXPECT_FALSE(decoded.has_alpha);
    EXPECT_LE(MaxChannelDiff(decoded.Row(2)[5], 0xFFC03020u), 8);
    EXPECT_LE(MaxChannelDiff(decoded.Row(13)[5], 0xFF2040A0u), 8);
}

TEST(Codec, BmpFilesOfSeveralDepths) {
    // 2x2, 24 bits, bottom-up: the first stored row is the bottom one.
    const uint8_t bmp24[] = {'B', 'M', 70,  0,   0,   0,   0, 0, 0, 0, 54, 0, 0, 0,  // file header
                             40,  0,   0,   0,   2,   0,   0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
                             16,  0,   0,   0,   0,   0,   0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // info header
                             0,   0,   255, 0,   255, 0,   0, 0,   // bottom row: red, green
                             255, 0,   0,   255, 255, 255, 0, 0};  // top row: blue, white
    static_assert(sizeof(bmp24) == 70);
    Image image;
    ASSERT_TRUE(DecodeImage(bmp24, sizeof(bmp24), &image));
    EXPECT_EQ(image.Row(0)[0], 0xFF0000FFu);
    EXPECT_EQ(image.Row(0)[1], 0xFFFFFFFFu);
    EXPECT_EQ(image.Row(1)[0], 0xFFFF0000u);
    EXPECT_EQ(image.Row(1)[1], 0xFF00FF00u);

    // 3x1, 8 bits with two palette entries, run-length coded: three pixels of index 1.
    const uint8_t rle8[] = {'B', 'M', 68, 0, 0,  0,  0,  0, 0, 0, 62, 0, 0, 0,  //
                            40,  0,   0,  0, 3,  0,  0,  0, 1, 0, 0,  0, 1, 0, 8, 0, 1, 0, 0, 0,
                            6,   0,   0,  0, 0,  0,  0,  0, 0, 0, 0,  0, 2, 0, 0, 0, 0, 0, 0, 0,  //
                            0,   0,   0,  0, 10, 20, 30, 0,  // palette: black, (30, 20, 10)
                            3,   1,   0,  1};                // run of 3 x index 1, end of bitmap
    static_assert(sizeof(rle8) == 66);
    ASSERT_TRUE(DecodeImage(rle8, sizeof(rle8), &image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.Row(0)[2], 0xFF1E140Au);

    // The encoder's output reads back (32 bits with alpha is read as RGB, as GDI+ does).
    const Image source = MakeImage(3, 2, false);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeBmp(source, &bytes));
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.Row(1)[2], source.Row(1)[2]);
}

TEST(Codec, GifFirstFrameWithInterlaceAndTransparency) {
    // 1x9, interlaced, rows red, green, blue, red, green, blue, red, green, white.
    const uint8_t rows[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x09, 0x00, 0xf1, 0x03, 0x00,
                            0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x21,
                            0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                            0x00, 0x09, 0x00, 0x40, 0x02, 0x05, 0xc4, 0x22, 0x10, 0x20, 0x51, 0x00, 0x3b};
    static_assert(sizeof(rows) == 52);
    Image image;
    ASSERT_TRUE(DecodeImage(rows, sizeof(rows), &image));
    ASSERT_EQ(image.height, 9);
    const uint32_t expected[9] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u,
                                  0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu};
    for (int y = 0; y < 9; ++y) EXPECT_EQ(image.Row(y)[0], expected[y]) << y;

    // 5x4 with transparent index 2: only (0, 0) red and (4, 3) blue are drawn.
    const uint8_t transparent[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x05, 0x00, 0x04, 0x00, 0xf1, 0x00, 0x00,
                                   0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21,
                                   0xf9, 0x04, 0x01, 0x00, 0x00, 0x02, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x05,
                                   0x00, 0x04, 0x00, 0x00, 0x02, 0x05, 0x84, 0x8e, 0xa9, 0x18, 0x05, 0x00, 0x3b};
    static_assert(sizeof(transparent) == 52);
    ASSERT_TRUE(DecodeImage(transparent, sizeof(transparent), &image));
    EXPECT_EQ(image.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(image.Row(3)[4], 0xFF0000FFu);
    EXPECT_EQ(image.Row(1)[1], 0u);
}

// An .ico file with a 2x2 32-bit DIB entry and a 3x3 PNG entry.
std::vector<uint8_t> MakeIco() {
    std::vector<uint8_t> dib = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    dib.resize(40, 0);
    const uint32_t px[4] = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFFFFFFFFu};  // bottom row first
    for (uint32_t p : px) {
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<uint8_t>(p >> (8 * i)));
    }
    dib.resize(dib.size() + 8, 0);  // AND mask, two rows of 4 bytes
    std::vector<uint8_t> png;
    EncodePng(MakeImage(3, 3, true), &png);
    std::vector<uint8_t> ico = {0, 0, 1, 0, 2, 0};
    auto entry = [&](uint8_t w, size_t bytes, size_t offset) {
        const uint8_t e[16] = {w,
                               w,
                               0,
                               0,
                               1,
                               0,
                               32,
                               0,
                               static_cast<uint8_t>(bytes),
                               static_cast<uint8_t>(bytes >> 8),
                               0,
                               0,
                               static_cast<uint8_t>(offset),
                               static_cast<uint8_t>(offset >> 8),
                               0,
                               0};
        ico.insert(ico.end(), e, e + 16);
    };
    entry(2, dib.size(), 38);
    entry(3, png.size(), 38 + dib.size());
    ico.insert(ico.end(), dib.begin(), dib.end());
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

TEST(Codec, IconImagesAndIcoFiles) {
    const std::vector<uint8_t> ico = MakeIco();
    Image image;
    ASSERT_TRUE(DecodeImage(ico.data(), ico.size(), &image));
    EXPECT_EQ(image.width, 3);  // the largest entry
    EXPECT_EQ(image.format, ImageFormat::Ico);

    // The DIB entry alone, as CreateIconFromResource gets it: alpha kept and premultiplied.
    ASSERT_TRUE(DecodeIconImage(ico.data() + 38, 40 + 16 + 8, &image));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.Row(1)[0], 0x80800000u);
    EXPECT_EQ(image.Row(1)[1], 0xFF00FF00u);
    EXPECT_EQ(image.Row(0)[0], 0u);

    // Without alpha in its pixels, the AND mask decides: here a 24-bit 1x1 image masked out.
    const uint8_t masked[] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0,  0,  0,  0, 0,    0, 0, 0,
                              0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 10, 20, 30, 0, 0x80, 0, 0, 0};
    static_assert(sizeof(masked) == 48);
    ASSERT_TRUE(DecodeIconImage(masked, sizeof(masked), &image));
    EXPECT_EQ(image.Row(0)[0], 0u);
}

TEST(Codec, MalformedInputFailsCleanly) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(MakeImage(2, 2, false), &png));
    std::vector<uint8_t> huge_png = png;  // IHDR claims 60000 x 60000, with a valid checksum
    PutBe32(huge_png.data() + 16, 60000);
    PutBe32(huge_png.data() + 20, 60000);
    PutBe32(huge_png.data() + 29, Crc32(huge_png.data() + 12, 17));

    std::vector<uint8_t> huge_bmp(54, 0);
    huge_bmp[0] = 'B';
    huge_bmp[1] = 'M';
    huge_bmp[14] = 40;
    PutBe32(huge_bmp.data() + 18, 0x60EA0000u);  // 60000 little-endian
    PutBe32(huge_bmp.data() + 22, 0x60EA0000u);
    huge_bmp[26] = 1;
    huge_bmp[28] = 24;

    const uint8_t huge_gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x60, 0xEA, 0x60, 0xEA, 0,    0,    0, 0x2c, 0,
                                0,   0,   0,   1,   0,   1,   0,    0,    2,    2,    0x44, 0x01, 0, 0x3b};
    const uint8_t bad_ico[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 6, 0, 0, 0};
    const uint8_t odd_depth[] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 7, 0};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2))},
        {"huge png", huge_png},
        {"huge bmp", huge_bmp},
        {"huge gif", std::vector<uint8_t>(huge_gif, huge_gif + sizeof(huge_gif))},
        {"ico entry outside", std::vector<uint8_t>(bad_ico, bad_ico + sizeof(bad_ico))},
        {"jpeg header only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}},
        {"bmp header only", {'B', 'M', 0, 0}},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), &image)) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
    }
    Image image;
    EXPECT_FALSE(DecodeIconImage(odd_depth, sizeof(odd_depth), &image));
    EXPECT_FALSE(DecodeImage(nullptr, 10, &image));
}

// Every picture is held to 8192 a side and 16 M pixels by what its reader finds before anything is
// allocated: a refusal is one log line; a JPEG over the bound comes at the largest of a half, a
// quarter or an eighth that fits; a picture just within the bound decodes whole.
TEST(Codec, PicturesAreHeldToTheBoundBeforeTheyAreAllocated) {
    using namespace orvo::testing;
    struct Case {
        const char* name;
        PictureBytes bytes;
        DecodeStatus status;
        int width = 0;  // when decoded
        int height = 0;
    };
    const Case cases[] = {
        {"GIF frame 2599 x 11777 on a screen with a zero side", GifWithFrame(2599, 0, 0, 0, 2599, 11777),
         DecodeStatus::OverBound},
        {"GIF screen a pixel wider than the bound", GifWithFrame(8193, 1, 0, 0, 1, 1), DecodeStatus::OverBound},
        {"GIF frame 8000 x 4000 outside a 1 x 1 screen", GifWithFrame(1, 1, 0, 0, 8000, 4000), DecodeStatus::Decoded, 1,
         1},
        {"GIF frame placed past its screen", GifWithFrame(16, 16, 60000, 60000, 65535, 65535), DecodeStatus::Decoded,
         16, 16},
        {"GIF screen of 4096 x 4096, at the bound", GifWithFrame(4096, 4096, 0, 0, 1, 1), DecodeStatus::Decoded, 4096,
         4096},
        {"PNG header claiming 8192 x 4096", PngClaiming(8192, 4096), DecodeStatus::OverBound},
        {"PNG header claiming 8193 x 1", PngClaiming(8193, 1), DecodeStatus::OverBound},
        {"PNG header within the bound over one pixel of data", PngClaiming(8192, 2048), DecodeStatus::Unreadable},
        {"PNG of 4096 x 4096, at the bound", LargePng(4096, 4096), DecodeStatus::Decoded, 4096, 4096},
        {"BMP header claiming 5000 x 4000", BmpClaiming(5000, -4000), DecodeStatus::OverBound},
        {"BMP header within the bound without its pixels", BmpClaiming(8192, -2048), DecodeStatus::Unreadable},
        {"ICO wrapping a PNG claiming 5000 x 5000", IcoWrapping(PngClaiming(5000, 5000)), DecodeStatus::OverBound},
        {"ICO wrapping a PNG of 300 x 200", IcoWrapping(LargePng(300, 200)), DecodeStatus::Decoded, 300, 200},
        {"JPEG claiming 65500 x 65500 behind a stray byte", JpegClaiming(65500, 65500, true), DecodeStatus::OverBound},
        {"JPEG claiming 5000 x 5000 behind a stray byte", JpegClaiming(5000, 5000, true), DecodeStatus::Decoded, 2500,
         2500},
        {"JPEG photo of 6000 x 4000", LargeJpeg(6000, 4000), DecodeStatus::Decoded, 3000, 2000},
        {"progressive JPEG photo of 6000 x 4000", LargeJpeg(6000, 4000, true), DecodeStatus::Decoded, 3000, 2000},
        {"JPEG a pixel over the bound", LargeJpeg(4097, 4096), DecodeStatus::Decoded, 2049, 2048},
        {"JPEG of 4096 x 4096, at the bound", LargeJpeg(4096, 4096), DecodeStatus::Decoded, 4096, 4096},
    };
    const std::string log =
        (std::filesystem::temp_directory_path() / ("orvo-codec-bound-" + std::to_string(getpid()) + ".log")).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::filesystem::remove(log);
        orvo::SetLogTarget(log);
        Image image;
        const DecodeResult result = DecodeImage(c.bytes.data(), c.bytes.size(), &image);
        orvo::SetLogTarget("");
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(lines.size(), c.status == DecodeStatus::OverBound ? 1u : 0u);
        if (c.status != DecodeStatus::Decoded) {
            EXPECT_EQ(image.pixels, nullptr);
            continue;
        }
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(PictureSizeAllowed(image.width, image.height));
        if (c.bytes.size() > 1000) {
            // The photos keep their two halves, scaled or not (the crafted headers hold no picture).
            EXPECT_LE(MaxChannelDiff(image.Row(image.height / 2)[2], kLeftColour), 12);
            EXPECT_LE(MaxChannelDiff(image.Row(image.height / 2)[image.width - 3], kRightColour), 12);
        }
    }
    std::filesystem::remove(log);
}

// A frame that reaches past its screen is drawn where it lies on the canvas, and only there.
TEST(Codec, AGifFrameIsClippedToItsScreen) {
    const orvo::testing::PictureBytes gif = orvo::testing::GifWithFrame(3, 2, 2, 1, 8000, 4000);
    Image image;
    ASSERT_TRUE(DecodeImage(gif.data(), gif.size(), &image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.Row(1)[2], 0xFF2030C0u) << "the frame's one pixel of data, colour 0";
    EXPECT_EQ(image.Row(0)[0], 0u);
    EXPECT_EQ(image.Row(1)[1], 0u);
}

// The diagnostics lines a piece of work leaves.
std::vector<std::string> LogLinesOf(const std::function<void()>& work) {
    const std::string log =
        (std::filesystem::temp_directory_path() / ("orvo-codec-work-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    orvo::SetLogTarget(log);
    work();
    orvo::SetLogTarget("");
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(log);
    return lines;
}

// A colour progression of `count` scans that reads no coefficient twice at one bit: the DC of all
// three components, then single AC coefficients of the two chroma components, each first at bit 3
// and refined down to bit 0.
std::vector<orvo::testing::JpegScan> ChromaProgression(std::size_t count) {
    std::vector<orvo::testing::JpegScan> scans = {{{0, 1, 2}, 0, 0, 0, 0}};
    for (int component = 1; component <= 2; ++component) {
        for (int k = 1; k < 64; ++k) {
            scans.push_back({{component}, k, k, 0, 3});
            for (int bit = 2; bit >= 0; --bit) scans.push_back({{component}, k, k, bit + 1, bit});
        }
    }
    scans.resize(count);
    return scans;
}

// The work of a JPEG is bounded, not only its size, and the bound is the same for every picture: past
// 500 scans, once its scans read a coefficient in more than 14 scans (more than a valid progression
// can), once they walk more blocks in all than a standard progression of the largest picture kept
// needs (about 100 M: 99 scans over a million blocks are over it, 6 over 16 M are not), or with more
// blocks of coefficients to keep than the limit, it is refused with one line that gives the reason, at
// its own size or at the size it is drawn at. A valid progression of up to 100 scans of a photo
// decodes, flat or detailed.
TEST(Codec, AJpegIsRefusedForItsWork) {
    using namespace orvo::testing;
    // Six scans (each component's DC, then each one's AC); scan 1 is the DC of one chroma component,
    // the cheapest a scan can be.
    const PictureBytes six_scans = PhotoJpeg(64, 48, {.progressive = true, .scan_per_component = true});
    // Ten scans, the last a refinement of the luminance's AC, the dearest.
    const PictureBytes ten_scans = LargeJpeg(64, 48, true);
    // Three AC bands at every bit from 10 (libjpeg's highest) down: 44 scans.
    const auto three_bands = GreyProgression({{1, 5}, {6, 20}, {21, 63}}, 10);
    // Eight bands: 99 scans; one split at the last bit: 100, the dearest valid progression cjpeg writes.
    const std::vector<std::pair<int, int>> bands = {{1, 1},   {2, 3},   {4, 6},   {7, 10},
                                                    {11, 15}, {16, 24}, {25, 40}, {41, 63}};
    const auto eight_bands = GreyProgression(bands, 10, 7);
    const auto scans_99 = GreyProgression(bands, 10);
    // Single coefficients first at bit 1: each AC coefficient's scan, then 38 refinements: 102 scans.
    std::vector<JpegScan> narrow = {{{0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) narrow.push_back({{0}, k, k, 0, 1});
    for (int k = 1; k <= 38; ++k) narrow.push_back({{0}, k, k, 1, 0});
    ASSERT_EQ(three_bands.size(), 44u);
    ASSERT_EQ(eight_bands.size(), 100u);
    ASSERT_EQ(scans_99.size(), 99u);
    ASSERT_EQ(narrow.size(), 102u);
    // 500 scans of single coefficients: the DC at every bit from 10, then each AC coefficient bit by bit
    // from bit 7 (the first 48) or 6.
    std::vector<JpegScan> narrow_500 = GreyProgression({}, 10);
    for (int k = 1; k < 64; ++k) {
        const int top = k <= 48 ? 7 : 6;
        narrow_500.push_back({{0}, k, k, 0, top});
        for (int bit = top - 1; bit >= 0; --bit) narrow_500.push_back({{0}, k, k, bit + 1, bit});
    }
    ASSERT_EQ(narrow_500.size(), 500u);
    struct Case {
        const char* name;
        PictureBytes bytes;
        DrawnSize drawn;
        const char* refusal;  // nullptr: decoded
    };
    const Case cases[] = {
        {"44 scans of three AC bands at every bit",
         PhotoJpeg(64, 48, {.grey = true, .scans = three_bands}),
         {},
         nullptr},
        {"100 scans of eight AC bands at every bit",
         PhotoJpeg(64, 48, {.grey = true, .scans = eight_bands}),
         {},
         nullptr},
        {"the same drawn at 16 x 12", PhotoJpeg(64, 48, {.grey = true, .scans = eight_bands}), {16, 12}, nullptr},
        {"500 scans", PhotoJpeg(64, 48, {.scans = ChromaProgression(500)}), {}, nullptr},
        {"501 scans",
         PhotoJpeg(64, 48, {.scans = ChromaProgression(501)}),
         {},
         "is refused: it has more than 500 scans"},
        {"501 scans drawn at 16 x 12",
         PhotoJpeg(64, 48, {.scans = ChromaProgression(501)}),
         {16, 12},
         "is refused: it has more than 500 scans"},
        {"102 scans of single coefficients", PhotoJpeg(64, 48, {.grey = true, .scans = narrow}), {}, nullptr},
        // 23 MB at the block bound: the 99 scans would walk 1.66 G blocks.
        {"99 scans over a flat grey picture of 32760 x 32760",
         FlatGreyJpeg(32760, 32760, scans_99),
         {1, 1},
         "is refused: its scans walk more than 100663296 blocks in all"},
        {"99 scans over a flat grey picture of 8192 x 8192",
         FlatGreyJpeg(8192, 8192, scans_99),
         {},
         "is refused: its scans walk more than 100663296 blocks in all"},
        {"the same drawn at 1000 x 600",
         FlatGreyJpeg(8192, 8192, scans_99),
         {1000, 600},
         "is refused: its scans walk more than 100663296 blocks in all"},
        {"its standard progressive twin", FlatGreyJpeg(8192, 8192, StandardGreyProgression()), {1000, 600}, nullptr},
        // 500 scans over 202,500 blocks walk 101 M, over 200,704 blocks 100 M.
        {"500 scans over a flat grey picture of 3600 x 3600",
         FlatGreyJpeg(3600, 3600, narrow_500),
         {300, 300},
         "is refused: its scans walk more than 100663296 blocks in all"},
        {"the same over 3584 x 3584", FlatGreyJpeg(3584, 3584, narrow_500), {300, 300}, nullptr},
        {"99 scans over a flat grey picture of 4096 x 4096", FlatGreyJpeg(4096, 4096, scans_99), {}, nullptr},
        {"99 scans over a detailed grey photo of 1024 x 768",
         PhotoJpeg(1024, 768, {.grey = true, .scans = scans_99}),
         {300, 300},
         nullptr},
        {"100 scans over a detailed colour photo of 1024 x 768",
         PhotoJpeg(1024, 768, {.scans = ChromaProgression(100)}),
         {},
         nullptr},
        {"the luminance refined twice more", JpegWithRepeatedScan(ten_scans, 9, 2), {}, nullptr},
        {"the luminance refined 20 times more",
         JpegWithRepeatedScan(ten_scans, 9, 20),
         {},
         "is refused: its scans read a coefficient more than 14 times"},
        {"the luminance refined 20 times more, drawn at 16 x 12",
         JpegWithRepeatedScan(ten_scans, 9, 20),
         {16, 12},
         "is refused: its scans read a coefficient more than 14 times"},
        {"a chroma DC read 15 times",
         JpegWithRepeatedScan(six_scans, 1, 14),
         {},
         "is refused: its scans read a coefficient more than 14 times"},
        // Within the picture bound at an eighth and walked by its scans, but 24 M blocks of
        // coefficients to keep at any scale.
        {"progressive JPEG claiming 32000 x 32000 cut after its first scan's header",
         JpegCutInFirstScan(JpegClaiming(32000, 32000, false, true), 0),
         {},
         "blocks of coefficients (over 16777216)"},
        {"the same drawn at 16 x 12",
         JpegCutInFirstScan(JpegClaiming(32000, 32000, false, true), 0),
         {16, 12},
         "blocks of coefficients (over 16777216)"},
        // Its ten scans walk 128 M blocks.
        {"progressive JPEG claiming 32000 x 32000",
         JpegClaiming(32000, 32000, false, true),
         {},
         "is refused: its scans walk more than 100663296 blocks in all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        Image image;
        DecodeResult result;
        const std::vector<std::string> lines =
            LogLinesOf([&] { result = DecodeImage(c.bytes.data(), c.bytes.size(), &image, c.drawn); });
        if (!c.refusal) {
            EXPECT_EQ(result.status, DecodeStatus::Decoded);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_EQ(result.status, DecodeStatus::OverBound);
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.refusal), std::string::npos) << lines[0];
    }
}

// A picture drawn smaller than it is decodes at no less than the size it is drawn at: a JPEG at the
// fewest eighths of its size that are enough (a large progressive one too, whose coefficients the
// JPEG library would otherwise keep whole), any other picture reduced by a whole factor; one drawn
// larger comes at its own size. The picture's own size is kept beside.
TEST(Codec, APictureDecodesAtTheSizeItIsDrawnAt) {
    using namespace orvo::testing;
    const PictureBytes huge_progressive = LargeJpeg(9000, 9000, true);
    struct Case {
        const char* name;
        PictureBytes bytes;
        DrawnSize drawn;
        int width;
        int height;
        int natural_width;
        int natural_height;
    };
    const Case cases[] = {
        {"progressive JPEG of 9000 x 9000", huge_progressive, {}, 2250, 2250, 9000, 9000},
        {"the same drawn at 1000 x 600", huge_progressive, {1000, 600}, 1125, 1125, 9000, 9000},
        {"JPEG of 6000 x 4000 drawn at 1000 x 600", LargeJpeg(6000, 4000), {1000, 600}, 1500, 1000, 6000, 4000},
        {"JPEG of 6000 x 4000 drawn at 1600 x 600", LargeJpeg(6000, 4000), {1600, 600}, 2250, 1500, 6000, 4000},
        {"JPEG drawn larger than it is", LargeJpeg(300, 200), {1000, 600}, 300, 200, 300, 200},
        {"PNG of 4096 x 4096 drawn at 1000 x 600", LargePng(4096, 4096), {1000, 600}, 1024, 1024, 4096, 4096},
        {"PNG of 301 x 200 drawn at 100 x 60", LargePng(301, 200), {100, 60}, 101, 67, 301, 200},
        {"PNG drawn larger than it is", LargePng(300, 200), {1000, 600}, 300, 200, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        Image image;
        ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), &image, c.drawn));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.natural_width, c.natural_width);
        EXPECT_EQ(image.natural_height, c.natural_height);
        EXPECT_LE(MaxChannelDiff(image.Row(image.height / 2)[1], kLeftColour), 12);
        EXPECT_LE(MaxChannelDiff(image.Row(image.height / 2)[image.width - 2], kRightColour), 12);
    }
}

// A progressive JPEG decoded small keeps only the coefficients its scaled blocks use: it looks as
// its sequential twin (the same coefficients in one scan, decoded with the JPEG library's own
// buffers) does at the same size, within what the library's own reduced transforms add.
TEST(Codec, AProgressivePhotoDecodedSmallLooksAsItsSequentialTwin) {
    using namespace orvo::testing;
    struct Case {
        const char* name;
        PhotoOptions options;
    };
    const Case cases[] = {{"4:2:0", {}}, {"4:4:4", {.full_chroma = true}}, {"CMYK", {.cmyk = true}}};
    for (const Case& c : cases) {
        PhotoOptions progressive = c.options;
        progressive.progressive = true;
        const PictureBytes sequential_bytes = PhotoJpeg(512, 384, c.options);
        const PictureBytes progressive_bytes = PhotoJpeg(512, 384, progressive);
        for (const DrawnSize drawn :
             {DrawnSize{64, 48}, DrawnSize{128, 96}, DrawnSize{192, 144}, DrawnSize{256, 192}}) {
            SCOPED_TRACE(std::string(c.name) + " drawn at " + std::to_string(drawn.width));
            Image sequential;
            Image decoded;
            ASSERT_TRUE(DecodeImage(sequential_bytes.data(), sequential_bytes.size(), &sequential, drawn));
            ASSERT_TRUE(DecodeImage(progressive_bytes.data(), progressive_bytes.size(), &decoded, drawn));
            ASSERT_EQ(decoded.width, drawn.width);
            ASSERT_EQ(decoded.width, sequential.width);
            ASSERT_EQ(decoded.height, sequential.height);
            int worst = 0;
            int64_t total = 0;
            for (int y = 0; y < decoded.height; ++y) {
                for (int x = 0; x < decoded.width; ++x) {
                    const int diff = MaxChannelDiff(decoded.Row(y)[x], sequential.Row(y)[x]);
                    worst = std::max(worst, diff);
                    total += diff;
                }
            }
            EXPECT_LE(worst, 8);
            EXPECT_LE(static_cast<double>(total) / (decoded.width * decoded.height), 2.0);
        }
    }
}

// A progressive JPEG cut short shows what its data holds, and only that costs work: decoded small (its
// coefficients in the compact store, its scans read only as far as its data goes when that ends in the
// first one, the rows no scan reached made once) it has exactly the pixels libjpeg gives on its own at
// the same scale, wherever it was cut (at an eighth every component's blocks are single pixels, made
// from their DC and libjpeg's smoothing of it alone); what no scan reached is mid-grey.
TEST(Codec, AProgressiveJpegCutShortLooksAsLibjpegShowsIt) {
    using namespace orvo::testing;
    struct Photo {
        const char* name;
        PictureBytes bytes;
    };
    const Photo photos[] = {
        {"colour", PhotoJpeg(512, 384, {.progressive = true, .full_chroma = true})},
        {"a scan per component",
         PhotoJpeg(600, 400, {.progressive = true, .full_chroma = true, .scan_per_component = true})},
        {"grey", PhotoJpeg(640, 480, {.progressive = true, .grey = true})},
    };
    for (const Photo& photo : photos) {
        for (const int percent : {2, 5, 10, 30, 60, 90}) {
            SCOPED_TRACE(std::string(photo.name) + " cut at " + std::to_string(percent) + "%");
            const PictureBytes cut(photo.bytes.begin(), photo.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                                  photo.bytes.size() * percent / 100));
            const Image expected = LibjpegDecode(cut, 1);
            ASSERT_NE(expected.pixels, nullptr);
            Image image;
            ASSERT_TRUE(DecodeJpeg(cut.data(), cut.size(), &image, {expected.width, expected.height}));
            ASSERT_EQ(image.width, expected.width);
            ASSERT_EQ(image.height, expected.height);
            EXPECT_EQ(std::memcmp(image.pixels.get(), expected.pixels.get(),
                                  sizeof(uint32_t) * static_cast<size_t>(image.width) * image.height),
                      0);
        }
    }
    // Six bytes of the first scan's data over a claimed 4000 x 3000: the top rows, then grey.
    const PictureBytes cut = JpegCutShort(4000, 3000);
    const Image expected = LibjpegDecode(cut, 1);
    ASSERT_EQ(expected.width, 500);
    Image image;
    ASSERT_TRUE(DecodeJpeg(cut.data(), cut.size(), &image, {500, 375}));
    ASSERT_EQ(image.height, 375);
    EXPECT_EQ(std::memcmp(image.pixels.get(), expected.pixels.get(), sizeof(uint32_t) * 500 * 375), 0);
    EXPECT_EQ(image.Row(374)[499], 0xFF808080u);
    // The same claiming 27152 x 12048 (5 M blocks) decodes at every size.
    const PictureBytes large = JpegCutShort(27152, 12048);
    for (const DrawnSize drawn : {DrawnSize{1, 1}, DrawnSize{300, 300}, DrawnSize{}}) {
        ASSERT_TRUE(DecodeImage(large.data(), large.size(), &image, drawn));
        EXPECT_EQ(image.natural_width, 27152);
        EXPECT_EQ(image.Row(image.height - 1)[image.width - 1], 0xFF808080u);
    }
}

// A PNG drawn smaller is read row by row and reduced as it comes: its pixels are those of the whole
// read reduced after, for every colour type and chunk the reader converts.
TEST(Codec, APngReadReducedRowByRowLooksAsTheWholeReadReduced) {
    using namespace orvo::testing;
    struct Case {
        const char* name;
        PngKind kind;
    };
    const Case cases[] = {{"RGB", PngKind::Rgb},
                          {"RGB with alpha", PngKind::RgbWithAlpha},
                          {"palette with transparency", PngKind::PaletteWithTransparency},
                          {"grey with alpha, 16 bits", PngKind::GreyWithAlpha16},
                          {"linear RGB", PngKind::LinearRgb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureBytes png = PngOfKind(301, 200, c.kind);
        ASSERT_FALSE(png.empty());
        Image whole;
        ASSERT_TRUE(DecodeImage(png.data(), png.size(), &whole));
        const Image expected = ReducedImage(whole, 3);
        Image reduced;
        ASSERT_TRUE(DecodeImage(png.data(), png.size(), &reduced, DrawnSize{100, 60}));
        ASSERT_EQ(reduced.width, 101);
        ASSERT_EQ(reduced.height, 67);
        EXPECT_EQ(reduced.has_alpha, whole.has_alpha);
        EXPECT_EQ(reduced.natural_width, 301);
        int worst = 0;
        for (int y = 0; y < reduced.height; ++y) {
            for (int x = 0; x < reduced.width; ++x) {
                worst = std::max(worst, MaxChannelDiff(reduced.Row(y)[x], expected.Row(y)[x]));
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// The largest channel difference between two pictures of one size.
int WorstDiff(const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) worst = std::max(worst, MaxChannelDiff(a.Row(y)[x], b.Row(y)[x]));
    }
    return worst;
}

// A JPEG drawn smaller than its smallest eighth is reduced as its rows come (only a row of the eighth
// is held): its pixels are those of the eighth decoded whole and reduced after, for every kind of
// JPEG and for a truncated one, down to the picture check's 1 x 1.
TEST(Codec, AJpegReducedAsItsRowsComeLooksAsTheWholeDecodeReduced) {
    using namespace orvo::testing;
    const PictureBytes photo = PhotoJpeg(600, 400);
    struct Case {
        const char* name;
        PictureBytes bytes;
        DrawnSize drawn;
        DrawnSize eighth;  // the size the JPEG library decodes at
        int factor;
    };
    const Case cases[] = {
        {"4:2:0 photo", photo, {20, 12}, {75, 50}, 3},
        {"4:2:0 photo for the picture check", photo, {1, 1}, {75, 50}, 50},
        {"CMYK photo", PhotoJpeg(600, 400, {.cmyk = true}), {20, 12}, {75, 50}, 3},
        {"progressive photo", PhotoJpeg(600, 400, {.progressive = true}), {20, 12}, {75, 50}, 3},
        {"grey photo", PhotoJpeg(600, 400, {.grey = true}), {20, 12}, {75, 50}, 3},
        {"photo cut in the middle of its data",
         PictureBytes(photo.begin(), photo.begin() + photo.size() / 2),
         {20, 12},
         {75, 50},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image eighth;
        ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), &eighth, c.eighth));
        ASSERT_EQ(eighth.width, c.eighth.width);
        ASSERT_EQ(eighth.height, c.eighth.height);
        const Image expected = ReducedImage(eighth, c.factor);
        Image reduced;
        ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), &reduced, c.drawn));
        ASSERT_EQ(reduced.width, expected.width);
        ASSERT_EQ(reduced.height, expected.height);
        EXPECT_EQ(reduced.natural_width, 600);
        EXPECT_EQ(reduced.natural_height, 400);
        EXPECT_EQ(WorstDiff(reduced, expected), 0);
    }
}

// A PNG is read up to its last row and no further: a compressed stream that goes on after the rows
// (16 MB of zeros, 16 kB of bytes) is not inflated, so the picture decodes alike when the bytes after
// its rows are cut off, whole or drawn smaller.
TEST(Codec, APngIsReadUpToItsLastRow) {
    using namespace orvo::testing;
    const PictureBytes trailing = PngWithTrailingZeros(64, 64, std::size_t{16} << 20);
    ASSERT_GT(trailing.size(), 10000u);
    const PictureBytes cut(trailing.begin(), trailing.end() - 4000);
    struct Case {
        const char* name;
        const PictureBytes& bytes;
        DrawnSize drawn;
        int side;
    };
    const Case cases[] = {
        {"stream going on after the rows", trailing, {}, 64},
        {"the same drawn at 16 x 16", trailing, {16, 16}, 16},
        {"the stream cut after the rows", cut, {}, 64},
        {"the same drawn at 16 x 16", cut, {16, 16}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), &image, c.drawn));
        ASSERT_EQ(image.width, c.side);
        ASSERT_EQ(image.height, c.side);
        EXPECT_EQ(image.Row(c.side - 1)[0], kLeftColour);
        EXPECT_EQ(image.Row(c.side - 1)[c.side - 1], kRightColour);
    }
}

// A 16-bit PNG shows the colours of its 8-bit twin: its samples are sRGB unless a chunk says
// otherwise, at 16 bits as at 8, whole or read row by row and reduced.
TEST(Codec, A16BitPngLooksAsIts8BitTwin) {
    using namespace orvo::testing;
    struct Case {
        const char* name;
        PngColourChunk chunk;
        DrawnSize drawn;
        int tolerance;  // a linear sample converted from 16 bits rounds apart from one from 8
    };
    const Case cases[] = {
        {"no colour chunk", PngColourChunk::Absent, {}, 0},
        {"no colour chunk, drawn at a third", PngColourChunk::Absent, {30, 20}, 0},
        {"an sRGB chunk", PngColourChunk::Srgb, {}, 0},
        {"a gAMA chunk of 1.0", PngColourChunk::Linear, {}, 1},
        {"a gAMA chunk of 1.0, drawn at a third", PngColourChunk::Linear, {30, 20}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureBytes eight = PngTwin(90, 60, 8, c.chunk);
        const PictureBytes sixteen = PngTwin(90, 60, 16, c.chunk);
        Image expected;
        Image decoded;
        ASSERT_TRUE(DecodeImage(eight.data(), eight.size(), &expected, c.drawn));
        ASSERT_TRUE(DecodeImage(sixteen.data(), sixteen.size(), &decoded, c.drawn));
        ASSERT_EQ(decoded.width, expected.width);
        ASSERT_EQ(decoded.height, expected.height);
        EXPECT_LE(WorstDiff(decoded, expected), c.tolerance);
    }
    // The linear twins are converted, not taken as sRGB.
    const PictureBytes plain = PngTwin(90, 60, 8, PngColourChunk::Absent);
    Image linear;
    Image srgb;
    ASSERT_TRUE(DecodeImage(plain.data(), plain.size(), &srgb));
    const PictureBytes gamma = PngTwin(90, 60, 8, PngColourChunk::Linear);
    ASSERT_TRUE(DecodeImage(gamma.data(), gamma.size(), &linear));
    EXPECT_GT(WorstDiff(linear, srgb), 20);
}

}  // namespace
