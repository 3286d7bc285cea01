// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which here jumps
// back to the decoding function; no object with a destructor is made between setjmp and the jump. The
// progress monitor, which libjpeg calls at least once a scan, stops the same way a decode past
// kMaxJpegScans scans or whose scans read a coefficient or walk the blocks more often than a valid
// progression does; a multi-scan picture decoded at a reduced scale keeps its coefficients in the
// compact store (JpegCoefficients.h).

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
#include "platform/kernel/Log.h"

namespace orvo::codec {
namespace {

// Why a decode was stopped before libjpeg found a fault.
enum class Refusal { None, Scans, Rereads, Walks };

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    Refusal refusal;
};

// A valid progression reads each coefficient of a component in at most 14 scans: the first, at a point
// transform of at most 13 bits, and one refinement per bit. A coefficient read more often is read by
// scans that repeat one another.
constexpr int kMaxScansPerCoefficient = 14;
// Each scan walks every block of its components, however narrow its band. A progression of cjpeg's
// most scans (100) walks the picture's blocks at most 100 times; scans that walk them more often cost
// time for coefficients they cannot add.
constexpr std::uint64_t kMaxBlockWalks = 100;

// What the scans read so far have cost, counted when libjpeg first reports progress in each (right
// after its header, before its data).
struct ScanWork {
    jpeg_progress_mgr base;
    int counted_scan;
    std::uint64_t walked;                          // blocks of each scan's components, summed over the scans
    std::uint8_t reads[MAX_COMPONENTS][DCTSIZE2];  // per component and zig-zag coefficient: the scans that read it
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings (corrupt data that can be read past) are ignored

std::uint64_t BlocksOf(const jpeg_component_info& component) {
    return static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
}

[[noreturn]] void Refuse(ErrorManager* errors, Refusal refusal) {
    errors->refusal = refusal;
    std::longjmp(errors->jump, 1);
}

void OnProgress(j_common_ptr common) {
    if (!common->is_decompressor) return;
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* errors = reinterpret_cast<ErrorManager*>(common->err);
    auto* work = reinterpret_cast<ScanWork*>(common->progress);
    if (info->input_scan_number > kMaxJpegScans) Refuse(errors, Refusal::Scans);
    if (info->input_scan_number == work->counted_scan || info->comps_in_scan <= 0) return;
    work->counted_scan = info->input_scan_number;
    // A sequential scan reads every coefficient, whatever band its header gives.
    int first = 0;
    int last = DCTSIZE2 - 1;
    if (info->progressive_mode) {
        first = std::clamp(info->Ss, 0, DCTSIZE2 - 1);
        last = std::clamp(info->Se, first, DCTSIZE2 - 1);
    }
    std::uint64_t all_blocks = 0;
    for (int c = 0; c < info->num_components; ++c) all_blocks += BlocksOf(info->comp_info[c]);
    for (int c = 0; c < info->comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c) {
        const jpeg_component_info* component = info->cur_comp_info[c];
        if (!component || component->component_index < 0 || component->component_index >= MAX_COMPONENTS) continue;
        work->walked += BlocksOf(*component);
        std::uint8_t* reads = work->reads[component->component_index];
        for (int k = first; k <= last; ++k) {
            if (++reads[k] > kMaxScansPerCoefficient) Refuse(errors, Refusal::Rereads);
        }
    }
    if (work->walked > kMaxBlockWalks * all_blocks) Refuse(errors, Refusal::Walks);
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

// After a jump back: a refusal for what the decode would cost is logged and OverBound; anything else
// is bytes libjpeg cannot read.
DecodeStatus JumpedStatus(const jpeg_decompress_struct& info, const ErrorManager& errors, size_t size) {
    if (errors.refusal == Refusal::Scans) {
        OrvoLog("image", "a JPEG picture of %zu bytes is refused: it has more than %d scans", size, kMaxJpegScans);
        return DecodeStatus::OverBound;
    }
    if (errors.refusal == Refusal::Rereads) {
        OrvoLog("image", "a JPEG picture of %zu bytes is refused: its scans read a coefficient more than %d times",
                size, kMaxScansPerCoefficient);
        return DecodeStatus::OverBound;
    }
    if (errors.refusal == Refusal::Walks) {
        OrvoLog("image", "a JPEG picture of %zu bytes is refused: its scans walk its blocks more than %d times", size,
                static_cast<int>(kMaxBlockWalks));
        return DecodeStatus::OverBound;
    }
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

// Reads all rows at the scale ScaleEighths gives, into out's pixels or, for a picture drawn smaller
// than that scale by a whole factor, through a reducer that holds one row of them; any failure jumps
// back and gives JumpedStatus.
DecodeStatus ReadPixels(const uint8_t* data, size_t size, DrawnSize drawn, Image* out) {
    // Zeroed: libjpeg keeps client_data, which the coefficient store reads, from before its start.
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    ScanWork progress{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    progress.base.progress_monitor = OnProgress;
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
    info.progress = &progress.base;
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
    UseCompactJpegCoefficients(&info);
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(width) || info.output_height != static_cast<JDIMENSION>(height)) {
        jpeg_destroy_decompress(&info);
        *out = Image{};
        return DecodeStatus::Unreadable;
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
    }
    // A truncated file leaves its missing rows grey, as most viewers show them.
    for (int y = static_cast<int>(info.output_scanline); y < height; ++y) {
        uint32_t* target = whole ? out->Row(y) : row;
        std::fill(target, target + width, 0xFF808080u);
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
