#pragma once
// The tags of an ASF (WMA) file: the content description and the extended content description
// objects of its header. Threads: any; the identifier and name tables are constants.

#include <string>
#include <string_view>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// Everything the WMA reader keeps; ReadTags uses title, author, description, album, year,
// track_number, genre and lyrics.
struct WmaTagRecord {
    std::string title;         // content description
    std::string author;        // content description
    std::string copyright;     // content description, the rights notice
    std::string description;   // content description
    std::string album;         // WM/AlbumTitle
    std::string year;          // WM/Year
    std::string track_number;  // WM/TrackNumber (1-based; text or a 32-bit number in decimal)
    std::string track;         // WM/Track (0-based, a 32-bit number in decimal)
    std::string encoded_by;    // WM/EncodedBy
    std::string genre;         // WM/Genre
    std::string lyrics;        // WM/Lyrics
    std::string url;           // WM/URL
    std::string user_web_url;  // WM/UserWebURL
    std::string sdk_version;   // WMFSDKVersion
};

// True when the file starts with the ASF header object (the path form also needs a name that ends
// in ".wma", any case). Then `record` (when given) is replaced, `info` (when given) gets the eight
// texts, and with `picture` given, the last WM/Picture image replaces it.
bool ReadWmaTags(std::string_view path, TagInfo* info, WmaTagRecord* record = nullptr, TagBytes* picture = nullptr);
bool ReadWmaTags(ByteSource& source, TagInfo* info, WmaTagRecord* record = nullptr, TagBytes* picture = nullptr);

// The image of a WM/Picture value (type, data length, UTF-16 MIME type, description, data): its
// kind from the MIME type, the bytes cut at the kind's signature.
std::string_view ReadWmaPicture(std::string_view value);

}  // namespace orvo::tags
