#include "platform/audio/Mp3FrameWalk.h"

#include <algorithm>
#include <array>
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
// Every rate a frame can have, in the order of Mp3Walk::samples_by_rate.
constexpr std::array<uint32_t, 9> kAllRates = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
static_assert(kAllRates.size() == std::tuple_size_v<decltype(Mp3Walk::samples_by_rate)>);
// Layer III granules hold 576 lines, coded as pairs up to the big values' end.
constexpr uint32_t kMaxBigValues = 288;

// Bits read from the front, as zeros past the bytes given (the decoder's reader does the same).
class BitReader {
  public:
    BitReader(const uint8_t* bytes, size_t count, size_t bit) : m_bytes(bytes), m_count(count), m_bit(bit) {}
    uint32_t Read(int bits) {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) {
            const size_t byte = m_bit / 8;
            const uint32_t bit = byte < m_count ? (m_bytes[byte] >> (7 - m_bit % 8)) & 1u : 0u;
            value = value << 1 | bit;
        }
        return value;
    }
    void Skip(int bits) { m_bit += static_cast<size_t>(bits); }

  private:
    const uint8_t* m_bytes;
    size_t m_count;
    size_t m_bit;
};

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
    header.bits = h;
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

bool Mp3FrameDecodes(const Mp3FrameHeader& header, const uint8_t* frame, size_t count) {
    const uint32_t h = header.bits;
    if (((h >> 17) & 3) != 1) return true;  // layers I and II
    const bool mpeg1 = ((h >> 19) & 3) == 3;
    const bool checksum = ((h >> 16) & 1) == 0;
    const int channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    BitReader side(frame, count, (kHeaderBytes + (checksum ? 2 : 0)) * 8);
    // Where the main data begins, the private bits and (MPEG-1) which scale factors the granules share.
    side.Skip(mpeg1 ? 9 + (channels == 1 ? 5 : 3) + 4 * channels : 8 + channels);
    const int granules = mpeg1 ? 2 : 1;
    for (int i = 0; i < granules * channels; ++i) {
        side.Skip(12);  // part 2 and 3 length
        if (side.Read(9) > kMaxBigValues) return false;
        side.Skip(8 + (mpeg1 ? 4 : 9));  // global gain, scale factor compression
        if (side.Read(1)) {
            if (side.Read(2) == 0) return false;  // a window switch to the normal block type
            side.Skip(1 + 2 * 5 + 3 * 3);         // mixed block, two tables, three sub-block gains
        } else {
            side.Skip(3 * 5 + 4 + 3);  // three tables, two region counts
        }
        side.Skip(mpeg1 ? 3 : 2);  // (MPEG-1) pre-emphasis, scale factor scale, count1 table
    }
    return true;
}

int64_t Mp3Walk::SamplesAt(uint32_t rate) const {
    int64_t total = 0;
    for (size_t i = 0; i < kAllRates.size(); ++i) {
        total += (samples_by_rate[i] * rate + kAllRates[i] / 2) / kAllRates[i];
    }
    return total;
}

std::optional<Mp3Walk> WalkMp3Frames(const DemuxerBytes& bytes, int64_t start, const std::atomic<bool>& stop) {
    BlockReader reader(bytes, stop);
    const int64_t end = bytes.BackingSize();
    Mp3Walk walk;
    std::optional<uint32_t> first_format;
    bool in_sync = false;  // the last frame ended where this one starts
    auto count = [&](const Mp3FrameHeader& h) {
        if (!first_format) {
            first_format = h.format;
            walk.sample_rate = h.sample_rate;
        }
        walk.one_format = walk.one_format && h.format == *first_format;
        const auto rate =
            static_cast<size_t>(std::find(kAllRates.begin(), kAllRates.end(), h.sample_rate) - kAllRates.begin());
        walk.samples_by_rate[rate] += h.samples;
        walk.samples += h.samples;
        ++walk.frames;
    };
    for (int64_t pos = start; pos >= 0 && pos <= end - kHeaderBytes;) {
        const uint8_t* p = reader.At(pos, kHeaderBytes);
        if (!p) break;
        const std::optional<Mp3FrameHeader> h = ParseMp3FrameHeader(p);
        if (h && h->bytes >= kHeaderBytes) {
            const int64_t left = end - pos;
            const int64_t next = pos + h->bytes;
            // A frame that runs past the end is the last one, cut short; in step with the frames before
            // it, it is one (the decoder plays it), found after junk it is taken for none.
            const bool cut = h->bytes > left;
            bool confirmed = in_sync || next == end;
            if (!confirmed && !cut && next <= end - kHeaderBytes) {
                const uint8_t* q = reader.At(next, kHeaderBytes);
                const std::optional<Mp3FrameHeader> after = q ? ParseMp3FrameHeader(q) : std::nullopt;
                confirmed = after && after->format == h->format;
            }
            if (confirmed) {
                const size_t look = static_cast<size_t>(std::min<int64_t>(kMp3SideInfoEnd, left));
                const uint8_t* frame = reader.At(pos, look);
                if (!frame) break;
                // A frame the decoder refuses adds no time; the next frame follows it all the same.
                if (Mp3FrameDecodes(*h, frame, look)) count(*h);
                in_sync = true;
                if (cut) break;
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
