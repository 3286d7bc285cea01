#pragma once
// Image decoders and encoders of the layer: PNG and JPEG through libpng and libjpeg-turbo; BMP, GIF
// (first frame), ICO/CUR and the DIB images inside icons by our own readers. The bytes come from
// outside: every reader checks sizes before offsets, caps what it reads from the data and stops with
// false on malformed input; nothing is allocated beyond kMaxImagePixels.
// Threads: any; the functions keep no state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvo::codec {

// Largest side and pixel count a decoder accepts (a 60000 x 60000 header is refused before any
// allocation); 2^25 pixels is 128 MiB of 32-bit pixels.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 25;

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Gif, Ico };

// Decoded pixels: premultiplied BGRA in native 32-bit words (0xAARRGGBB), rows top-down, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
    bool has_alpha = false;  // the source format carries transparency
    ImageFormat format = ImageFormat::Unknown;

    uint32_t* Row(int y) { return pixels.get() + static_cast<ptrdiff_t>(y) * width; }
    const uint32_t* Row(int y) const { return pixels.get() + static_cast<ptrdiff_t>(y) * width; }
    // Allocates width x height uninitialised pixels; false for sizes beyond the caps.
    bool Allocate(int w, int h);
};

bool SizeAllowed(int64_t width, int64_t height);

// The format the bytes start with (PNG, JPEG, BMP, GIF, ICO/CUR magic), Unknown otherwise.
ImageFormat DetectFormat(const uint8_t* data, size_t size);

// The width and height (pixels) an image's header claims, read without decoding; nullopt for ICO,
// unknown formats and headers too short to say. The pixels may still fail to decode.
struct ClaimedSize {
    int64_t width = 0;
    int64_t height = 0;
};
std::optional<ClaimedSize> ClaimedImageSize(const uint8_t* data, size_t size);

// Each returns false (leaving the image empty) for data it cannot decode.
bool DecodeImage(const uint8_t* data, size_t size, Image* out);
bool DecodePng(const uint8_t* data, size_t size, Image* out);
bool DecodeJpeg(const uint8_t* data, size_t size, Image* out);
bool DecodeBmp(const uint8_t* data, size_t size, Image* out);
bool DecodeGif(const uint8_t* data, size_t size, Image* out);
// The largest, then deepest image of an .ico or .cur file.
bool DecodeIco(const uint8_t* data, size_t size, Image* out);
// One icon directory entry's image: PNG, or a DIB with doubled height and an AND mask.
bool DecodeIconImage(const uint8_t* data, size_t size, Image* out);

// Encoders take premultiplied pixels as decoded above; alpha is written only when has_alpha.
bool EncodePng(const Image& image, std::vector<uint8_t>* out);
// quality 0..100 (GDI+'s default is 75). Transparent areas lose their alpha.
bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>* out);
// 32-bpp bottom-up BI_RGB with alpha when has_alpha, else 24-bpp.
bool EncodeBmp(const Image& image, std::vector<uint8_t>* out);

// Straight <-> premultiplied BGRA words, in place.
void Premultiply(uint32_t* pixels, size_t count);
void Unpremultiply(const uint32_t* in, uint32_t* out, size_t count);
inline uint32_t PremultiplyPixel(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto mul = [a](uint32_t c) {
        const uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}
inline uint32_t UnpremultiplyPixel(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : p;
    auto div = [a](uint32_t c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

}  // namespace orvo::codec
