// PNG through libpng's simplified interface, which handles every colour type, bit depth, palette,
// transparency chunk and gamma, and reports errors as a result instead of a jump.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {

DecodeResult DecodePng(const uint8_t* data, size_t size, Image* out) {
    if (!data || !out || size < 8) return {};
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return {};
    const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    // The header's size is checked before anything is allocated for it.
    Image decoded;
    const DecodeStatus status =
        AllocatePicture(&decoded, static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX)),
                        static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX)), "PNG", size);
    if (status != DecodeStatus::Decoded) {
        png_image_free(&image);
        return {status};
    }
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.get(), static_cast<png_int_32>(image.width * 4),
                               nullptr)) {
        png_image_free(&image);
        return {};
    }
    // BGRA bytes in memory are 0xAARRGGBB words on little-endian machines.
    if (has_alpha) Premultiply(decoded.pixels.get(), static_cast<size_t>(decoded.width) * decoded.height);
    decoded.has_alpha = has_alpha;
    decoded.format = ImageFormat::Png;
    *out = std::move(decoded);
    return {DecodeStatus::Decoded};
}

bool EncodePng(const Image& source, std::vector<uint8_t>* out) {
    if (!out || !source.pixels || source.width <= 0 || source.height <= 0) return false;
    const size_t count = static_cast<size_t>(source.width) * source.height;
    std::unique_ptr<uint32_t[]> straight(new uint32_t[count]);
    Unpremultiply(source.pixels.get(), straight.get(), count);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(source.width);
    image.height = static_cast<png_uint_32>(source.height);
    png_int_32 stride = source.width * 4;
    if (source.has_alpha) {
        image.format = PNG_FORMAT_BGRA;
    } else {
        // Pack to three bytes a pixel so that opaque images are written as RGB.
        image.format = PNG_FORMAT_BGR;
        auto* bytes = reinterpret_cast<uint8_t*>(straight.get());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = straight[i];
            bytes[i * 3] = static_cast<uint8_t>(p);
            bytes[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
            bytes[i * 3 + 2] = static_cast<uint8_t>(p >> 16);
        }
        stride = source.width * 3;
    }
    png_alloc_size_t needed = 0;
    if (!png_image_write_to_memory(&image, nullptr, &needed, 0, straight.get(), stride, nullptr)) return false;
    out->resize(needed);
    if (!png_image_write_to_memory(&image, out->data(), &needed, 0, straight.get(), stride, nullptr)) {
        out->clear();
        return false;
    }
    out->resize(needed);
    return true;
}

}  // namespace orvo::codec
