#pragma once
// The size a PNG or JPEG picture gives in its header, read from its first bytes without decoding it,
// so that a caller can choose the size to decode it at before the decode. The bytes come from
// outside: sizes are checked before offsets, and the walk over a JPEG's segments stops at the end of
// the bytes or at a scan.
// Threads: any; no state.

#include <cstdint>
#include <optional>
#include <span>

struct PictureDimensions {
    std::int32_t width = 0;  // pixels, 1 or more
    std::int32_t height = 0;
};

// None for other formats, for bytes that end before the size, and for a JPEG whose frame gives no
// height (one that comes later, in a DNL segment).
std::optional<PictureDimensions> PictureHeaderSize(std::span<const std::uint8_t> bytes);
