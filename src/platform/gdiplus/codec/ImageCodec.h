#pragma once
// Image decoders and encoders of the layer: PNG and JPEG through libpng and libjpeg-turbo; BMP, GIF
// (first frame), ICO/CUR and the DIB images inside icons by our own readers. The bytes come from
// outside: every reader checks sizes before offsets, caps what it reads from the data and stops with
// a failure on malformed input. Every picture a reader makes is held to the picture bound
// (kMaxPictureSide, kMaxPicturePixels): the size a header claims is checked before anything is
// allocated, and so is every buffer whose size the header did not tell (a wrapped picture, the
// canvas); a JPEG over the bound is decoded at 1/2, 1/4 or 1/8 of its size, any other picture over
// it is refused with one line in the diagnostics log. The work of a picture is bounded too, the same
// for every picture: a JPEG of more than kMaxJpegScans scans, whose scans read a coefficient more
// often than a valid progression does or walk more blocks in all than the JPEG reader's budget (what a
// standard progression of the largest picture it keeps needs), or whose coefficients would take more
// memory than the JPEG reader's limit, is refused with one line that says so, before its scans are
// decoded; a PNG is read up to its last row, not past it. A picture drawn smaller than it is can be
// decoded at (no less than) the size it is drawn at: a JPEG through the JPEG library's scaling, which
// spares most of the decoding, then reduced as its rows come; a PNG reduced as its rows come; any
// other picture reduced right after its decode.
// Threads: any; the functions keep no state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::codec {

// Largest side and pixel count of a bitmap the layer makes in memory; 2^25 pixels is 128 MiB of
// 32-bit pixels.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 25;

// Largest side and pixel count of a decoded picture (covers, backgrounds, artist pictures, skin
// images); 16 M pixels is 64 MiB of 32-bit pixels.
constexpr int kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

// Most scans a JPEG may have: each scan of a progressive picture walks all its blocks again, so a
// small file of repeated scans would cost minutes (the limit libjpeg's own tools offer).
constexpr int kMaxJpegScans = 500;

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Gif, Ico };

// Why a decode gave no picture: the bytes are none the reader can read, or the picture they hold is
// over the picture bound or would cost more than a decode may (already logged by the reader).
enum class DecodeStatus { Decoded, Unreadable, OverBound };
struct [[nodiscard]] DecodeResult {
    DecodeStatus status = DecodeStatus::Unreadable;
    explicit operator bool() const { return status == DecodeStatus::Decoded; }
};

// Decoded pixels: premultiplied BGRA in native 32-bit words (0xAARRGGBB), rows top-down, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
    bool has_alpha = false;  // the source format carries transparency
    ImageFormat format = ImageFormat::Unknown;
    // The picture's own size as its header gives it; width x height is smaller when it was reduced.
    int natural_width = 0;
    int natural_height = 0;

    uint32_t* Row(int y) { return pixels.get() + static_cast<ptrdiff_t>(y) * width; }
    const uint32_t* Row(int y) const { return pixels.get() + static_cast<ptrdiff_t>(y) * width; }
    // Allocates width x height uninitialised pixels; false for sizes beyond the caps.
    bool Allocate(int w, int h);
};

bool SizeAllowed(int64_t width, int64_t height);
bool PictureSizeAllowed(int64_t width, int64_t height);

// The format the bytes start with (PNG, JPEG, BMP, GIF, ICO/CUR magic), Unknown otherwise.
ImageFormat DetectFormat(const uint8_t* data, size_t size);

// The size a picture is drawn at (pixels). A picture larger than that on both sides is decoded at no
// less than it on either side; 0 for either: the picture's own size (within the picture bound).
struct DrawnSize {
    int width = 0;
    int height = 0;
};

// Each leaves the image empty unless it answers Decoded. DecodeImage then reduces what the reader
// gave (a JPEG or a PNG already reduced, any other picture whole) by the largest whole factor that
// keeps it no smaller than `drawn`.
DecodeResult DecodeImage(const uint8_t* data, size_t size, Image* out, DrawnSize drawn);
// At the picture's own size; a function of the readers' shape.
DecodeResult DecodeImage(const uint8_t* data, size_t size, Image* out);
// Drawn smaller by a whole factor, reduced as its rows are read (an interlaced picture is read whole
// and reduced after).
DecodeResult DecodePng(const uint8_t* data, size_t size, Image* out, DrawnSize drawn = {});
// At the smallest eighth of its size (libjpeg's M/8 scaling) that is no smaller than `drawn`, and no
// larger than the picture bound allows, then reduced by a whole factor as its rows come.
DecodeResult DecodeJpeg(const uint8_t* data, size_t size, Image* out, DrawnSize drawn = {});
DecodeResult DecodeBmp(const uint8_t* data, size_t size, Image* out);
DecodeResult DecodeGif(const uint8_t* data, size_t size, Image* out);
// The largest, then deepest image of an .ico or .cur file.
DecodeResult DecodeIco(const uint8_t* data, size_t size, Image* out);
// One icon directory entry's image: PNG, or a DIB with doubled height and an AND mask.
DecodeResult DecodeIconImage(const uint8_t* data, size_t size, Image* out);

// For the readers: Decoded when a picture of width x height is within the picture bound; otherwise
// one log line naming the format, the byte count and the size, and OverBound.
DecodeStatus CheckPictureSize(const char* format, size_t bytes, int64_t width, int64_t height);
// For the readers: CheckPictureSize, then the pixels (Unreadable when memory runs out).
DecodeStatus AllocatePicture(Image* image, int width, int height, const char* format, size_t bytes);
// The largest whole factor that reduces width x height to no less than the drawn size on either
// side; 1 when none does or no size is given.
int ReductionFactor(int64_t width, int64_t height, DrawnSize drawn);

// Reduces a picture by `factor` (2 or more) on both sides as its rows come, each pixel of the result
// the average of the square of premultiplied pixels it stands for (a part square at the right and
// bottom edges): only the result and one row of sums are held.
class ImageReducer {
  public:
    // False (out empty) when the memory is not there.
    [[nodiscard]] bool Start(int width, int height, int factor, Image* out);
    // The next row of the picture, `width` premultiplied pixels; rows past `height` are ignored.
    void AddRow(const uint32_t* row);

  private:
    void FinishRow();

    Image* m_out = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_factor = 1;
    int m_row = 0;
    std::vector<uint64_t> m_sums;  // per pixel of the result row: blue, green, red, alpha
};

// The whole image reduced by `factor` through ImageReducer; empty when the memory is not there.
Image ReducedImage(const Image& image, int factor);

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
