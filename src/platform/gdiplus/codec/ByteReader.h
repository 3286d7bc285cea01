#pragma once
// Bounds-checked little-endian reads over outside bytes. Every read states the offset it needs;
// callers check Has(offset, length) first (compare against what is left, never offset + length).

#include <cstddef>
#include <cstdint>

namespace orvo::codec {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    size_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }
    bool Has(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }
    bool Has64(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

    // Reads assume Has(offset, n) was checked; they return 0 otherwise rather than read past the end.
    uint8_t U8(size_t offset) const { return Has(offset, 1) ? m_data[offset] : 0; }
    uint16_t U16(size_t offset) const {
        return Has(offset, 2) ? static_cast<uint16_t>(m_data[offset] | (m_data[offset + 1] << 8)) : 0;
    }
    uint32_t U32(size_t offset) const {
        if (!Has(offset, 4)) return 0;
        return static_cast<uint32_t>(m_data[offset]) | (static_cast<uint32_t>(m_data[offset + 1]) << 8) |
               (static_cast<uint32_t>(m_data[offset + 2]) << 16) | (static_cast<uint32_t>(m_data[offset + 3]) << 24);
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

  private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace orvo::codec
