// PNG through libpng's simplified interface, which handles every colour type, bit depth, palette,
// transparency chunk and gamma, and reports errors as a result instead of a jump. A picture drawn
// smaller is read row by row through libpng's own interface, with the transforms that give the
// simplified interface's pixels (8-bit sRGB BGRA, alpha not premultiplied), and reduced as its rows
// come; libpng reports errors there by a jump back to the reading function, with no object with a
// destructor between setjmp and the jump.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep target, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->at) png_error(png, "the bytes end early");
    std::memcpy(target, reader->data + reader->at, length);
    reader->at += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // as the simplified interface, warnings are not shown

// The picture read row by row and reduced for the drawn size into out; nullopt when it is better read
// whole (no reduction by 2 or more, interlaced rows, or libpng found a fault: the whole read tells).
std::optional<DecodeStatus> ReadReduced(const uint8_t* data, size_t size, DrawnSize drawn, Image* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    ImageReducer reducer;
    uint32_t* volatile row = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] row;
        *out = Image{};
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    const int factor = ReductionFactor(width, height, drawn);
    if (factor < 2 || interlace != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // The header's size is held to the picture bound as the whole read holds it.
    const DecodeStatus bound = CheckPictureSize("PNG", size, width, height);
    if (bound != DecodeStatus::Decoded) {
        png_destroy_read_struct(&png, &info, nullptr);
        return bound;
    }
    const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // As the simplified interface: 16-bit samples with no gamma of their own are linear, all others
    // sRGB; the first call sets what the file is taken as, the second what is made of it.
    if (bit_depth == 16) png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_GAMMA_LINEAR);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4 ||
        !reducer.Start(static_cast<int>(width), static_cast<int>(height), factor, out)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *out = Image{};
        return std::nullopt;
    }
    row = new uint32_t[width];
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        if (has_alpha) Premultiply(row, width);
        reducer.AddRow(row);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] row;
    out->has_alpha = has_alpha;
    out->format = ImageFormat::Png;
    out->natural_width = static_cast<int>(width);
    out->natural_height = static_cast<int>(height);
    return DecodeStatus::Decoded;
}

}  // namespace

DecodeResult DecodePng(const uint8_t* data, size_t size, Image* out, DrawnSize drawn) {
    if (!data || !out || size < 8) return {};
    if (drawn.width > 0 && drawn.height > 0) {
        if (const std::optional<DecodeStatus> reduced = ReadReduced(data, size, drawn, out)) return {*reduced};
    }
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
