/*
 * Makes pictures for the codec tests. Some go through libjpeg and libpng, fed by row makers that
 * fill one RGB row at a time from the top down. Others are built byte by byte, such as a flat grey
 * progressive JPEG with its own tables. Still others are altered copies whose headers claim sizes,
 * scans or lengths that their data does not back. Library errors come back through setjmp and
 * longjmp and end in empty bytes. LibjpegDecode decodes with libjpeg itself, for comparison.
 */
#include "platform/testing/CraftedPictures.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::testing {
namespace {

// One row of the large pictures as RGB bytes.
std::vector<std::uint8_t> BandRow(int width) {
    // Each pixel is three bytes, taken from bits 16-23, 8-15 and 0-7 of its colour.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        // Columns below width / 2 take the left colour: width 5 gives two left columns and three
        // right ones.
        const std::uint32_t colour = x < width / 2 ? kLeftColour : kRightColour;
        row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(colour >> 16);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
    return row;
}

// libjpeg's error manager with a jump buffer after it; OnJpegError recovers the whole struct from
// info->err, so `base` must stay the first member.
struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's exiting error handler: it jumps back to the setjmp of the call that set up
// `errors`, which then cleans up and returns empty.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Fills one row of RGB bytes (width * 3) for row y.
using RowMaker = std::function<void(int y, std::uint8_t* rgb)>;

// A JPEG of quality 90 written row by row.
PictureBytes WriteJpeg(int width, int height, const PhotoOptions& options, const RowMaker& make_row) {
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Every object with a destructor is made before setjmp, so a longjmp from libjpeg skips none
    // of them.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint8_t> cmyk(options.cmyk ? static_cast<std::size_t>(width) * 4 : 0);
    std::vector<std::uint8_t> grey(options.grey ? static_cast<std::size_t>(width) : 0);
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& scan : options.scans) {
        jpeg_scan_info step{};
        // At most MAX_COMPS_IN_SCAN components are copied; any extra ones in the JpegScan are
        // ignored.
        step.comps_in_scan = static_cast<int>(std::min<std::size_t>(scan.components.size(), MAX_COMPS_IN_SCAN));
        for (int c = 0; c < step.comps_in_scan; ++c)
            step.component_index[c] = scan.components[static_cast<std::size_t>(c)];
        step.Ss = scan.first;
        step.Se = scan.last;
        step.Ah = scan.high;
        step.Al = scan.low;
        script.push_back(step);
    }
    // A longjmp lands here, and the compressor and any partly written output buffer are released.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(memory);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates `memory` and sets `size` as the output grows; both are read only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // CMYK takes precedence over grey when both options are set.
    info.input_components = options.cmyk ? 4 : options.grey ? 1 : 3;
    info.in_color_space = options.cmyk ? JCS_CMYK : options.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&info, 90, TRUE);
    // Sampling factors of 1 for every component turn off chroma subsampling.
    if (options.full_chroma) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    // Each component's DC alone, then each component's AC band 1 to 63, all without successive
    // approximation; this script fits three components only.
    static const jpeg_scan_info kScanPerComponent[] = {
        {1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},
        {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
    };
    // A caller's script takes precedence over the per-component script, which takes precedence
    // over libjpeg's simple progression; without any of them the JPEG stays sequential.
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (options.progressive && options.scan_per_component && info.num_components == 3) {
        info.scan_info = kScanPerComponent;
        info.num_scans = 6;
    } else if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are requested once each, in order from 0, which PhotoRows depends on.
        make_row(static_cast<int>(info.next_scanline), rgb.data());
        JSAMPROW rows[1] = {rgb.data()};
        if (options.cmyk) {
            // With the Adobe marker a reader takes 255 for no ink: the channels stand as they are.
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                cmyk[x * 4] = rgb[x * 3];
                cmyk[x * 4 + 1] = rgb[x * 3 + 1];
                cmyk[x * 4 + 2] = rgb[x * 3 + 2];
                cmyk[x * 4 + 3] = 255;
            }
            rows[0] = cmyk.data();
        } else if (options.grey) {
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                // The weights 77, 150 and 29 sum to 256, so white stays 255 after the shift.
                grey[x] =
                    static_cast<std::uint8_t>((rgb[x * 3] * 77 + rgb[x * 3 + 1] * 150 + rgb[x * 3 + 2] * 29) >> 8);
            }
            rows[0] = grey.data();
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied out before the buffer is freed.
    PictureBytes out(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return out;
}

// The textured photo's rows: each half's colour, a swell of up to 8 levels and noise of up to 6.
class PhotoRows {
  public:
    // The column swell depends only on x, so it is computed once for all rows.
    explicit PhotoRows(int width) : m_width(width), m_column_swell(static_cast<std::size_t>(width)) {
        for (int x = 0; x < width; ++x) {
            // The sine and cosine terms each lie within -4 to 4 and are truncated to whole levels.
            m_column_swell[static_cast<std::size_t>(x)] = static_cast<int>(4.0 * std::sin(x / 37.0));
        }
    }
    // The noise state carries over from call to call, so the pixels depend on rows being asked for
    // in order, each one once.
    void operator()(int y, std::uint8_t* rgb) {
        const int row_swell = static_cast<int>(4.0 * std::cos(y / 53.0));
        for (int x = 0; x < m_width; ++x) {
            const std::uint32_t colour = x < m_width / 2 ? kLeftColour : kRightColour;
            for (int c = 0; c < 3; ++c) {
                // A 32-bit xorshift step; state % 13 - 6 then gives noise from -6 to 6.
                m_state ^= m_state << 13;
                m_state ^= m_state >> 17;
                m_state ^= m_state << 5;
                const int noise = static_cast<int>(m_state % 13) - 6;
                const int base = static_cast<int>((colour >> (16 - 8 * c)) & 0xFF);
                rgb[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
                    std::clamp(base + m_column_swell[static_cast<std::size_t>(x)] + row_swell + noise, 0, 255));
            }
        }
    }

  private:
    int m_width;
    std::vector<int> m_column_swell;
    std::uint32_t m_state = 0x9E3779B9u;
};

// libpng's write callback: it appends each piece of output to the PictureBytes set as the io
// pointer.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PictureBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// An opaque RGB PNG written row by row.
PictureBytes WritePng(int width, int height, const RowMaker& make_row) {
    PictureBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // The short-circuit skips setjmp when either struct is missing; the row buffer is made before
    // setjmp, so a longjmp skips no destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // No flush callback is needed, because the output stays in memory.
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        make_row(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writes v as four bytes, most significant first, as PNG stores its numbers.
void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Writes the low `bytes` bytes of v, least significant first, into an `out` that is already sized.
void PutLittleEndian(PictureBytes& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Builds a successive-approximation script for one grey component. The DC and every AC band are
// first coded down to bit top_bit; then, for each lower bit, come a DC refinement and each band's
// refinement, with band number `split` refined in two halves at bit 0. With bands {1,5} and
// {6,63}, top_bit 1 and split 1, the last two scans cover 6 to 34 and 35 to 63.
std::vector<JpegScan> GreyProgression(const std::vector<std::pair<int, int>>& bands, int top_bit, std::size_t split) {
    std::vector<JpegScan> scans = {{{0}, 0, 0, 0, top_bit}};
    for (const auto& [first, last] : bands) scans.push_back({{0}, first, last, 0, top_bit});
    for (int bit = top_bit - 1; bit >= 0; --bit) {
        scans.push_back({{0}, 0, 0, bit + 1, bit});
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const auto [first, last] = bands[b];
            if (bit == 0 && b == split) {
                scans.push_back({{0}, first, (first + last) / 2, 1, 0});
                scans.push_back({{0}, (first + last) / 2 + 1, last, 1, 0});
            } else {
                scans.push_back({{0}, first, last, bit + 1, bit});
            }
        }
    }
    return scans;
}

// Six scans for a single grey component: DC from bit 1, AC 1-5 and 6-63 from bit 2, the AC refined
// to bit 1, then DC and AC refined to bit 0.
std::vector<JpegScan> StandardGreyProgression() {
    return {{{0}, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
            {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
}

namespace {

// Bits of entropy-coded data, most significant first, 0xFF bytes stuffed; a scan ends padded with ones.
class ScanBits {
  public:
    // Bits gather in m_byte and go out eight at a time through Flush.
    explicit ScanBits(PictureBytes* out) : m_out(out) {}
    void Put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((bits >> i) & 1));
            if (++m_count == 8) Flush();
        }
    }
    // Fills the current byte bit by bit, appends whole zero bytes directly because they need no
    // stuffing, then puts the remaining bits: with 3 bits pending and count 10, 5 bits finish the
    // byte and 5 start the next.
    void PutZeros(std::size_t count) {
        while (count > 0 && m_count != 0) {
            Put(0, 1);
            --count;
        }
        m_out->insert(m_out->end(), count / 8, 0);
        Put(0, static_cast<int>(count % 8));
    }
    // JPEG pads the last byte of a scan with one bits.
    void End() {
        while (m_count != 0) Put(1, 1);
    }

  private:
    void Flush() {
        m_out->push_back(m_byte);
        // A 0 after each 0xFF data byte keeps a reader from taking it for a marker.
        if (m_byte == 0xFF) m_out->push_back(0);
        m_byte = 0;
        m_count = 0;
    }
    PictureBytes* m_out;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

// The two length bytes count themselves and the body, not the marker.
void PutSegment(PictureBytes& out, std::uint8_t marker, const std::vector<std::uint8_t>& body) {
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

// Writes a progressive grey JPEG whose every coefficient is 0, with the given scans over its one
// component and Huffman tables that hold only the codes such data needs.
PictureBytes FlatGreyJpeg(int width, int height, const std::vector<JpegScan>& scans) {
    PictureBytes out = {0xFF, 0xD8};
    // The first byte packs 8-bit precision and table id 0; all 64 steps are 1.
    std::vector<std::uint8_t> table(65, 1);  // quantization table 0, every step 1
    table[0] = 0;
    PutSegment(out, 0xDB, table);
    // Progressive frame: 8-bit samples, the height and width, and one component with id 1,
    // sampling 1x1 and quantization table 0.
    PutSegment(out, 0xC2,
               {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    // DC table 0: one code, 0, for a difference of size 0. AC table 0: the end-of-band runs EOB0 to
    // EOB14 (symbols 0x00 to 0xE0) as the 4-bit codes 0 to 14.
    std::vector<std::uint8_t> dc = {0x00, 1};
    // Class 0 and id 0, one code of length 1, then its single symbol 0.
    dc.resize(1 + 16, 0);
    dc.push_back(0);
    PutSegment(out, 0xC4, dc);
    // Class 1 (AC) and id 0, with fifteen codes of length 4.
    std::vector<std::uint8_t> ac = {0x10, 0, 0, 0, 15};
    ac.resize(1 + 16, 0);
    for (int r = 0; r <= 14; ++r) ac.push_back(static_cast<std::uint8_t>(r << 4));
    PutSegment(out, 0xC4, ac);
    // Blocks of the one component: 20 x 10 pixels gives 3 x 2 = 6.
    const std::size_t blocks = static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>((height + 7) / 8);
    for (const JpegScan& scan : scans) {
        // Scan header: one component with id 1, both Huffman tables 0, the spectral span, and the
        // approximation bits.
        PutSegment(out, 0xDA,
                   {1, 1, 0x00, static_cast<std::uint8_t>(scan.first), static_cast<std::uint8_t>(scan.last),
                    static_cast<std::uint8_t>((scan.high << 4) | scan.low)});
        ScanBits bits(&out);
        if (scan.first == 0) {
            // Every DC is 0: a first scan codes a difference of size 0 a block, a refinement a 0 bit.
            bits.PutZeros(blocks);
        } else {
            // Every AC is 0: end-of-band runs over all the blocks, of 2^r + r more bits.
            for (std::size_t left = blocks; left > 0;) {
                // One end-of-band run covers at most 32767 blocks, the largest that EOB14 holds.
                const std::size_t run = std::min<std::size_t>(left, 32767);
                // r is the floor of the run's base-2 logarithm: a run of 100 gives r 6, then the
                // 4-bit code 6 and 6 bits holding 36.
                int r = 0;
                while ((std::size_t{2} << r) <= run) ++r;
                bits.Put(static_cast<std::uint32_t>(r), 4);
                bits.Put(static_cast<std::uint32_t>(run - (std::size_t{1} << r)), r);
                left -= run;
            }
        }
        // Each scan's data ends on a byte boundary before the next marker.
        bits.End();
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

PictureBytes LargeJpeg(int width, int height, bool progressive) {
    return LargeJpeg(width, height, PhotoOptions{.progressive = progressive});
}

PictureBytes LargeJpeg(int width, int height, const PhotoOptions& options) {
    const std::vector<std::uint8_t> band = BandRow(width);
    // Every row is the same band, copied in.
    return WriteJpeg(width, height, options, [&](int, std::uint8_t* row) { std::copy(band.begin(), band.end(), row); });
}

PictureBytes LargePng(int width, int height) {
    const std::vector<std::uint8_t> band = BandRow(width);
    return WritePng(width, height, [&](int, std::uint8_t* row) { std::copy(band.begin(), band.end(), row); });
}

PictureBytes PngWithTrailingZeros(int width, int height, std::size_t zero_bytes) {
    // The rows of LargePng, each after its filter byte (none), then the zeros, as one zlib stream.
    const std::vector<std::uint8_t> band = BandRow(width);
    // Each PNG row starts with its filter byte, 0 for none.
    std::vector<std::uint8_t> row(band.size() + 1, 0);
    std::copy(band.begin(), band.end(), row.begin() + 1);
    // Zeros go in at most 1 MiB at a time.
    const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return {};
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
    // Feeds input and collects output until deflate leaves room in the chunk; with Z_FINISH it
    // also goes on while input remains.
    const auto feed = [&](const std::uint8_t* bytes, std::size_t count, int flush) {
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(count);
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            compressed.insert(compressed.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    };
    // The stream holds height rows of 1 + 3 * width bytes, then zero_bytes more than the picture
    // needs: width 4 and height 2 give 26 bytes, then the zeros.
    for (int y = 0; y < height; ++y) feed(row.data(), row.size(), Z_NO_FLUSH);
    for (std::size_t left = zero_bytes; left > 0;) {
        const std::size_t count = std::min(left, zeros.size());
        feed(zeros.data(), count, Z_NO_FLUSH);
        left -= count;
    }
    // An empty Z_FINISH call writes the rest of the stream and its end.
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    // The header and the end of LargePng of the same size, the new stream between them.
    const PictureBytes plain = LargePng(width, height);
    // 8 signature bytes, then IHDR: a 4-byte length, a 4-byte type, 13 data bytes and a 4-byte
    // checksum.
    const std::size_t header = 8 + 25;  // signature and IHDR chunk
    PictureBytes out(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(header));
    // A chunk is its big-endian length, the type, the data, and a CRC-32 over the type and data
    // only.
    const auto append_chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        std::uint8_t word[4];
        PutBigEndian32(word, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), word, word + 4);
        const std::size_t typed = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        PutBigEndian32(word,
                       static_cast<std::uint32_t>(crc32(0, out.data() + typed, static_cast<uInt>(out.size() - typed))));
        out.insert(out.end(), word, word + 4);
    };
    append_chunk("IDAT", compressed);
    append_chunk("IEND", {});
    return out;
}

// The same noisy gradient at 8 or 16 bits, with an sRGB chunk, a gamma of 1, or, for another chunk
// value, neither; the fixed seed gives the same levels for the same size.
PictureBytes PngTwin(int width, int height, int bit_depth, PngColourChunk chunk) {
    PictureBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const volatile std::size_t sample_bytes = bit_depth == 16 ? 2 : 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3 * sample_bytes);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (chunk == PngColourChunk::Srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (chunk == PngColourChunk::Linear) png_set_gAMA(png, info, 1.0);
    png_write_info(png, info);
    std::uint32_t state = 0x6C8E9CF5u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Red follows x, green follows y and blue stays 128; noise from -8 to 8 is added,
                // and the result is clamped.
                const int base = c == 0 ? x * 255 / width : c == 1 ? y * 255 / height : 128;
                const auto level =
                    static_cast<std::uint8_t>(std::clamp(base + static_cast<int>(state % 17) - 8, 0, 255));
                const std::size_t at = (static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)) * sample_bytes;
                row[at] = level;
                if (sample_bytes == 2) row[at + 1] = level;  // level * 257, big-endian
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

PictureBytes PhotoJpeg(int width, int height, PhotoOptions options) {
    PhotoRows rows(width);
    // std::ref makes the writer call this one object, whose noise state then runs on from row to
    // row; a fresh object per call gives PhotoJpeg and PhotoPng the same pixels for the same
    // width.
    return WriteJpeg(width, height, options, std::ref(rows));
}

PictureBytes PhotoPng(int width, int height) {
    PhotoRows rows(width);
    return WritePng(width, height, std::ref(rows));
}

PictureBytes PngOfKind(int width, int height, PngKind kind) {
    PictureBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Bytes per pixel of the row; any other kind gets 4, for grey and alpha at 2 bytes each.
    const volatile int channels = kind == PngKind::Rgb || kind == PngKind::LinearRgb ? 3
                                  : kind == PngKind::RgbWithAlpha                    ? 4
                                  : kind == PngKind::PaletteWithTransparency         ? 1
                                                                             : 4;  // grey and alpha, 2 bytes each
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    const int colour_type = kind == PngKind::RgbWithAlpha              ? PNG_COLOR_TYPE_RGB_ALPHA
                            : kind == PngKind::PaletteWithTransparency ? PNG_COLOR_TYPE_PALETTE
                            : kind == PngKind::GreyWithAlpha16         ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                                       : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 kind == PngKind::GreyWithAlpha16 ? 16 : 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    // tRNS gives alphas for indices 0 to 3 only; the other twelve palette entries stay opaque.
    png_byte alphas[4] = {0, 64, 128, 200};
    if (kind == PngKind::PaletteWithTransparency) {
        for (int i = 0; i < 16; ++i) {
            palette[i] = png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 12),
                                   static_cast<png_byte>(i * 7 + 40)};
        }
        png_set_PLTE(png, info, palette, 16);
        png_set_tRNS(png, info, alphas, 4, nullptr);
    }
    if (kind == PngKind::LinearRgb) png_set_gAMA(png, info, 1.0);
    png_write_info(png, info);
    std::uint32_t state = 0x2545F491u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = static_cast<int>(state % 17) - 8;
            // One noise value from -8 to 8 per pixel is shared by all of its channels.
            const auto level = [&](int base) { return static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255)); };
            std::uint8_t* p = &row[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels)];
            switch (kind) {
                case PngKind::Rgb:
                case PngKind::LinearRgb:
                case PngKind::RgbWithAlpha:
                    p[0] = level(x * 255 / width);
                    p[1] = level(y * 255 / height);
                    p[2] = level(128);
                    if (kind == PngKind::RgbWithAlpha) p[3] = level((x + y) * 255 / (width + height));
                    break;
                case PngKind::PaletteWithTransparency:
                    // Sixteen column bands of indices, with the state's low bit moving some pixels
                    // to the next index, so that 15 wraps to 0.
                    p[0] = static_cast<std::uint8_t>(((x * 16 / width) + (state & 1)) % 16);
                    break;
                case PngKind::GreyWithAlpha16: {
                    // 16-bit samples go out big-endian; the noise is scaled by 200 so that it
                    // matters at this depth.
                    const int grey = std::clamp(x * 65535 / width + noise * 200, 0, 65535);
                    const int alpha = std::clamp(y * 65535 / height + noise * 200, 0, 65535);
                    p[0] = static_cast<std::uint8_t>(grey >> 8);
                    p[1] = static_cast<std::uint8_t>(grey);
                    p[2] = static_cast<std::uint8_t>(alpha >> 8);
                    p[3] = static_cast<std::uint8_t>(alpha);
                    break;
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Returns the JPEG with scan number `scan` (counted from 0) repeated `repeats` extra times right
// after itself, or empty when there are fewer scans.
PictureBytes JpegWithRepeatedScan(const PictureBytes& jpeg, int scan, int repeats) {
    std::size_t at = 2;
    int seen = 0;
    // Walks the segments from after the start marker, stopping at the end marker, at a byte that
    // is not 0xFF, or when fewer than four bytes remain.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xD9) {
        // The segment's length field counts its own two bytes, so the next marker sits at at + 2 +
        // length.
        std::size_t end = at + 2 + ((static_cast<std::size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
        if (jpeg[at + 1] == 0xDA) {
            // The scan's data runs to the next marker that is neither a stuffed 0xFF nor a restart.
            while (end + 1 < jpeg.size() &&
                   !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) {
                ++end;
            }
            if (seen++ == scan && end <= jpeg.size()) {
                const auto begin = jpeg.begin() + static_cast<std::ptrdiff_t>(at);
                const auto finish = jpeg.begin() + static_cast<std::ptrdiff_t>(end);
                PictureBytes out(jpeg.begin(), finish);
                // out already holds the scan once, and each repeat appends the scan header and
                // data again, so repeats 2 leaves three copies.
                for (int i = 0; i < repeats; ++i) out.insert(out.end(), begin, finish);
                out.insert(out.end(), finish, jpeg.end());
                return out;
            }
        }
        at = end;
    }
    return {};
}

// A valid 1x1 PNG whose IHDR then claims width x height, while its pixel data still holds one
// pixel.
PictureBytes PngClaiming(std::uint32_t width, std::uint32_t height) {
    codec::Image pixel;
    // Empty when the pixel cannot be allocated or encoded.
    if (!pixel.Allocate(1, 1)) return {};
    pixel.Row(0)[0] = kLeftColour;
    PictureBytes png;
    if (!codec::EncodePng(pixel, &png)) return {};
    // IHDR's width and height follow the signature (8 bytes), the length (4) and the type (4).
    PutBigEndian32(png.data() + 16, width);
    PutBigEndian32(png.data() + 20, height);
    // The IHDR checksum covers its type and 13 data bytes (offsets 12 to 28).
    std::uint32_t crc = 0xFFFFFFFFu;
    // The checksum is computed a bit at a time, starting from all ones, and is stored inverted
    // right after the data at offset 29.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    PutBigEndian32(png.data() + 29, ~crc);
    return png;
}

// An 8x8 JPEG whose frame header claims width x height; with stray_byte, a 0 byte sits before the
// frame marker.
PictureBytes JpegClaiming(std::uint16_t width, std::uint16_t height, bool stray_byte, bool progressive) {
    PictureBytes jpeg = LargeJpeg(8, 8, progressive);
    const std::uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != frame) continue;
        // After FF, the marker, two length bytes and the precision byte come the height and the
        // width, both big-endian.
        jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(height);
        jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(width);
        // Inserted after the sizes are written, so the offsets above still pointed at the frame.
        if (stray_byte) jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(i), 0x00);
        return jpeg;
    }
    // Empty when no frame marker of the expected kind is found.
    return {};
}

PictureBytes JpegCutInFirstScan(const PictureBytes& jpeg, std::size_t scan_bytes) {
    // Markers and their segments from the start of image up to the first start of scan.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::size_t end = at + 2 + ((static_cast<std::size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
        if (jpeg[at + 1] == 0xDA) {
            // Empty when the first scan has fewer than scan_bytes bytes after its header; the
            // comparison is made by subtraction, so end + scan_bytes never wraps.
            if (end > jpeg.size() || scan_bytes > jpeg.size() - end) return {};
            return PictureBytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end + scan_bytes));
        }
        at = end;
    }
    return {};
}

PictureBytes JpegCutShort(std::uint16_t width, std::uint16_t height) {
    // A 64x64 progressive grey photo whose frame header is rewritten to claim width x height, then
    // cut 6 bytes into its first scan's data.
    PictureBytes jpeg = PhotoJpeg(64, 64, {.progressive = true, .grey = true});
    for (std::size_t at = 2; at + 9 <= jpeg.size() && jpeg[at] == 0xFF;) {
        if (jpeg[at + 1] == 0xC2) {
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
        at += 2 + ((static_cast<std::size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    }
    return JpegCutInFirstScan(jpeg, 6);
}

// Decodes with libjpeg at eighths/8 of the size (4 gives half) into BGRA rows; empty on any
// libjpeg error or a failed allocation.
codec::Image LibjpegDecode(const PictureBytes& jpeg, int eighths) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    // Warnings are dropped instead of printed.
    errors.base.emit_message = [](j_common_ptr, int) {};
    // Not changed between the set jump and a jump back; what it points at is.
    const auto image = std::make_unique<codec::Image>();
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = static_cast<unsigned>(eighths);
    info.scale_denom = 8;
    // JCS_EXT_BGRA is a libjpeg-turbo extension; each output row goes straight into the image's
    // own row.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!image->Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(image->Row(static_cast<int>(info.output_scanline)));
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Aborting rather than finishing means nothing after the last row is read.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Moves the pixels out of the heap object, which the unique_ptr then frees.
    return std::move(*image);
}

// A lone 54-byte header with the width and height as given, 1 plane and 24 bits per pixel; the
// file size and image size stay 0, and no pixel data follows.
PictureBytes BmpClaiming(std::int32_t width, std::int32_t height) {
    PictureBytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLittleEndian(bmp, 10, 54, 4);
    PutLittleEndian(bmp, 14, 40, 4);
    PutLittleEndian(bmp, 18, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(bmp, 22, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(bmp, 26, 1, 2);
    PutLittleEndian(bmp, 28, 24, 2);
    return bmp;
}

// A one-pixel GIF whose screen and frame rectangle take the given numbers, so a frame may claim
// more pixels than its data holds, or lie outside the screen.
PictureBytes GifWithFrame(int screen_width, int screen_height, int left, int top, int frame_width, int frame_height) {
    PictureBytes gif = {'G',  'I',  'F',  '8',  '9',  'a',  0, 0, 0, 0, 0x80, 0, 0,  // screen, a palette of two
                        0x20, 0x30, 0xC0, 0xFF, 0xFF, 0xFF,                          // the two colours
                        0x2C, 0,    0,    0,    0,    0,    0, 0, 0, 0,              // the frame
                        0x02, 0x02, 0x44, 0x01, 0,    0x3B};                         // clear, pixel 0, end
    // The numbers are little-endian: the screen's size at 6 and 8, and the frame's left, top,
    // width and height at 20 to 26.
    PutLittleEndian(gif, 6, static_cast<std::uint32_t>(screen_width), 2);
    PutLittleEndian(gif, 8, static_cast<std::uint32_t>(screen_height), 2);
    PutLittleEndian(gif, 20, static_cast<std::uint32_t>(left), 2);
    PutLittleEndian(gif, 22, static_cast<std::uint32_t>(top), 2);
    PutLittleEndian(gif, 24, static_cast<std::uint32_t>(frame_width), 2);
    PutLittleEndian(gif, 26, static_cast<std::uint32_t>(frame_height), 2);
    return gif;
}

// An icon file with one 32-bit entry whose data is the PNG, placed right after the 22 bytes of
// header and entry.
PictureBytes IcoWrapping(const PictureBytes& png) {
    PictureBytes ico(22 + png.size(), 0);
    PutLittleEndian(ico, 2, 1, 2);  // an icon
    PutLittleEndian(ico, 4, 1, 2);  // one entry
    // Planes 1, 32 bits, the data's size and its offset 22 complete the entry; the width and
    // height bytes at 6 and 7 stay 0.
    PutLittleEndian(ico, 10, 1, 2);
    PutLittleEndian(ico, 12, 32, 2);
    PutLittleEndian(ico, 14, static_cast<std::uint32_t>(png.size()), 4);
    PutLittleEndian(ico, 18, 22, 4);
    std::copy(png.begin(), png.end(), ico.begin() + 22);
    return ico;
}

}  // namespace orvo::testing
