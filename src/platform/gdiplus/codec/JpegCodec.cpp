// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which here jumps
// back to the decoding function; no object with a destructor is made between setjmp and the jump. A
// multi-scan (progressive) picture is read in libjpeg's buffered-image mode, so that its scans are
// taken in here one row of blocks at a time: they are counted against the scan budget
// (JpegScanBudget.h) from the headers in the bytes before the first is decoded, and each again as
// libjpeg reads it, and the reading stops where the data of a picture cut short ends. A multi-scan
// picture decoded at a reduced scale keeps its coefficients in the compact store (JpegCoefficients.h).

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/gdiplus/codec/JpegCoefficients.h"
#include "platform/gdiplus/codec/JpegScanBudget.h"
#include "platform/kernel/Log.h"

namespace orvo::codec {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    JpegScanVerdict refusal;  // why the decode was stopped before libjpeg found a fault, if it was
    bool bytes_ended;         // the source has no byte left: libjpeg reads an end of image from here on
    // ... and then a scan ran out of data: libjpeg writes no coefficient from here on.
    bool data_ended;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data that can be read past) are ignored, but for the end of the data.
void OnMessage(j_common_ptr common, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(common->err);
    if (level >= 0) return;
    if (errors->base.msg_code == JWRN_JPEG_EOF) errors->bytes_ended = true;
    if (errors->base.msg_code == JWRN_HIT_MARKER && errors->bytes_ended) errors->data_ended = true;
}

[[noreturn]] void Refuse(ErrorManager* errors, JpegScanVerdict refusal) {
    errors->refusal = refusal;
    std::longjmp(errors->jump, 1);
}

// The reduction (1, 2, 4 or 8) that brings a picture of width x height within the picture bound,
// 0 when even an eighth is over it. libjpeg rounds a scaled side up.
unsigned ScaleDenominator(int64_t width, int64_t height) {
    for (unsigned denominator : {1u, 2u, 4u, 8u}) {
        const int64_t d = denominator;
        if (PictureSizeAllowed((width + d - 1) / d, (height + d - 1) / d)) return denominator;
    }
    return 0;
}

// The eighths of its size (1 to 8) a picture of width x height is decoded at: the fewest that keep
// it no smaller than the drawn size on either side, and no more than the picture bound allows; 0
// when even an eighth is over the bound.
unsigned ScaleEighths(int64_t width, int64_t height, DrawnSize drawn) {
    const unsigned denominator = ScaleDenominator(width, height);
    if (denominator == 0) return 0;
    const unsigned most = 8 / denominator;
    if (drawn.width <= 0 || drawn.height <= 0) return most;
    for (unsigned eighths = 1; eighths < most; ++eighths) {
        if ((width * eighths + 7) / 8 >= drawn.width && (height * eighths + 7) / 8 >= drawn.height) return eighths;
    }
    return most;
}

// A decode refused for what its scans would cost, logged.
DecodeStatus RefusedForWork(JpegScanVerdict refusal, size_t size) {
    switch (refusal) {
        case JpegScanVerdict::TooManyScans:
            OrvoLog("image", "a JPEG picture of %zu bytes is refused: it has more than %d scans", size, kMaxJpegScans);
            break;
        case JpegScanVerdict::Rereads:
            OrvoLog("image", "a JPEG picture of %zu bytes is refused: its scans read a coefficient more than %d times",
                    size, kMaxJpegScansPerCoefficient);
            break;
        case JpegScanVerdict::TooManyWalks:
        case JpegScanVerdict::Within:
            OrvoLog("image", "a JPEG picture of %zu bytes is refused: its scans walk more than %llu blocks in all",
                    size, static_cast<unsigned long long>(kMaxJpegBlockWalks));
            break;
    }
    return DecodeStatus::OverBound;
}

// After a jump back: a refusal for what the decode would cost is logged and OverBound; anything else
// is bytes libjpeg cannot read.
DecodeStatus JumpedStatus(const jpeg_decompress_struct& info, const ErrorManager& errors, size_t size) {
    if (errors.refusal != JpegScanVerdict::Within) return RefusedForWork(errors.refusal, size);
    if (JpegCoefficientsOverLimit(&info)) {
        OrvoLog("image",
                "a JPEG picture of %zu bytes, %u x %u pixels, is refused: its decode would keep %zu blocks of "
                "coefficients (over %zu)",
                size, info.image_width, info.image_height, JpegCoefficientBlocks(&info), kMaxJpegCoefficientBlocks);
        return DecodeStatus::OverBound;
    }
    if (errors.base.msg_code == JERR_OUT_OF_MEMORY) {
        OrvoLog("image",
                "a JPEG picture of %zu bytes, %u x %u pixels, is refused: the memory to decode it is not there", size,
                info.image_width, info.image_height);
        return DecodeStatus::OverBound;
    }
    return DecodeStatus::Unreadable;
}

// Adobe writes CMYK inverted; converted without colour management, in place (a pixel's four bytes
// become its 32-bit word).
void CmykToBgra(uint32_t* row, JDIMENSION width, bool inverted) {
    auto* bytes = reinterpret_cast<const uint8_t*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        uint32_t c = bytes[x * 4], m = bytes[x * 4 + 1], ye = bytes[x * 4 + 2], k = bytes[x * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            ye = 255 - ye;
            k = 255 - k;
        }
        row[x] = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (ye * k / 255);
    }
}

// Reads the scans of a multi-scan picture into its coefficients, after jpeg_start_decompress in
// buffered-image mode. The decode is refused (a jump back) once the scans libjpeg reads go over the
// scan budget (the headers in the bytes were counted before, see ReadPixels). A picture cut short
// in its first scan is read up to where its data ends: past it libjpeg would walk the rest of the
// picture's blocks without writing any. (Cut in a later scan, it is read to the end, which its whole
// first scan has paid for: libjpeg's block smoothing of the rows that scan never reached depends on how
// far it was read.) Answers the first output row from which on every row is blank, no scan having
// reached it, the output height when there is none.
JDIMENSION ReadScans(j_decompress_ptr info, ErrorManager* errors) {
    JpegScanBudget budget(*info);
    int counted_scan = 0;
    for (;;) {
        if (info->input_scan_number != counted_scan) {
            counted_scan = info->input_scan_number;
            int components[MAX_COMPS_IN_SCAN];
            const int count = std::clamp(info->comps_in_scan, 0, MAX_COMPS_IN_SCAN);
            for (int c = 0; c < count; ++c) {
                components[c] = info->cur_comp_info[c] ? info->cur_comp_info[c]->component_index : -1;
            }
            const JpegScanVerdict scan = budget.Count(components, count, info->Ss, info->Se);
            if (scan != JpegScanVerdict::Within) Refuse(errors, scan);
        }
        const int status = jpeg_consume_input(info);
        const bool first_scan_cut = errors->data_ended && info->input_scan_number == 1;
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED || first_scan_cut) break;
    }
    if (!errors->data_ended || info->input_scan_number != 1) return info->output_height;
        // The rows of blocks from input_iMCU_row on hold zeros only; an output row is made from its own
        // row of blocks and at most two on either side (block smoothing, upsampling), so three further
        // on it is blank.
#if JPEG_LIB_VERSION >= 70
    const auto lines_per_row = static_cast<std::uint64_t>(info->max_v_samp_factor * info->min_DCT_v_scaled_size);
#else
    const auto lines_per_row = static_cast<std::uint64_t>(info->max_v_samp_factor * info->min_DCT_scaled_size);
#endif
    const std::uint64_t blank = (static_cast<std::uint64_t>(info->input_iMCU_row) + 3) * lines_per_row;
    return static_cast<JDIMENSION>(std::min<std::uint64_t>(blank, info->output_height));
}

// Reads all rows at the scale ScaleEighths gives, into out's pixels or, for a picture drawn smaller
// than that scale by a whole factor, through a reducer that holds one row of them; any failure jumps
// back and gives JumpedStatus.
DecodeStatus ReadPixels(const uint8_t* data, size_t size, DrawnSize drawn, Image* out) {
    // Zeroed: libjpeg keeps client_data, which the coefficient store reads, from before its start.
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    ImageReducer reducer;
    uint32_t* volatile row = nullptr;  // one decoded row, when it is not written into out's pixels
    if (setjmp(errors.jump)) {
        const DecodeStatus status = JumpedStatus(info, errors, size);
        jpeg_destroy_decompress(&info);
        delete[] row;
        *out = Image{};
        return status;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The size is the one of the frame header libjpeg found, whatever stands before it.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::Unreadable;
    }
    const unsigned eighths = ScaleEighths(info.image_width, info.image_height, drawn);
    if (eighths == 0) {
        jpeg_destroy_decompress(&info);
        return CheckPictureSize("JPEG", size, info.image_width, info.image_height);
    }
    // A picture whose first scan leaves out components or coefficients has more scans to come: their
    // headers in the bytes are counted before anything is allocated.
    const bool multi_scan = info.progressive_mode || info.comps_in_scan < info.num_components;
    if (multi_scan) {
        JpegScanBudget headers(info);
        const JpegScanVerdict verdict = headers.CountHeaders(data, size);
        if (verdict != JpegScanVerdict::Within) {
            jpeg_destroy_decompress(&info);
            return RefusedForWork(verdict, size);
        }
    }
    info.scale_num = eighths;
    info.scale_denom = 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    const int width = static_cast<int>(std::min<JDIMENSION>(info.output_width, INT32_MAX));
    const int height = static_cast<int>(std::min<JDIMENSION>(info.output_height, INT32_MAX));
    DecodeStatus status = CheckPictureSize("JPEG", size, width, height);
    const int factor = ReductionFactor(width, height, drawn);
    if (status == DecodeStatus::Decoded) {
        const bool ready = factor > 1 ? reducer.Start(width, height, factor, out) : out->Allocate(width, height);
        if (!ready) status = DecodeStatus::Unreadable;
    }
    if (status != DecodeStatus::Decoded) {
        jpeg_destroy_decompress(&info);
        *out = Image{};
        return status;
    }
    out->natural_width = static_cast<int>(std::min<JDIMENSION>(info.image_width, INT32_MAX));
    out->natural_height = static_cast<int>(std::min<JDIMENSION>(info.image_height, INT32_MAX));
    info.buffered_image = multi_scan ? TRUE : FALSE;
    UseCompactJpegCoefficients(&info);
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(width) || info.output_height != static_cast<JDIMENSION>(height)) {
        jpeg_destroy_decompress(&info);
        *out = Image{};
        return DecodeStatus::Unreadable;
    }
    JDIMENSION blank_from = info.output_height;
    if (multi_scan) {
        blank_from = ReadScans(&info, &errors);
        jpeg_start_output(&info, info.input_scan_number);
    }
    const bool whole = factor == 1;
    if (!whole) row = new uint32_t[static_cast<size_t>(width)];
    while (info.output_scanline < info.output_height) {
        uint32_t* target = whole ? out->Row(static_cast<int>(info.output_scanline)) : row;
        // CMYK samples take four bytes a pixel too, and are converted where they lie.
        JSAMPROW samples = reinterpret_cast<JSAMPROW>(target);
        if (jpeg_read_scanlines(&info, &samples, 1) != 1) break;
        if (cmyk) CmykToBgra(target, info.output_width, info.saw_Adobe_marker);
        if (!whole) reducer.AddRow(target);
        if (info.output_scanline > blank_from) break;
    }
    // The rows after the first blank one are as it is; a truncated file that left rows unread leaves
    // them grey, as most viewers show them.
    const int read = static_cast<int>(info.output_scanline);
    const uint32_t* blank = read > static_cast<int>(blank_from) ? (whole ? out->Row(read - 1) : row) : nullptr;
    for (int y = read; y < height; ++y) {
        uint32_t* target = whole ? out->Row(y) : row;
        if (!blank) {
            std::fill(target, target + width, 0xFF808080u);
        } else if (whole) {
            std::memcpy(target, blank, sizeof(uint32_t) * static_cast<size_t>(width));
        }
        if (!whole) reducer.AddRow(target);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] row;
    return DecodeStatus::Decoded;
}

}  // namespace

DecodeResult DecodeJpeg(const uint8_t* data, size_t size, Image* out, DrawnSize drawn) {
    if (!data || !out || size < 4) return {};
    Image decoded;
    const DecodeStatus status = ReadPixels(data, size, drawn, &decoded);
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
