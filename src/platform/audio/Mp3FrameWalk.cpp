#include "platform/audio/Mp3FrameWalk.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvo::audio {

namespace {

// Bytes read from the file at a time: large enough that a 100 MB file is a hundred reads.
constexpr size_t kBlockBytes = 1 << 20;
constexpr int64_t kHeaderBytes = 4;
// The version, layer and sample-rate bits of a header.
constexpr uint32_t kFormatBits = 0x001E0C00;

// kbit/s by bit-rate index 1-14: MPEG-1 layers I, II, III, then MPEG-2 and 2.5 layer I, layers II and III.
constexpr uint16_t kBitRates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Hz by sample-rate index 0-2 for MPEG-1; MPEG-2 halves them and MPEG-2.5 quarters them.
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

// The backing read forward in blocks; a few bytes before the block's end are read again with the next.
class BlockReader {
  public:
    BlockReader(const DemuxerBytes& bytes, const std::atomic<bool>& stop) : m_bytes(bytes), m_stop(stop) {}

    // `count` bytes at `offset` (at most kBlockBytes), nullptr when fewer are left, the file cannot be
    // read or the walk is stopped (failed() tells the last two apart from the end).
    const uint8_t* At(int64_t offset, size_t count) {
        if (offset >= m_begin && offset - m_begin + static_cast<int64_t>(count) <= static_cast<int64_t>(m_size)) {
            return m_buffer.data() + (offset - m_begin);
        }
        const int64_t left = m_bytes.BackingSize() - offset;
        if (offset < 0 || left < static_cast<int64_t>(count)) return nullptr;
        if (m_stop.load(std::memory_order_relaxed)) {
            m_failed = true;
            return nullptr;
        }
        m_size = static_cast<size_t>(std::min<int64_t>(left, kBlockBytes));
        // A backing shorter than a block needs a buffer no larger than itself.
        if (m_buffer.size() < m_size) m_buffer.resize(m_size);
        m_begin = offset;
        if (!m_bytes.ReadBacking(offset, m_buffer.data(), m_size)) {
            m_size = 0;
            m_failed = true;
            return nullptr;
        }
        return m_buffer.data();
    }
    // The bytes from `offset` to the end of the present block (at least `count` of them read in).
    size_t Available(int64_t offset) const { return m_size - static_cast<size_t>(offset - m_begin); }
    bool failed() const { return m_failed; }

  private:
    const DemuxerBytes& m_bytes;
    const std::atomic<bool>& m_stop;
    std::vector<uint8_t> m_buffer;
    int64_t m_begin = 0;
    size_t m_size = 0;
    bool m_failed = false;
};

}  // namespace

std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t bytes[4]) {
    const uint32_t h = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    if ((h & 0xFFE00000) != 0xFFE00000) return std::nullopt;
    const uint32_t version = (h >> 19) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const uint32_t layer = (h >> 17) & 3;    // 1 III, 2 II, 3 I, 0 reserved
    const uint32_t rate_index = (h >> 12) & 15;
    const uint32_t sample_index = (h >> 10) & 3;
    if (version == 1 || layer == 0 || rate_index == 0 || rate_index == 15 || sample_index == 3) return std::nullopt;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? static_cast<int>(3 - layer) : (layer == 3 ? 3 : 4);
    const uint32_t bit_rate = kBitRates[table][rate_index - 1] * 1000u;
    const uint32_t sample_rate = kSampleRates[sample_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t padding = (h >> 9) & 1;
    Mp3FrameHeader header;
    header.sample_rate = sample_rate;
    header.format = h & kFormatBits;
    if (layer == 3) {
        header.samples = 384;
        header.bytes = (12 * bit_rate / sample_rate + padding) * 4;
    } else {
        const bool half = layer == 1 && !mpeg1;  // MPEG-2 and 2.5 layer III frames hold 576 samples
        header.samples = half ? 576 : 1152;
        header.bytes = (half ? 72 : 144) * bit_rate / sample_rate + padding;
    }
    return header;
}

std::optional<Mp3Walk> WalkMp3Frames(const DemuxerBytes& bytes, int64_t start, const std::atomic<bool>& stop) {
    BlockReader reader(bytes, stop);
    const int64_t end = bytes.BackingSize();
    Mp3Walk walk;
    std::optional<uint32_t> format;
    bool in_sync = false;  // the last frame ended where this one starts
    auto fits = [&](const std::optional<Mp3FrameHeader>& h, int64_t at) {
        return h && (!format || h->format == *format) && h->bytes >= kHeaderBytes && h->bytes <= end - at;
    };
    for (int64_t pos = start; pos >= 0 && pos <= end - kHeaderBytes;) {
        const uint8_t* p = reader.At(pos, kHeaderBytes);
        if (!p) break;
        const std::optional<Mp3FrameHeader> h = ParseMp3FrameHeader(p);
        if (fits(h, pos)) {
            const int64_t next = pos + h->bytes;
            bool confirmed = in_sync || next == end;
            if (!confirmed && next <= end - kHeaderBytes) {
                const uint8_t* q = reader.At(next, kHeaderBytes);
                const std::optional<Mp3FrameHeader> after = q ? ParseMp3FrameHeader(q) : std::nullopt;
                confirmed = after && after->format == h->format;
            }
            if (confirmed) {
                if (!format) {
                    format = h->format;
                    walk.sample_rate = h->sample_rate;
                }
                walk.samples += h->samples;
                ++walk.frames;
                in_sync = true;
                pos = next;
                continue;
            }
        }
        if (reader.failed()) break;
        // Lost: on to the next byte that may start a header, within what is read already (the look at the
        // next header may have moved the block).
        in_sync = false;
        p = reader.At(pos, kHeaderBytes);
        if (!p) break;
        const size_t span = reader.Available(pos);
        const void* sync = span > 1 ? std::memchr(p + 1, 0xFF, span - 1) : nullptr;
        pos = sync ? pos + (static_cast<const uint8_t*>(sync) - p)
                   : pos + static_cast<int64_t>(std::max<size_t>(span, 1));
    }
    if (reader.failed() || walk.frames == 0) return std::nullopt;
    return walk;
}

}  // namespace orvo::audio
