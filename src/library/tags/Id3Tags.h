#pragma once
// ID3v1 (the 128-byte trailer) and ID3v2.3/2.4 (the tag at the start) of MP3 files.
// Threads: any; no shared state.

#include <string>
#include <string_view>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// True when the trailer was found; then writes title, artist, album, year, comment, track and
// genre and empties lyrics. A file that cannot be opened or has no trailer leaves `info` unchanged.
bool ReadId3v1(std::string_view path, TagInfo& info);
bool ReadId3v1(ByteSource& source, TagInfo& info);

// True when an ID3v2 tag of major version 3 or 4 was found (the path form also needs a name that
// ends in ".mp3", any case); writes the slots whose frames it finds. With `picture` given, the last
// APIC frame's image replaces it.
bool ReadId3v2(std::string_view path, TagInfo& info, TagBytes* picture = nullptr);
bool ReadId3v2(ByteSource& source, TagInfo& info, TagBytes* picture = nullptr);

// The image of an APIC frame body (after its encoding byte): its kind from the "image/" MIME type,
// the bytes cut at that kind's signature.
std::string_view ReadId3v2Picture(std::string_view content);

}  // namespace orvo::tags
