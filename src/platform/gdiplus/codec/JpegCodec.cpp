// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which here jumps
// back to the decoding function; no object with a destructor lives between setjmp and the jump.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings (corrupt data that can be read past) are ignored

// libjpeg may use this many times the bytes of the picture it produces, plus the slack (bytes).
constexpr size_t kLibraryMemoryFactor = 8;
constexpr size_t kLibraryMemorySlack = size_t{16} << 20;

// The reduction (1, 2, 4 or 8) that brings a picture of width x height within the picture bound,
// 0 when even an eighth is over it. libjpeg rounds a scaled side up.
unsigned ScaleDenominator(int64_t width, int64_t height) {
    for (unsigned denominator : {1u, 2u, 4u, 8u}) {
        const int64_t d = denominator;
        if (PictureSizeAllowed((width + d - 1) / d, (height + d - 1) / d)) return denominator;
    }
    return 0;
}

// Reads all rows into out's pixels, at the largest scale within the picture bound; any failure
// jumps back and gives Unreadable.
DecodeStatus ReadPixels(const uint8_t* data, size_t size, Image* out) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    uint8_t* volatile cmyk_row = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] cmyk_row;
        out->pixels.reset();
        out->width = out->height = 0;
        return DecodeStatus::Unreadable;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The size is the one of the frame header libjpeg found, whatever stands before it.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::Unreadable;
    }
    const unsigned denominator = ScaleDenominator(info.image_width, info.image_height);
    if (denominator == 0) {
        jpeg_destroy_decompress(&info);
        return CheckPictureSize("JPEG", size, info.image_width, info.image_height);
    }
    info.scale_num = 1;
    info.scale_denom = denominator;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    const DecodeStatus status =
        AllocatePicture(out, static_cast<int>(std::min<JDIMENSION>(info.output_width, INT32_MAX)),
                        static_cast<int>(std::min<JDIMENSION>(info.output_height, INT32_MAX)), "JPEG", size);
    if (status != DecodeStatus::Decoded) {
        jpeg_destroy_decompress(&info);
        return status;
    }
    // libjpeg's own buffers (a progressive file keeps every coefficient of the full-size frame) stay
    // within a few times the picture it produces; a file that needs more fails.
    info.mem->max_memory_to_use = static_cast<long>(kLibraryMemoryFactor * static_cast<size_t>(out->width) *
                                                        static_cast<size_t>(out->height) * 4 +
                                                    kLibraryMemorySlack);
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(out->width) ||
        info.output_height != static_cast<JDIMENSION>(out->height)) {
        jpeg_destroy_decompress(&info);
        out->pixels.reset();
        out->width = out->height = 0;
        return DecodeStatus::Unreadable;
    }
    if (cmyk) cmyk_row = new uint8_t[static_cast<size_t>(info.output_width) * 4];
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        uint32_t* row = out->Row(y);
        JSAMPROW target = cmyk ? cmyk_row : reinterpret_cast<JSAMPROW>(row);
        if (jpeg_read_scanlines(&info, &target, 1) != 1) break;
        if (cmyk) {
            // Adobe writes CMYK inverted; convert without colour management.
            const bool inverted = info.saw_Adobe_marker;
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                uint32_t c = cmyk_row[x * 4], m = cmyk_row[x * 4 + 1], ye = cmyk_row[x * 4 + 2],
                         k = cmyk_row[x * 4 + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                row[x] = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (ye * k / 255);
            }
        }
    }
    // A truncated file leaves its missing rows grey, as most viewers show them.
    for (int y = static_cast<int>(info.output_scanline); y < out->height; ++y) {
        uint32_t* row = out->Row(y);
        for (int x = 0; x < out->width; ++x) row[x] = 0xFF808080u;
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] cmyk_row;
    return DecodeStatus::Decoded;
}

}  // namespace

DecodeResult DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
    if (!data || !out || size < 4) return {};
    Image decoded;
    const DecodeStatus status = ReadPixels(data, size, &decoded);
    if (status != DecodeStatus::Decoded) return {status};
    decoded.has_alpha = false;
    decoded.format = ImageFormat::Jpeg;
    *out = std::move(decoded);
    return {DecodeStatus::Decoded};
}

namespace {

bool WritePixels(const Image& image, const uint32_t* straight, int quality, std::vector<uint8_t>* out) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    // libjpeg grows this buffer with malloc; its address is handed out, so it stays in memory.
    unsigned char* mem = nullptr;
    unsigned long buffer_size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(mem);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &mem, &buffer_size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(straight + static_cast<size_t>(info.next_scanline) * image.width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out->assign(mem, mem + buffer_size);
    jpeg_destroy_compress(&info);
    std::free(mem);
    return true;
}

}  // namespace

bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>* out) {
    if (!out || !image.pixels || image.width <= 0 || image.height <= 0) return false;
    const size_t count = static_cast<size_t>(image.width) * image.height;
    std::unique_ptr<uint32_t[]> straight(new uint32_t[count]);
    Unpremultiply(image.pixels.get(), straight.get(), count);
    quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    out->clear();
    return WritePixels(image, straight.get(), quality, out);
}

}  // namespace orvo::codec
