#include "framework/PictureHeader.h"

#include <cstddef>
#include <limits>

namespace {

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) value = (value << 8) | bytes[at + i];
    return value;
}

std::optional<PictureDimensions> Dimensions(std::uint32_t width, std::uint32_t height) {
    constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (width == 0 || height == 0 || width > kMax || height > kMax) return std::nullopt;
    return PictureDimensions{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// The signature, then the IHDR chunk, which must come first: its length, type, width and height.
std::optional<PictureDimensions> PngSize(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr std::uint8_t kHeaderType[] = {'I', 'H', 'D', 'R'};
    if (bytes.size() < 24) return std::nullopt;
    for (std::size_t i = 0; i < sizeof kSignature; ++i) {
        if (bytes[i] != kSignature[i]) return std::nullopt;
    }
    for (std::size_t i = 0; i < sizeof kHeaderType; ++i) {
        if (bytes[12 + i] != kHeaderType[i]) return std::nullopt;
    }
    return Dimensions(BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4));
}

// A start-of-frame marker: C0-CF but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments from SOI to the first frame header; a scan or the end before it gives none.
std::optional<PictureDimensions> JpegSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    for (;;) {
        // Bytes that are no marker are skipped up to the next one, as the JPEG library does, and so are
        // fill bytes.
        while (at < bytes.size() && bytes[at] != 0xFF) ++at;
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;
        if (bytes.size() - at < 2) return std::nullopt;
        const std::size_t length = BigEndian(bytes, at, 2);  // its own two bytes included
        if (length < 2 || length > bytes.size() - at) return std::nullopt;
        if (IsFrameMarker(marker)) {
            // precision (1), height (2), width (2)
            if (length < 7) return std::nullopt;
            return Dimensions(BigEndian(bytes, at + 5, 2), BigEndian(bytes, at + 3, 2));
        }
        at += length;
    }
}

}  // namespace

std::optional<PictureDimensions> PictureHeaderSize(std::span<const std::uint8_t> bytes) {
    if (auto size = PngSize(bytes)) return size;
    return JpegSize(bytes);
}
