/*
 * Holds what the codecs share: two size bounds, buffer allocation, format sniffing from leading
 * bytes, box downscaling and premultiplied-alpha helpers, and DecodeImage, which dispatches to a
 * decoder. SizeAllowed guards every buffer through Image::Allocate, while PictureSizeAllowed is
 * the bound a picture's claimed size is held to (with a log line) before decoding starts.
 * ImageReducer must be driven as Start, then AddRow once per source row from top to bottom; it
 * emits one averaged output row every factor rows. DecodeImage empties out on failure, fills the
 * natural size and reduces toward the drawn size.
 */
#include "platform/gdiplus/codec/ImageCodec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/kernel/Log.h"

namespace orvo::codec {

// The side limits are checked before the product through short-circuiting; zero or negative sides
// are refused.
bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// Three outcomes: Decoded within the bound, Unreadable without a log line for a zero or negative
// side, and OverBound with a log line otherwise.
DecodeStatus CheckPictureSize(const char* format, size_t bytes, int64_t width, int64_t height) {
    if (PictureSizeAllowed(width, height)) return DecodeStatus::Decoded;
    if (width <= 0 || height <= 0) return DecodeStatus::Unreadable;
    OrvoLog("image", "a %s picture of %zu bytes claiming %lld x %lld pixels is refused (over %d a side or %lld pixels)",
            format, bytes, static_cast<long long>(width), static_cast<long long>(height), kMaxPictureSide,
            static_cast<long long>(kMaxPicturePixels));
    return DecodeStatus::OverBound;
}

// A picture within the bound can still fail the buffer bound or find no memory, and both come back
// Unreadable.
DecodeStatus AllocatePicture(Image* image, int width, int height, const char* format, size_t bytes) {
    const DecodeStatus status = CheckPictureSize(format, bytes, width, height);
    if (status != DecodeStatus::Decoded) return status;
    return image->Allocate(width, height) ? DecodeStatus::Decoded : DecodeStatus::Unreadable;
}

// The old buffer is released and the sides zeroed first, so a failure leaves an empty image; the
// new pixels are uninitialised.
bool Image::Allocate(int w, int h) {
    pixels.reset();
    width = height = 0;
    if (!SizeAllowed(w, h)) return false;
    // nothrow turns a failed allocation into a null pointer and a false return.
    pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]);
    if (!pixels) return false;
    width = w;
    height = h;
    return true;
}

// Null data is Unknown. The ICO test needs a zero reserved word, a type of 1 or 2 with a zero high
// byte, and a nonzero count.
ImageFormat DetectFormat(const uint8_t* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        return ImageFormat::Gif;
    }
    if (size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0 &&
        (data[4] | data[5]) != 0) {
        return ImageFormat::Ico;
    }
    return ImageFormat::Unknown;
}

// The largest whole factor that keeps both sides at least the drawn size: 4000 x 3000 drawn at
// 1000 x 1000 gives min(4, 3) = 3; a smaller picture gives 0, clamped to 1.
int ReductionFactor(int64_t width, int64_t height, DrawnSize drawn) {
    if (drawn.width <= 0 || drawn.height <= 0) return 1;
    return static_cast<int>(std::clamp<int64_t>(std::min(width / drawn.width, height / drawn.height), 1, INT32_MAX));
}

bool ImageReducer::Start(int width, int height, int factor, Image* out) {
    m_out = out;
    m_width = width;
    m_height = height;
    m_factor = std::max(1, factor);
    m_row = 0;
    // Output sides round up: width 10 at factor 3 gives 4 columns, the last averaging 1 column.
    if (!out->Allocate((width + m_factor - 1) / m_factor, (height + m_factor - 1) / m_factor)) return false;
    // Four 64-bit channel sums for each output column, covering the current band of rows.
    m_sums.assign(static_cast<size_t>(out->width) * 4, 0);
    return true;
}

void ImageReducer::AddRow(const uint32_t* row) {
    // Rows past the height are ignored.
    if (m_row >= m_height) return;
    for (int rx = 0; rx < m_out->width; ++rx) {
        uint64_t* sum = &m_sums[static_cast<size_t>(rx) * 4];
        const int right = std::min((rx + 1) * m_factor, m_width);
        for (int x = rx * m_factor; x < right; ++x) {
            const uint32_t p = row[x];
            sum[0] += p & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += (p >> 16) & 0xFF;
            sum[3] += p >> 24;
        }
    }
    ++m_row;
    // A band is flushed after every factor rows, and a shorter final band at the last row.
    if (m_row % m_factor == 0 || m_row == m_height) FinishRow();
}

// Example: height 10 at factor 3 flushes at row 10 with out_row 3 and rows 1; a full 2 x 2 box
// whose red values sum to 765 gives (765 + 2) / 4 = 191.
void ImageReducer::FinishRow() {
    const int out_row = (m_row - 1) / m_factor;
    const int rows = m_row - out_row * m_factor;
    uint32_t* out = m_out->Row(out_row);
    for (int rx = 0; rx < m_out->width; ++rx) {
        const uint64_t count =
            static_cast<uint64_t>(rows) * static_cast<uint64_t>(std::min((rx + 1) * m_factor, m_width) - rx * m_factor);
        uint64_t* sum = &m_sums[static_cast<size_t>(rx) * 4];
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) pixel |= static_cast<uint32_t>((sum[c] + count / 2) / count) << (8 * c);
        out[rx] = pixel;
    }
    // Cleared so the next band starts from zero.
    std::fill(m_sums.begin(), m_sums.end(), 0);
}

// Returns an empty Image when factor is below 2, there are no pixels, or allocation fails; the
// natural size is carried over unchanged.
Image ReducedImage(const Image& image, int factor) {
    Image reduced;
    ImageReducer reducer;
    if (factor < 2 || !image.pixels || !reducer.Start(image.width, image.height, factor, &reduced)) return {};
    for (int y = 0; y < image.height; ++y) reducer.AddRow(image.Row(y));
    reduced.has_alpha = image.has_alpha;
    reduced.format = image.format;
    reduced.natural_width = image.natural_width;
    reduced.natural_height = image.natural_height;
    return reduced;
}

DecodeResult DecodeImage(const uint8_t* data, size_t size, Image* out) {
    return DecodeImage(data, size, out, DrawnSize{});
}

// On failure out is reset to an empty Image whatever the decoder left in it.
DecodeResult DecodeImage(const uint8_t* data, size_t size, Image* out, DrawnSize drawn) {
    if (!out) return {};
    DecodeResult result;
    const ImageFormat format = DetectFormat(data, size);
    switch (format) {
        case ImageFormat::Png:
            result = DecodePng(data, size, out, drawn);
            break;
        case ImageFormat::Jpeg:
            result = DecodeJpeg(data, size, out, drawn);
            break;
        case ImageFormat::Bmp:
            result = DecodeBmp(data, size, out);
            break;
        case ImageFormat::Gif:
            result = DecodeGif(data, size, out);
            break;
        case ImageFormat::Ico:
            result = DecodeIco(data, size, out);
            break;
        case ImageFormat::Unknown:
            break;
    }
    if (!result) {
        *out = Image{};
        return result;
    }
    out->format = format;
    // The natural size is recorded before any reduction, so it keeps the decoded size.
    if (out->natural_width == 0 || out->natural_height == 0) {
        out->natural_width = out->width;
        out->natural_height = out->height;
    }
    // The JPEG and PNG readers have reduced as their rows came (this finds nothing more to do); a
    // reduction that finds no memory leaves the whole picture.
    const int factor = ReductionFactor(out->width, out->height, drawn);
    if (factor > 1) {
        // The reduced picture replaces the decoded one only when its allocation succeeded.
        if (Image reduced = ReducedImage(*out, factor); reduced.pixels) *out = std::move(reduced);
    }
    return result;
}

void Premultiply(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // Opaque pixels are skipped because premultiplying leaves them unchanged.
        if ((p >> 24) != 255) pixels[i] = PremultiplyPixel(p);
    }
}

void Unpremultiply(const uint32_t* in, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = UnpremultiplyPixel(in[i]);
}

}  // namespace orvo::codec
