#pragma once
// The records the tag reader fills. Every text is in the program's code page (GB18030 here, the
// superset of code page 936); byte buffers hold raw bytes. Plain values: safe to move between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo::tags {

using TagBytes = std::vector<uint8_t>;

// The eight texts a tag can give. The import stores title, artist, album, year and genre; comment,
// track ("n" or "n/total", as the tag stores it) and lyrics are read for the companion and tools.
struct TagInfo {
    std::string artist;
    std::string title;
    std::string album;
    std::string comment;
    std::string track;
    std::string genre;
    std::string lyrics;
    std::string year;

    bool operator==(const TagInfo&) const = default;
};

// One key/value item of an APEv2 tag, a Vorbis comment or an MP4 freeform item, in file order.
struct TagItem {
    std::string key;
    std::string value;

    bool operator==(const TagItem&) const = default;
};

// The companion program's record of the song played last: title, artist, lyrics and the cover
// picture (the bytes of an image file as found in the tags). Absent texts are empty, an absent picture
// null; the picture is shared, so a copy of the record (one for each fetch) does not copy megabytes.
struct CompanionTagInfo {
    std::string title;
    std::string artist;
    std::string lyrics;
    std::shared_ptr<const TagBytes> picture;
};

}  // namespace orvo::tags
