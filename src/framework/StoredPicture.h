#pragma once
// StoredPicture: a picture of the picture cache ("\Album\" files, their bytes swapped around SwapMarker)
// known by where it is and which version of the file it is, found without reading a byte of it; and the
// read of its bytes, for whoever decodes it. Two finds of an unchanged file give equal records, so a
// picture decoded once can stand for the file until the file changes (its length or its write time; a
// file replaced by one of the same length within one tick of the file system's clock, a few ms, reads
// as unchanged).
// Functions over the file system, any thread.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Bytes.h"

struct StoredPicture {
    std::string path;           // ANSI
    std::uint64_t bytes = 0;    // the file's length when it was found
    std::uint64_t written = 0;  // its last write time then (100 ns ticks)
    auto operator<=>(const StoredPicture&) const = default;
};

// The file as it is now; nullopt when it is missing, a folder or empty (an empty file holds no picture).
std::optional<StoredPicture> FindStoredPicture(std::string_view ansi_path);

// The picture's own bytes; empty, with a log line naming the file, when it cannot be read (gone, larger
// than any file read whole) or is not in the swapped layout.
orvo::Bytes ReadStoredPicture(const StoredPicture& picture);
