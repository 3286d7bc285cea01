/*
 * Builds one packed record for the skin archive: the prefix, RecordDataDelimiter and the file's
 * bytes are joined, compressed with zlib at best compression and put behind an eight-byte header.
 */
#include "framework/SkinPacking.h"

#include <zlib.h>

#include "framework/SwapMarker.h"

namespace orvo::skin {

std::optional<orvo::Bytes> PackRecordData(std::span<const std::uint8_t> file, std::string_view prefix) {
    orvo::Bytes content(prefix.begin(), prefix.end());
    content.insert(content.end(), RecordDataDelimiter.begin(), RecordDataDelimiter.end());
    content.insert(content.end(), file.begin(), file.end());
    // Content of exactly 0x3FFFFFFF bytes still passes; one more byte gives nullopt.
    if (content.size() > 0x3FFFFFFFu) return std::nullopt;

    uLongf packed_size = compressBound(static_cast<uLong>(content.size()));
    // The first eight bytes are left for the two header words, which are filled in only after
    // compression succeeds.
    orvo::Bytes out(8 + packed_size);
    if (compress2(out.data() + 8, &packed_size, content.data(), static_cast<uLong>(content.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return std::nullopt;
    }
    out.resize(8 + packed_size);
    const std::uint32_t words[2] = {0x033E0F0D, static_cast<std::uint32_t>(content.size())};
    for (int w = 0; w < 2; ++w) {
        // Each word is written least significant byte first.
        for (int b = 0; b < 4; ++b)
            out[static_cast<size_t>(4 * w + b)] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    }
    return out;
}

}  // namespace orvo::skin
