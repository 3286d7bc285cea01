// PNG through libpng's row interface, with the transforms that give 8-bit sRGB BGRA pixels (alpha not
// premultiplied) from every colour type, bit depth, palette and transparency chunk. A sample is taken
// as sRGB unless the file gives its gamma (a gAMA chunk; an sRGB chunk or an iCCP chunk of sRGB are
// sRGB), at 16 bits as at 8. The rows are written into the picture, or reduced as they come for a
// picture drawn smaller by a whole factor (an interlaced one is read whole and reduced after).
// Reading stops once the last row is in: the rest of the compressed stream and the chunks after it
// are not read, so a picture costs what its rows do whatever stands after them. libpng reports errors
// by a jump back to the function that set the jump point; those functions keep their state in the
// caller's DecodeState and make no object with a destructor.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

// The pass number libpng has counted to once every pass of an interlaced picture is read.
constexpr int kPassesDone = 7;
// The compressed bytes libpng takes in at a time (its default is 8 kB). What it holds when the last
// row is in is still inflated: at most this times deflate's 1032:1, 1 MB.
constexpr size_t kCompressedReadBytes = 1024;

struct DecodeState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;  // 0 until the header is read
    bool interlaced = false;
    bool has_alpha = false;
    bool rows_read = false;      // the last row was in when libpng asked for more bytes
    png_uint_32 rows_taken = 0;  // rows premultiplied and reduced, of a picture read row by row
    int factor = 1;
    ImageReducer reducer;
    std::vector<uint32_t> row;    // one row, for a picture reduced as its rows come
    Image whole;                  // an interlaced picture drawn smaller, before its reduction
    std::vector<png_bytep> rows;  // where an interlaced picture's rows go
};

// One owner of libpng's read and info structures.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs() = default;
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

bool LastRowIn(png_structp png, const DecodeState& state) {
    if (state.height == 0) return false;
    if (state.interlaced) return png_get_current_pass_number(png) >= kPassesDone;
    return png_get_current_row_number(png) >= state.height;
}

// Bytes asked for after the last row would only check the compressed stream's end and the chunks
// after it: they are refused, and the picture is taken as read.
void ReadFromMemory(png_structp png, png_bytep target, size_t length) {
    auto* state = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (LastRowIn(png, *state)) {
        state->rows_read = true;
        png_error(png, "the picture's rows are read");
    }
    if (length > state->size - state->at) png_error(png, "the bytes end early");
    std::memcpy(target, state->data + state->at, length);
    state->at += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // benign faults (a damaged ancillary chunk) are read past

// The header, and the transforms to 8-bit sRGB BGRA; false when libpng finds a fault.
bool ReadHeader(png_structp png, png_infop info, DecodeState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    state->has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Without a gamma of its own the file is taken as sRGB, which is what is made of it.
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;
    state->width = width;
    state->height = height;
    state->interlaced = interlace != PNG_INTERLACE_NONE;
    return true;
}

// The row libpng writes row y of a picture read row by row into.
uint32_t* RowFor(DecodeState* state, Image* out, png_uint_32 y) {
    return state->factor > 1 ? state->row.data() : out->Row(static_cast<int>(y));
}

// A row libpng has written: premultiplied, and added to the reducer.
void TakeRow(DecodeState* state, uint32_t* row) {
    if (state->has_alpha) Premultiply(row, state->width);
    if (state->factor > 1) state->reducer.AddRow(row);
    ++state->rows_taken;
}

// All rows into out (or the reducer, or the whole interlaced picture); false when libpng finds a
// fault before the last row is in. The last row is written before libpng looks for the stream's end,
// where reading stops with a jump: that row is taken after it.
bool ReadRows(png_structp png, DecodeState* state, Image* out) {
    if (setjmp(png_jmpbuf(png))) {
        if (!state->rows_read) return false;
        if (!state->interlaced && state->rows_taken < state->height) {
            TakeRow(state, RowFor(state, out, state->height - 1));
        }
        return true;
    }
    if (state->interlaced) {
        png_read_image(png, state->rows.data());
        return true;
    }
    for (png_uint_32 y = 0; y < state->height; ++y) {
        uint32_t* row = RowFor(state, out, y);
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        TakeRow(state, row);
    }
    return true;
}

// Where the rows go: the picture, the reducer and its row, or the whole interlaced picture and its
// row pointers. Unreadable when the memory is not there.
DecodeStatus PrepareRows(DecodeState* state, Image* out) {
    const int width = static_cast<int>(state->width);
    const int height = static_cast<int>(state->height);
    Image* target = out;
    if (state->factor > 1 && !state->interlaced) {
        if (!state->reducer.Start(width, height, state->factor, out)) return DecodeStatus::Unreadable;
        state->row.resize(state->width);
        return DecodeStatus::Decoded;
    }
    if (state->factor > 1) target = &state->whole;
    if (!target->Allocate(width, height)) return DecodeStatus::Unreadable;
    if (state->interlaced) {
        state->rows.resize(state->height);
        for (int y = 0; y < height; ++y)
            state->rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(target->Row(y));
    }
    return DecodeStatus::Decoded;
}

}  // namespace

DecodeResult DecodePng(const uint8_t* data, size_t size, Image* out, DrawnSize drawn) {
    if (!data || !out || size < 8) return {};
    *out = Image{};
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!structs.png) return {};
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info) return {};
    auto state = std::make_unique<DecodeState>();
    state->data = data;
    state->size = size;
    png_set_read_fn(structs.png, state.get(), ReadFromMemory);
    png_set_compression_buffer_size(structs.png, kCompressedReadBytes);
    if (!ReadHeader(structs.png, structs.info, state.get())) return {};
    // The header's size is checked before anything is allocated for it.
    DecodeStatus status = CheckPictureSize("PNG", size, state->width, state->height);
    if (status != DecodeStatus::Decoded) return {status};
    state->factor = ReductionFactor(state->width, state->height, drawn);
    status = PrepareRows(state.get(), out);
    if (status != DecodeStatus::Decoded || !ReadRows(structs.png, state.get(), out)) {
        *out = Image{};
        return {status == DecodeStatus::Decoded ? DecodeStatus::Unreadable : status};
    }
    if (state->interlaced) {
        Image& read = state->factor > 1 ? state->whole : *out;
        if (state->has_alpha) Premultiply(read.pixels.get(), static_cast<size_t>(read.width) * read.height);
        if (state->factor > 1) {
            *out = ReducedImage(state->whole, state->factor);
            if (!out->pixels) return {DecodeStatus::Unreadable};
        }
    }
    out->has_alpha = state->has_alpha;
    out->format = ImageFormat::Png;
    out->natural_width = static_cast<int>(state->width);
    out->natural_height = static_cast<int>(state->height);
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
