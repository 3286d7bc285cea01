/*
 * Undoes ID3v2 unsynchronisation and inflates zlib-compressed frame data. Id3Tags uses both while
 * unpacking frames and while restoring version 3 tags that were unsynchronised as a whole.
 */
#include "library/tags/Id3v2Unpack.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "platform/kernel/Log.h"

namespace orvo::tags {

std::string RemoveUnsynchronisation(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        // Only the first zero after each FF is dropped: "FF 00 00" becomes "FF 00".
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
    return out;
}

bool InflateFrame(std::string_view compressed, uint64_t max_bytes, std::string& out) {
    out.clear();
    // avail_in is a uInt, so a larger input would be truncated.
    if (compressed.size() > UINT_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    char chunk[16384];
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - z.avail_out;
        // The check runs before the append, so out never grows past max_bytes.
        if (out.size() + produced > max_bytes) {
            status = Z_BUF_ERROR;
            break;
        }
        out.append(chunk, produced);
        // No progress with input left means the stream ended early (Z_BUF_ERROR would follow).
        if (status == Z_OK && produced == 0 && z.avail_in == 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    // Every other status, including data and buffer errors, ends with an empty out.
    if (status != Z_STREAM_END) {
        OrvoLog("tags", "compressed ID3v2 frame not read: damaged, cut short or over %llu bytes",
                static_cast<unsigned long long>(max_bytes));
        out.clear();
        return false;
    }
    return true;
}

}  // namespace orvo::tags
