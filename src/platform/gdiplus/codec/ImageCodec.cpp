#include "platform/gdiplus/codec/ImageCodec.h"

#include <cstring>
#include <new>

#include "platform/kernel/Log.h"

namespace orvo::codec {

bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

DecodeStatus CheckPictureSize(const char* format, size_t bytes, int64_t width, int64_t height) {
    if (PictureSizeAllowed(width, height)) return DecodeStatus::Decoded;
    if (width <= 0 || height <= 0) return DecodeStatus::Unreadable;
    OrvoLog("image", "a %s picture of %zu bytes claiming %lld x %lld pixels is refused (over %d a side or %lld pixels)",
            format, bytes, static_cast<long long>(width), static_cast<long long>(height), kMaxPictureSide,
            static_cast<long long>(kMaxPicturePixels));
    return DecodeStatus::OverBound;
}

DecodeStatus AllocatePicture(Image* image, int width, int height, const char* format, size_t bytes) {
    const DecodeStatus status = CheckPictureSize(format, bytes, width, height);
    if (status != DecodeStatus::Decoded) return status;
    return image->Allocate(width, height) ? DecodeStatus::Decoded : DecodeStatus::Unreadable;
}

bool Image::Allocate(int w, int h) {
    pixels.reset();
    width = height = 0;
    if (!SizeAllowed(w, h)) return false;
    pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]);
    if (!pixels) return false;
    width = w;
    height = h;
    return true;
}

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

DecodeResult DecodeImage(const uint8_t* data, size_t size, Image* out) {
    if (!out) return {};
    DecodeResult result;
    const ImageFormat format = DetectFormat(data, size);
    switch (format) {
        case ImageFormat::Png:
            result = DecodePng(data, size, out);
            break;
        case ImageFormat::Jpeg:
            result = DecodeJpeg(data, size, out);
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
    return result;
}

void Premultiply(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        if ((p >> 24) != 255) pixels[i] = PremultiplyPixel(p);
    }
}

void Unpremultiply(const uint32_t* in, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = UnpremultiplyPixel(in[i]);
}

}  // namespace orvo::codec
