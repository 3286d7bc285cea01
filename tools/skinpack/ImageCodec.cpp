/*
 * Converts between in-memory image formats and RgbaImage: PNG through libpng's simplified API,
 * JPEG both ways through libjpeg, and .ico files built from and read back into 32-bit BGRA bitmap
 * entries. libjpeg errors become a longjmp back to the calling function through JpegError, whose
 * embedded manager is the object info.err points at, so the handlers can find the jump buffer.
 * Little-endian helpers write and read the ICO directory and BITMAPINFOHEADER fields. Failure
 * comes back as nullopt, or as an empty byte vector for BuildIco.
 */
#include "ImageCodec.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace orvo::skinpack {

namespace {

// Little-endian, low byte first, so 0x1234 is written as 34 12; only the low 16 bits of value are
// kept.
void PutU16(orvo::Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x00010028 is written as 28 00 01 00.
void PutU32(orvo::Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// No bounds check is done on the span; callers make sure bytes at and at + 1 exist.
std::uint32_t U16At(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32At(std::span<const std::uint8_t> b, size_t at) {
    return U16At(b, at) | (U16At(b, at + 2) << 16);
}

// manager must stay the first member: OnJpegError casts the jpeg_error_mgr pointer held in
// info->err back to JpegError to reach jump.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit and jumps to the setjmp in DecodeJpeg or EncodeJpeg with
// value 1; libjpeg's state is left as it was and is destroyed there.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings (level -1: a truncated or corrupt stream that libjpeg would patch up) count as errors; trace
// messages are dropped.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level < 0) OnJpegError(info);
}

// Bytes per row of the 1-bit AND mask, padded to a multiple of 4: width 16 gives 4, width 33 gives
// 8, width 256 gives 32.
size_t MaskStride(int width) {
    return static_cast<size_t>((width + 31) / 32) * 4;
}

}  // namespace

// The simplified API converts any PNG colour type to 8-bit straight RGBA, and PNG_IMAGE_SIZE then
// gives width * height * 4 bytes for tightly packed rows.
std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    // The output format is chosen after the header is read; png_image_finish_read converts to it.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, top to bottom.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// libjpeg reports errors by longjmp; everything that must be freed lives in libjpeg's own structures
// or in plain buffers released on both paths.
std::optional<RgbaImage> DecodeJpeg(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    // volatile so the value stored after setjmp is still seen by the error branch; a plain local
    // could be held in a register that the longjmp restores.
    std::uint8_t* volatile pixels = nullptr;  // read again after a longjmp
    // setjmp returns 0 now and 1 when a libjpeg call or the failed malloc below jumps back; pixels
    // is still null if the failure came before the allocation.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // TRUE makes a stream without an image an error, which ends in the setjmp branch.
    jpeg_read_header(&info, TRUE);
    // Asks libjpeg for three-byte RGB output, so the row arithmetic of width * 3 below holds.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t width = info.output_width;
    const size_t height = info.output_height;
    pixels = static_cast<std::uint8_t*>(std::malloc(width * height * 3));
    // An allocation failure takes the same cleanup path as a libjpeg error.
    if (!pixels) OnJpegError(reinterpret_cast<j_common_ptr>(&info));
    // One scanline per call, each written at its row offset of output_scanline * width * 3 bytes.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + info.output_scanline * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    RgbaImage out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(width * height * 4);
    // RGB to RGBA: three colour bytes copied per pixel and alpha set to 255.
    for (size_t i = 0; i < width * height; ++i) {
        std::memcpy(&out.pixels[i * 4], &pixels[i * 3], 3);
        out.pixels[i * 4 + 3] = 255;
    }
    std::free(pixels);
    return out;
}

// Reads width * height * 4 bytes of pixels; an empty image is rejected before libjpeg is touched.
std::optional<orvo::Bytes> EncodeJpeg(const RgbaImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    // Multiplying each channel by alpha lays the picture over black: red 200 at alpha 128 becomes
    // 200 * 128 / 255 = 100.
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        const unsigned alpha = image.pixels[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + static_cast<size_t>(c)] =
                static_cast<std::uint8_t>(image.pixels[i * 4 + static_cast<size_t>(c)] * alpha / 255);
    }
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // jpeg_mem_dest allocates and grows buffer and sets size; the error branch frees whatever
    // buffer holds by then.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits quantisation table entries to baseline-compatible values.
    jpeg_set_quality(&info, quality, TRUE);
    // Optimised Huffman tables make the output smaller at the cost of an extra pass.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(image.width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed and buffer is freed.
    orvo::Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Every image is checked before anything is written, so a bad size gives an empty result and never
// a partial file.
orvo::Bytes BuildIco(std::span<const RgbaImage> images) {
    if (images.empty() || images.size() > 0xFFFF) return {};
    for (const RgbaImage& image : images) {
        if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) return {};
    }
    orvo::Bytes out;
    PutU16(out, 0);  // reserved
    PutU16(out, 1);  // icon
    PutU16(out, static_cast<unsigned>(images.size()));
    // The first bitmap follows the 6-byte header and one 16-byte directory entry per image: with
    // two images it starts at 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const RgbaImage& image : images) {
        const auto w = static_cast<size_t>(image.width);
        const auto h = static_cast<size_t>(image.height);
        // Entry size is the 40-byte header, 4 bytes per pixel, then the mask: 32x32 gives 40 +
        // 4096 + 128 = 4264.
        const auto size = static_cast<std::uint32_t>(40 + w * h * 4 + MaskStride(image.width) * h);
        out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));  // 256 is written as 0
        out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);
        PutU16(out, 1);   // planes
        PutU16(out, 32);  // bits per pixel
        PutU32(out, size);
        PutU32(out, offset);
        offset += size;
    }
    for (const RgbaImage& image : images) {
        const auto w = static_cast<size_t>(image.width);
        const auto h = static_cast<size_t>(image.height);
        const size_t stride = MaskStride(image.width);
        // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
        PutU32(out, 40);
        PutU32(out, static_cast<std::uint32_t>(image.width));
        // Doubled height: 32 colour rows are recorded as 64.
        PutU32(out, static_cast<std::uint32_t>(image.height * 2));
        PutU16(out, 1);
        PutU16(out, 32);
        PutU32(out, 0);  // BI_RGB
        PutU32(out, static_cast<std::uint32_t>(w * h * 4 + stride * h));
        // Resolution and palette fields, all zero.
        for (int i = 0; i < 4; ++i) PutU32(out, 0);
        for (size_t y = h; y-- > 0;) {  // bottom-up
            for (size_t x = 0; x < w; ++x) {
                const std::uint8_t* p = &image.pixels[(y * w + x) * 4];
                // Stored as B, G, R, A.
                out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            }
        }
        // Mask rows are bottom-up too; a bit is set, most significant bit first, for each pixel
        // with alpha 0.
        for (size_t y = h; y-- > 0;) {
            std::vector<std::uint8_t> row(stride, 0);
            for (size_t x = 0; x < w; ++x) {
                if (image.pixels[(y * w + x) * 4 + 3] == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

// Only the directory's sizes and offsets are used; its width, height and bit count bytes are not
// compared with the bitmap.
std::optional<std::vector<RgbaImage>> DecodeIco(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || U16At(bytes, 0) != 0 || U16At(bytes, 2) != 1) return std::nullopt;
    const size_t count = U16At(bytes, 4);
    // Rejects a count whose directory would run past the end: 40 bytes hold at most (40 - 6) / 16
    // = 2 entries.
    if (count == 0 || count > (bytes.size() - 6) / 16) return std::nullopt;
    std::vector<RgbaImage> images;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const size_t size = U32At(bytes, entry + 8);
        const size_t offset = U32At(bytes, entry + 12);
        // Written so that offset + size cannot overflow; the 40 bytes are needed for the header
        // fields read below.
        if (offset > bytes.size() || size > bytes.size() - offset || size < 40) return std::nullopt;
        const std::span<const std::uint8_t> dib = bytes.subspan(offset, size);
        const auto width = static_cast<std::int32_t>(U32At(dib, 4));
        // The stored height counts the mask rows as well, so it is halved.
        const auto height = static_cast<std::int32_t>(U32At(dib, 8)) / 2;
        // Only uncompressed 32-bit bitmaps with a 40-byte header pass; an entry holding PNG bytes
        // fails the header-size test.
        if (U32At(dib, 0) != 40 || U16At(dib, 14) != 32 || U32At(dib, 16) != 0 || width < 1 || width > 256 ||
            height < 1 || height > 256) {
            return std::nullopt;
        }
        const auto w = static_cast<size_t>(width);
        const auto h = static_cast<size_t>(height);
        // The colour rows and mask must fit in the entry, but the mask is never read; alpha comes
        // only from the colour bytes.
        if (dib.size() < 40 + w * h * 4 + MaskStride(width) * h) return std::nullopt;
        RgbaImage image{width, height, std::vector<std::uint8_t>(w * h * 4)};
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                // Flips bottom-up rows back to top-down and turns BGRA into RGBA.
                const std::uint8_t* p = &dib[40 + ((h - 1 - y) * w + x) * 4];
                std::uint8_t* q = &image.pixels[(y * w + x) * 4];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                q[3] = p[3];
            }
        }
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace orvo::skinpack
