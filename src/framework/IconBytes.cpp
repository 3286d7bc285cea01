/*
 * Reads an .ico directory from little-endian bytes, picks one entry and hands that entry's image
 * bytes to CreateIconFromResource.
 */
#include "framework/IconBytes.h"

#include <algorithm>

namespace {

constexpr size_t kDirectoryHeader = 6;
constexpr size_t kEntrySize = 16;
constexpr DWORD kIconFormatVersion = 0x00030000;

std::uint32_t U16(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> b, size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}

}  // namespace

HICON IconFromIcoBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDirectoryHeader) return nullptr;
    // The count is capped by the entries that fit in the bytes.
    const size_t count = std::min<size_t>(U16(bytes, 4), (bytes.size() - kDirectoryHeader) / kEntrySize);
    if (count == 0) return nullptr;

    size_t chosen = 0;
    for (size_t i = 0; i < count; ++i) {
        // The first byte of an entry is its width.
        if (bytes[kDirectoryHeader + i * kEntrySize] == 16) {
            chosen = i;
            break;
        }
    }
    const size_t entry = kDirectoryHeader + chosen * kEntrySize;
    const size_t size = U32(bytes, entry + 8);
    const size_t offset = U32(bytes, entry + 12);
    // Size is checked against the room left after offset, so offset + size cannot overflow.
    if (size == 0 || offset > bytes.size() || size > bytes.size() - offset) return nullptr;
    return CreateIconFromResource(bytes.data() + offset, static_cast<DWORD>(size), TRUE, kIconFormatVersion);
}
