// GIF: the first frame on a canvas of the logical screen size (what GDI+ reports as the image size).
// Our own reader and LZW decoder: every table index and sub-block length is checked before use;
// a stream that ends early leaves the rest of the frame transparent.

#include <algorithm>
#include <vector>

#include "platform/gdiplus/codec/ByteReader.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

constexpr uint16_t kUnset = 0xFFFF;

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

// Fills indices (width x height, in stream order) from the LZW data; pixels the stream does not reach
// stay kUnset.
void DecodeLzw(SubBlockBits& bits, int min_size, std::vector<uint16_t>* indices) {
    const int clear = 1 << min_size, end = clear + 1;
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0);
    std::vector<uint8_t> stack;
    stack.reserve(4097);
    for (int i = 0; i < clear; ++i) suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    int size = min_size + 1, next = end + 1, prev = -1;
    uint8_t first = 0;
    size_t out = 0;
    const size_t total = indices->size();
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
            (*indices)[out++] = static_cast<uint16_t>(code);
            prev = code;
            first = static_cast<uint8_t>(code);
            continue;
        }
        const int in_code = code;
        stack.clear();
        if (code >= next) {
            if (code != next) break;  // a code from the future: damaged data
            stack.push_back(first);
            code = prev;
        }
        while (code >= clear && stack.size() < 4096) {
            stack.push_back(suffix[static_cast<size_t>(code)]);
            code = prefix[static_cast<size_t>(code)];
        }
        if (code >= clear) break;
        first = static_cast<uint8_t>(code);
        stack.push_back(first);
        for (auto it = stack.rbegin(); it != stack.rend() && out < total; ++it) (*indices)[out++] = *it;
        if (next < 4096) {
            prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(prev);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        prev = in_code;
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

bool DecodeGif(const uint8_t* data, size_t size, Image* out) {
    const ByteReader in(data, size);
    if (!out || !in.Has(0, 13) || DetectFormat(data, size) != ImageFormat::Gif) return false;
    int screen_w = in.U16(6), screen_h = in.U16(8);
    size_t pos = 13;
    std::vector<uint32_t> global;
    if (!ReadPalette(in, &pos, in.U8(10), &global)) return false;
    int transparent = -1;
    // Extensions and frames up to the first image; at most this many blocks are looked at.
    for (int blocks = 0; blocks < 10000 && in.Has(pos, 1); ++blocks) {
        const uint8_t kind = in.U8(pos++);
        if (kind == 0x21) {
            if (!in.Has(pos, 1)) return false;
            const uint8_t label = in.U8(pos++);
            if (label == 0xF9 && in.Has(pos, 5) && in.U8(pos) >= 4 && (in.U8(pos + 1) & 1)) {
                transparent = in.U8(pos + 4);
            }
            if (!SkipSubBlocks(in, &pos)) return false;
            continue;
        }
        if (kind != 0x2C) return false;  // the trailer before any image, or garbage
        if (!in.Has(pos, 9)) return false;
        const int left = in.U16(pos), top = in.U16(pos + 2), w = in.U16(pos + 4), h = in.U16(pos + 6);
        const int flags = in.U8(pos + 8);
        pos += 9;
        std::vector<uint32_t> local;
        if (!ReadPalette(in, &pos, flags, &local)) return false;
        const std::vector<uint32_t>& palette = local.empty() ? global : local;
        if (screen_w == 0 || screen_h == 0) {
            screen_w = left + w;
            screen_h = top + h;
        }
        if (!in.Has(pos, 1) || !SizeAllowed(screen_w, screen_h)) return false;
        const int min_size = in.U8(pos++);
        if (min_size < 1 || min_size > 11) return false;
        Image image;
        if (!image.Allocate(screen_w, screen_h)) return false;
        std::fill(image.pixels.get(), image.pixels.get() + static_cast<size_t>(screen_w) * screen_h, 0u);
        if (w > 0 && h > 0 && SizeAllowed(w, h)) {
            std::vector<uint16_t> indices(static_cast<size_t>(w) * h, kUnset);
            SubBlockBits bits(in, pos);
            DecodeLzw(bits, min_size, &indices);
            // Interlaced frames store rows 0, 8, 16.. then 4, 12.. then 2, 6.. then 1, 3..
            std::vector<int> rows;
            rows.reserve(static_cast<size_t>(h));
            if (flags & 0x40) {
                for (int start_step : {0x08'00, 0x08'04, 0x04'02, 0x02'01}) {
                    for (int r = start_step & 0xFF; r < h; r += start_step >> 8) rows.push_back(r);
                }
            } else {
                for (int r = 0; r < h; ++r) rows.push_back(r);
            }
            for (int i = 0; i < h; ++i) {
                const int y = top + rows[static_cast<size_t>(i)];
                if (y >= screen_h) continue;
                uint32_t* row = image.Row(y);
                const uint16_t* src = indices.data() + static_cast<size_t>(i) * w;
                for (int x = 0; x < w && left + x < screen_w; ++x) {
                    const uint16_t index = src[x];
                    if (index == kUnset || index == transparent) continue;
                    row[left + x] = index < palette.size() ? palette[index] : 0xFF000000u;
                }
            }
        }
        image.has_alpha = true;
        image.format = ImageFormat::Gif;
        *out = std::move(image);
        return true;
    }
    return false;
}

}  // namespace orvo::codec
