// The stored size read from a picture's first bytes, for the pictures the decoders read and for
// headers that end, lie or come in an order no decoder takes.
#include "framework/PictureHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/testing/CraftedPictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using orvo::testing::BmpClaiming;
using orvo::testing::JpegClaiming;
using orvo::testing::PngClaiming;

// SOI, an APP0 of 4 bytes, then a baseline frame header: 8 bits, 8000 high, 1000 wide, one component.
constexpr std::uint8_t kTallJpegHead[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J',  'F',  0xFF, 0xFF, 0xC0,
                                          0x00, 0x0B, 0x08, 0x1F, 0x40, 0x03, 0xE8, 0x01, 0x01, 0x11, 0x00};
static_assert(sizeof kTallJpegHead == 22);
// SOI, then a scan before any frame header.
constexpr std::uint8_t kScanFirst[] = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
static_assert(sizeof kScanFirst == 12);
// A frame header whose height comes later (0: in a DNL segment).
constexpr std::uint8_t kHeightLater[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
                                         0x00, 0x03, 0xE8, 0x01, 0x01, 0x11, 0x00};
static_assert(sizeof kHeightLater == 15);
// An APP0 whose length runs past the end of the bytes.
constexpr std::uint8_t kLongSegment[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 'J', 'F', 'I', 'F'};
static_assert(sizeof kLongSegment == 10);

Bytes Cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

TEST(PictureHeader, ReadsTheStoredSizeOfPngAndJpegAndNothingElse) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<PictureDimensions> size;
    };
    const Case cases[] = {
        {"png", PngClaiming(3000, 20), PictureDimensions{3000, 20}},
        {"png over 2^31 wide", PngClaiming(0x80000000u, 20), std::nullopt},
        {"png cut inside its header", Cut(PngClaiming(3000, 20), 23), std::nullopt},
        {"jpeg", JpegClaiming(1000, 8000), PictureDimensions{1000, 8000}},
        {"progressive jpeg", JpegClaiming(8000, 1000, false, true), PictureDimensions{8000, 1000}},
        {"jpeg with a stray byte before its frame", JpegClaiming(640, 480, true), PictureDimensions{640, 480}},
        {"jpeg: a segment and fill bytes first", Bytes(std::begin(kTallJpegHead), std::end(kTallJpegHead)),
         PictureDimensions{1000, 8000}},
        {"jpeg cut inside its frame header", Bytes(std::begin(kTallJpegHead), std::begin(kTallJpegHead) + 17),
         std::nullopt},
        {"jpeg: a scan before the frame", Bytes(std::begin(kScanFirst), std::end(kScanFirst)), std::nullopt},
        {"jpeg: the height comes later", Bytes(std::begin(kHeightLater), std::end(kHeightLater)), std::nullopt},
        {"jpeg: a segment longer than the bytes", Bytes(std::begin(kLongSegment), std::end(kLongSegment)),
         std::nullopt},
        {"bmp", BmpClaiming(100, 100), std::nullopt},
        {"nothing", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PictureDimensions> size = PictureHeaderSize(c.bytes);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (!size) continue;
        EXPECT_EQ(size->width, c.size->width);
        EXPECT_EQ(size->height, c.size->height);
    }
}

}  // namespace
