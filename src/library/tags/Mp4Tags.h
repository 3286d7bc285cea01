#pragma once
// The item list of an MP4 (M4A) file: moov > udta > meta > ilst. Threads: any; no shared state.

#include <string>
#include <string_view>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// Everything the MP4 reader keeps; ReadTags uses the first seven.
struct Mp4TagRecord {
    std::string title;         // "\xA9nam"
    std::string artist;        // "\xA9ART"
    std::string album;         // "\xA9alb"
    std::string year;          // "\xA9day"
    std::string genre;         // "\xA9gen"
    std::string comment;       // "\xA9cmt"
    std::string track;         // "trkn", the track number in decimal (the total is not read)
    std::string writer;        // "\xA9wrt"
    std::string album_artist;  // "aART"
};

// True whenever the file could be opened; the slots stay empty when the atom path is missing or
// broken. `record` (when given) is replaced; `info` (when given) gets title, artist, album, year,
// genre, comment and track, and the lyrics of a "----" item named LYRICS; `items` (when given) is
// replaced by the "----" items with a key and a value; with `picture` given, the last "covr"
// image replaces it.
bool ReadMp4Tags(std::string_view path, TagInfo* info, Mp4TagRecord* record = nullptr,
                 std::vector<TagItem>* items = nullptr, TagBytes* picture = nullptr);
bool ReadMp4Tags(ByteSource& source, TagInfo* info, Mp4TagRecord* record = nullptr,
                 std::vector<TagItem>* items = nullptr, TagBytes* picture = nullptr);

// The key (from the "name" child) and value (from the "data" child) of a "----" item's content; a
// text over the text cap leaves the value empty.
TagItem ReadMp4FreeformItem(std::string_view content);

}  // namespace orvo::tags
