/*
 * Finds a picture-cache file by its length and write time without reading it, then reads it whole
 * and puts its swapped halves back in order. FindStoredPicture makes the record, and
 * ReadStoredPicture reads the file at that record's path.
 */
#include "framework/StoredPicture.h"

#include <span>

#include "framework/SwapMarker.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

std::optional<StoredPicture> FindStoredPicture(std::string_view ansi_path) {
    const std::optional<orvo::file::FileStamp> stamp = orvo::file::StampOfFile(ansi_path);
    // A zero-length file is treated like a missing one.
    if (!stamp || stamp->bytes == 0) return std::nullopt;
    return StoredPicture{std::string(ansi_path), stamp->bytes, stamp->written};
}

orvo::Bytes ReadStoredPicture(const StoredPicture& picture) {
    const std::optional<std::string> stored = orvo::file::ReadWholeFile(picture.path);
    if (!stored) {
        OrvoLog("image", "cannot read the stored picture %s", orvo::path::ToNativePath(picture.path).c_str());
        return {};
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored->data()), stored->size());
    orvo::Bytes unswapped = orvo::skin::UnswapMarkedBytes(bytes);
    // Empty here means the file did not split into exactly two pieces around the marker. The empty
    // bytes are still returned after the log line.
    if (unswapped.empty()) {
        OrvoLog("image", "the stored picture %s is not in the cache's layout",
                orvo::path::ToNativePath(picture.path).c_str());
    }
    return unswapped;
}
