// GIF: the first frame on a canvas of the logical screen size (what GDI+ reports as the image size).
// Our own reader and LZW decoder: every table index and sub-block length is checked before use;
// a stream that ends early leaves the rest of the frame transparent.

#include <algorithm>
#include <vector>

#include "platform/gdiplus/codec/ByteReader.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

// LSB-first codes from the data sub-blocks that follow the LZW minimum code size.
class SubBlockBits {
  public:
    SubBlockBits(const ByteReader& in, size_t pos) : m_in(in), m_pos(pos) {}

    // -1 when the data ends.
    int Read(int bits) {
        while (m_count < bits) {
            const int byte = NextByte();
            if (byte < 0) return -1;
            m_acc |= static_cast<uint32_t>(byte) << m_count;
            m_count += 8;
        }
        const int value = static_cast<int>(m_acc & ((1u << bits) - 1));
        m_acc >>= bits;
        m_count -= bits;
        return value;
    }

  private:
    int NextByte() {
        if (m_left == 0) {
            if (m_ended || !m_in.Has(m_pos, 1)) return -1;
            m_left = m_in.U8(m_pos++);
            if (m_left == 0) {
                m_ended = true;
                return -1;
            }
        }
        if (!m_in.Has(m_pos, 1)) return -1;
        --m_left;
        return m_in.U8(m_pos++);
    }

    const ByteReader& m_in;
    size_t m_pos;
    size_t m_left = 0;
    bool m_ended = false;
    uint32_t m_acc = 0;
    int m_count = 0;
};

// Where the frame's pixels land: pixel i of the stream is frame row rows[i / width], column
// i % width, which is canvas pixel (left + column, top + row) when that lies on the canvas.
struct FramePlacement {
    Image* canvas;
    const std::vector<uint32_t>* palette;
    int transparent;
    int left, top, width;
    int visible_width;             // columns of a frame row that lie on the canvas
    std::vector<int> rows;         // frame row of each stream row
    std::vector<uint8_t> visible;  // 1 when that stream row lies on the canvas
    uint64_t end = 0;              // one past the last stream pixel that lies on the canvas

    // Whether any of count stream pixels from first lies on the canvas.
    bool RunVisible(uint64_t first, uint64_t count) const {
        const uint64_t last = std::min(first + count, end);
        if (first >= last) return false;
        const uint64_t w = static_cast<uint64_t>(width);
        for (uint64_t r = first / w; r <= (last - 1) / w; ++r) {
            if (visible[static_cast<size_t>(r)]) return true;
        }
        return false;
    }
    void Put(uint64_t at, uint16_t index) const {
        const uint64_t w = static_cast<uint64_t>(width);
        const size_t stream_row = static_cast<size_t>(at / w);
        const int x = static_cast<int>(at % w);
        if (!visible[stream_row] || x >= visible_width || index == transparent) return;
        canvas->Row(top + rows[stream_row])[left + x] = index < palette->size() ? (*palette)[index] : 0xFF000000u;
    }
};

// Decodes the LZW data onto the canvas up to the last stream pixel that lies on it; pixels the stream
// does not reach stay transparent. A string that lands off the canvas is stepped over by its length,
// so the work follows the codes and the canvas, not the size the frame claims.
void DecodeLzw(SubBlockBits& bits, int min_size, const FramePlacement& place) {
    const int clear = 1 << min_size, end = clear + 1;
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0), first_of(4096, 0);
    std::vector<uint16_t> length(4096, 1);
    std::vector<uint8_t> stack;
    stack.reserve(4097);
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<size_t>(i)] = first_of[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    int size = min_size + 1, next = end + 1, prev = -1;
    uint64_t out = 0;
    const uint64_t total = place.end;
    while (out < total) {
        int code = bits.Read(size);
        if (code < 0 || code == end) break;
        if (code == clear) {
            size = min_size + 1;
            next = end + 1;
            prev = -1;
            continue;
        }
        if (prev < 0) {
            if (code >= clear) break;  // a first code must be a literal
            place.Put(out++, static_cast<uint16_t>(code));
            prev = code;
            continue;
        }
        if (code > next) break;  // a code from the future: damaged data
        // The string of a code not yet in the table is the previous one plus its own first byte.
        const bool pending = code == next;
        const size_t base = static_cast<size_t>(pending ? prev : code);
        const uint8_t first = first_of[base];
        const uint64_t count = length[base] + (pending ? 1u : 0u);
        if (place.RunVisible(out, count)) {
            stack.clear();
            if (pending) stack.push_back(first);
            size_t c = base;
            while (c >= static_cast<size_t>(clear)) {
                stack.push_back(suffix[c]);
                c = prefix[c];
            }
            stack.push_back(static_cast<uint8_t>(c));
            for (auto it = stack.rbegin(); it != stack.rend() && out < total; ++it) place.Put(out++, *it);
        } else {
            out += count;
        }
        if (next < 4096) {
            const size_t entry = static_cast<size_t>(next);
            prefix[entry] = static_cast<uint16_t>(prev);
            suffix[entry] = first;
            first_of[entry] = first_of[static_cast<size_t>(prev)];
            length[entry] = static_cast<uint16_t>(length[static_cast<size_t>(prev)] + 1);
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        prev = code;
    }
}

bool ReadPalette(const ByteReader& in, size_t* pos, int flags, std::vector<uint32_t>* palette) {
    if (!(flags & 0x80)) return true;
    const size_t n = size_t{2} << (flags & 7);
    if (!in.Has(*pos, n * 3)) return false;
    palette->resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = *pos + i * 3;
        (*palette)[i] = 0xFF000000u | (static_cast<uint32_t>(in.U8(at)) << 16) |
                        (static_cast<uint32_t>(in.U8(at + 1)) << 8) | in.U8(at + 2);
    }
    *pos += n * 3;
    return true;
}

bool SkipSubBlocks(const ByteReader& in, size_t* pos) {
    while (in.Has(*pos, 1)) {
        const size_t n = in.U8((*pos)++);
        if (n == 0) return true;
        if (!in.Has(*pos, n)) return false;
        *pos += n;
    }
    return false;
}

}  // namespace

DecodeResult DecodeGif(const uint8_t* data, size_t size, Image* out) {
    const ByteReader in(data, size);
    if (!out || !in.Has(0, 13) || DetectFormat(data, size) != ImageFormat::Gif) return {};
    int screen_w = in.U16(6), screen_h = in.U16(8);
    size_t pos = 13;
    std::vector<uint32_t> global;
    if (!ReadPalette(in, &pos, in.U8(10), &global)) return {};
    int transparent = -1;
    // Extensions and frames up to the first image; at most this many blocks are looked at.
    for (int blocks = 0; blocks < 10000 && in.Has(pos, 1); ++blocks) {
        const uint8_t kind = in.U8(pos++);
        if (kind == 0x21) {
            if (!in.Has(pos, 1)) return {};
            const uint8_t label = in.U8(pos++);
            if (label == 0xF9 && in.Has(pos, 5) && in.U8(pos) >= 4 && (in.U8(pos + 1) & 1)) {
                transparent = in.U8(pos + 4);
            }
            if (!SkipSubBlocks(in, &pos)) return {};
            continue;
        }
        if (kind != 0x2C) return {};  // the trailer before any image, or garbage
        if (!in.Has(pos, 9)) return {};
        const int left = in.U16(pos), top = in.U16(pos + 2), w = in.U16(pos + 4), h = in.U16(pos + 6);
        const int flags = in.U8(pos + 8);
        pos += 9;
        std::vector<uint32_t> local;
        if (!ReadPalette(in, &pos, flags, &local)) return {};
        // A screen with a zero side takes the first frame's reach.
        if (screen_w == 0 || screen_h == 0) {
            screen_w = left + w;
            screen_h = top + h;
        }
        if (!in.Has(pos, 1)) return {};
        const int min_size = in.U8(pos++);
        if (min_size < 1 || min_size > 11) return {};
        Image image;
        const DecodeStatus status = AllocatePicture(&image, screen_w, screen_h, "GIF", size);
        if (status != DecodeStatus::Decoded) return {status};
        std::fill(image.pixels.get(), image.pixels.get() + static_cast<size_t>(screen_w) * screen_h, 0u);
        // Only the part of the frame on the canvas is drawn; nothing is allocated for the rest.
        const int rows_on = std::clamp(screen_h - top, 0, h);
        const int columns_on = std::clamp(screen_w - left, 0, w);
        if (rows_on > 0 && columns_on > 0) {
            FramePlacement place{
                &image, local.empty() ? &global : &local, transparent, left, top, w, columns_on, {}, {}, 0};
            // Interlaced frames store rows 0, 8, 16.. then 4, 12.. then 2, 6.. then 1, 3..
            place.rows.reserve(static_cast<size_t>(h));
            if (flags & 0x40) {
                for (int start_step : {0x08'00, 0x08'04, 0x04'02, 0x02'01}) {
                    for (int r = start_step & 0xFF; r < h; r += start_step >> 8) place.rows.push_back(r);
                }
            } else {
                for (int r = 0; r < h; ++r) place.rows.push_back(r);
            }
            place.visible.resize(static_cast<size_t>(h));
            for (size_t i = 0; i < place.rows.size(); ++i) {
                place.visible[i] = place.rows[i] < rows_on ? 1 : 0;
                if (place.visible[i]) place.end = static_cast<uint64_t>(i) * static_cast<uint64_t>(w) + columns_on;
            }
            SubBlockBits bits(in, pos);
            DecodeLzw(bits, min_size, place);
        }
        image.has_alpha = true;
        image.format = ImageFormat::Gif;
        *out = std::move(image);
        return {DecodeStatus::Decoded};
    }
    return {};
}

}  // namespace orvo::codec
