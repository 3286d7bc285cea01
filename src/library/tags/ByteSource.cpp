/*
 * Implements bounded reads over a ByteSource. SourceCursor clamps its window to the source size,
 * turns every short or failed read into "at the end, false", and checks lengths from the data
 * against the remaining bytes before allocating. The text caps log each refusal once and name the
 * reader.
 */
#include "library/tags/ByteSource.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/Log.h"

namespace orvo::tags {

bool TextWithinCap(const char* reader, uint64_t bytes) {
    if (bytes <= kMaxTextBytes) return true;
    OrvoLog("tags", "%s: a value of %llu bytes is over the %llu-byte text cap; stepped over", reader,
            static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(kMaxTextBytes));
    return false;
}

bool StoredTextWithinReach(const char* reader, uint64_t bytes) {
    // Stored values up to 4 MiB + 64 KiB (4,259,840 bytes) pass unchecked. Anything larger also
    // exceeds the 4 MiB text cap, so it is refused and logged.
    return bytes <= kMaxTextBytes + kMaxTextFramingBytes || TextWithinCap(reader, bytes);
}

size_t MemorySource::ReadAt(uint64_t offset, void* out, size_t count) {
    if (offset >= m_bytes.size() || count == 0) return 0;
    // With 10 bytes held, offset 8 and count 5 copy 2 bytes.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_bytes.size() - offset));
    std::memcpy(out, m_bytes.data() + offset, n);
    return n;
}

SourceCursor::SourceCursor(ByteSource& source, uint64_t begin, uint64_t end) : m_source(source) {
    const uint64_t size = source.Size();
    // Begin is clamped to end, so a begin past the data yields an empty window. Size 100 with
    // [120, 200) gives pos = end = 100.
    m_end = std::min(end, size);
    m_pos = std::min(begin, m_end);
}

bool SourceCursor::Skip(uint64_t n) {
    if (n > Remaining()) {
        m_pos = m_end;
        return false;
    }
    m_pos += n;
    return true;
}

bool SourceCursor::Read(void* out, size_t n) {
    if (n > Remaining()) {
        m_pos = m_end;
        return false;
    }
    // Nothing to copy: `out` may be the null data() of an empty buffer (an empty block or atom).
    if (n == 0) return true;
    if (m_source.ReadAt(m_pos, out, n) != n) {
        m_pos = m_end;  // a read error ends every walk like the end of the data
        return false;
    }
    m_pos += n;
    return true;
}

bool SourceCursor::U16LE(uint16_t& v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    // Bytes 0x34 0x12 give 0x1234.
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool SourceCursor::U24BE(uint32_t& v) {
    uint8_t b[3];
    if (!Read(b, 3)) return false;
    v = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
    return true;
}

bool SourceCursor::U32LE(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
}

bool SourceCursor::U32BE(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
}

bool SourceCursor::U64LE(uint64_t& v) {
    uint32_t lo = 0;
    uint32_t hi = 0;
    if (!U32LE(lo) || !U32LE(hi)) return false;
    v = (uint64_t{hi} << 32) | lo;
    return true;
}

namespace {

template <typename Buffer>
bool ReadBytes(SourceCursor& cursor, uint64_t n, Buffer& out) {
    out.clear();
    // The length is checked before resizing, so a huge length read from damaged data never
    // allocates.
    if (n > cursor.Remaining()) {
        cursor.Seek(cursor.End());
        return false;
    }
    out.resize(static_cast<size_t>(n));
    if (!cursor.Read(out.data(), out.size())) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool SourceCursor::Bytes(uint64_t n, std::string& out) {
    return ReadBytes(*this, n, out);
}

bool SourceCursor::Bytes(uint64_t n, std::vector<uint8_t>& out) {
    return ReadBytes(*this, n, out);
}

std::string SourceCursor::TakeUpTo(uint64_t n) {
    std::string out;
    Bytes(std::min(n, Remaining()), out);
    return out;
}

bool SourceCursor::UpToZero(size_t max, std::string& out) {
    const uint64_t start = m_pos;
    // One byte beyond max is read so that a key of exactly max bytes still finds its zero. With
    // max 255 and a zero at index 5, out holds 5 bytes and the cursor ends at start + 6.
    std::string ahead = TakeUpTo(std::min<uint64_t>(max + 1, Remaining()));
    const size_t zero = ahead.find('\0');
    // TakeUpTo advanced the cursor, so it is reset to start, where it stays when no zero is found.
    m_pos = start;
    if (zero == std::string::npos) return false;
    ahead.resize(zero);
    out = std::move(ahead);
    m_pos = start + zero + 1;
    return true;
}

}  // namespace orvo::tags
