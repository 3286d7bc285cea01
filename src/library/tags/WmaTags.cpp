/*
 * Reads the tags of an ASF file's header object. It checks the header's identifier, then walks the
 * child objects by their identifier and 64-bit size. It hands each content description and
 * extended content description to its reader through a cursor bounded to that object's content.
 * Both readers fill one local WmaTagRecord. That record is copied into the eight TagInfo fields
 * and moved into `record`. WM/Picture values go to ReadWmaPicture, which takes the image kind from
 * the MIME type and cuts the value at that kind's signature. A short or malformed object stops
 * only its own reader, and the fields it already filled stay.
 */
#include "library/tags/WmaTags.h"

#include <array>
#include <cstdint>

#include "library/tags/FileSource.h"
#include "library/tags/TagText.h"

namespace orvo::tags {

namespace {

using Guid = std::array<uint8_t, 16>;

// The object identifiers in their byte layout in the file.
constexpr Guid kAsfHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kAsfContentDescriptionGuid = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kAsfExtendedContentDescriptionGuid = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                     0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// Each object starts with a 16-byte identifier and a 64-bit size, so a size of 24 or less leaves
// no content.
constexpr uint64_t kObjectHeaderBytes = 24;
// The first child starts after the header object's own 24 bytes and six more bytes of the header.
constexpr uint64_t kFirstChild = 30;
constexpr uint16_t kDwordType = 3;

// The text attributes by their exact (case-sensitive) names.
std::string* AttributeSlot(std::string_view name, WmaTagRecord& r) {
    // Names are matched exactly. WM/Track and WM/TrackNumber arrive here only when they are stored
    // as text rather than as a 32-bit number.
    if (name == "WM/AlbumTitle") return &r.album;
    if (name == "WM/EncodedBy") return &r.encoded_by;
    if (name == "WM/Genre") return &r.genre;
    if (name == "WM/Lyrics") return &r.lyrics;
    if (name == "WM/Track") return &r.track;
    if (name == "WM/Year") return &r.year;
    if (name == "WM/URL") return &r.url;
    if (name == "WM/UserWebURL") return &r.user_web_url;
    if (name == "WMFSDKVersion") return &r.sdk_version;
    if (name == "WM/TrackNumber") return &r.track_number;
    return nullptr;
}

void ReadContentDescription(SourceCursor& c, WmaTagRecord& r) {
    // Five 16-bit lengths come first. The texts follow in the order of the first four lengths,
    // each in UTF-16LE, so the fifth length is read but not used.
    uint16_t lengths[5] = {};
    for (uint16_t& n : lengths) {
        if (!c.U16LE(n)) return;
    }
    std::string* slots[4] = {&r.title, &r.author, &r.copyright, &r.description};
    for (int i = 0; i < 4; ++i) {
        std::string bytes;
        // A text that runs past the object ends the read, and the slots filled before it keep
        // their texts.
        if (!c.Bytes(lengths[i], bytes)) return;
        *slots[i] = TagUtf16ToText(bytes);
    }
}

void ReadExtendedContentDescription(SourceCursor& c, WmaTagRecord& r, TagBytes* picture) {
    uint16_t count = 0;
    if (!c.U16LE(count)) return;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t name_length = 0;
        uint16_t type = 0;
        uint16_t value_length = 0;
        std::string name_bytes;
        std::string value;
        // Each attribute is a name length, the name, a type, a value length and the value. Any
        // short read ends the walk and keeps what was set so far.
        if (!c.U16LE(name_length) || !c.Bytes(name_length, name_bytes) || !c.U16LE(type) || !c.U16LE(value_length) ||
            !c.Bytes(value_length, value)) {
            return;
        }
        const std::string name = TagUtf16ToText(name_bytes);
        if (type == kDwordType) {
            // A 32-bit number; the value's own length is honoured so that the walk keeps its step.
            uint32_t number = 0;
            // Little-endian: the value bytes 05 00 00 00 give 5. A value shorter than four bytes
            // contributes only the bytes it has.
            for (size_t k = 0; k < 4 && k < value.size(); ++k)
                number |= uint32_t{static_cast<uint8_t>(value[k])} << (8 * k);
            if (name == "WM/TrackNumber") r.track_number = std::to_string(number);
            if (name == "WM/Track") r.track = std::to_string(number);
        } else if (!value.empty()) {
            if (name == "WM/Picture") {
                if (picture) {
                    const std::string_view image = ReadWmaPicture(value);
                    // A later WM/Picture replaces an earlier one. An empty cut leaves `picture` as
                    // it was.
                    if (!image.empty()) picture->assign(image.begin(), image.end());
                }
            } else if (std::string* slot = AttributeSlot(name, r)) {
                *slot = TagUtf16ToText(value);
            }
        }
    }
}

bool ReadGuid(SourceCursor& c, Guid& guid) {
    return c.Read(guid.data(), guid.size());
}

}  // namespace

bool ReadWmaTags(ByteSource& source, TagInfo* info, WmaTagRecord* record, TagBytes* picture) {
    SourceCursor cursor(source);
    Guid guid{};
    uint64_t header_size = 0;
    if (!ReadGuid(cursor, guid) || guid != kAsfHeaderGuid || !cursor.U64LE(header_size)) return false;
    // The header's children end at the low 32 bits of its size (never past the end of the file).
    const uint64_t header_end = header_size & 0xFFFFFFFFu;
    // The loop ends by position at header_end, not by the header's object count.
    cursor.Seek(kFirstChild);

    WmaTagRecord r;
    // kMaxItems bounds the number of objects looked at, even when every object is small.
    for (size_t objects = 0; objects < kMaxItems && cursor.Pos() < header_end; ++objects) {
        const uint64_t start = cursor.Pos();
        uint64_t size = 0;
        if (!ReadGuid(cursor, guid) || !cursor.U64LE(size)) break;
        if (size <= kObjectHeaderBytes) break;  // an object that would not move the walk forward
        // The end is clamped so that a huge size cannot wrap around to a point behind `start`.
        // Because size is above 24, every step moves forward.
        const uint64_t end = size > UINT64_MAX - start ? UINT64_MAX : start + size;
        // Each reader sees only the bytes of its own object, from just after the 24-byte object
        // head to `end`.
        SourceCursor content(source, cursor.Pos(), end);
        if (guid == kAsfContentDescriptionGuid) {
            ReadContentDescription(content, r);
        } else if (guid == kAsfExtendedContentDescriptionGuid) {
            ReadExtendedContentDescription(content, r, picture);
        }
        // The walk resumes at the object's stated end, however much its reader consumed.
        cursor.Seek(end);
    }

    if (info) {
        info->title = r.title;
        info->artist = r.author;
        info->album = r.album;
        info->year = r.year;
        info->genre = r.genre;
        info->comment = r.description;
        // The track in `info` is the 1-based WM/TrackNumber, not WM/Track.
        info->track = r.track_number;
        info->lyrics = r.lyrics;
    }
    // `record` is replaced even when neither description object was found; its fields are then
    // empty.
    if (record) *record = std::move(r);
    return true;
}

bool ReadWmaTags(std::string_view path, TagInfo* info, WmaTagRecord* record, TagBytes* picture) {
    // Any case passes: "song.wMa" upper-cases to ".WMA".
    if (path.size() < 4 || UpperAscii(path.substr(path.size() - 4)) != ".WMA") return false;
    auto file = FileSource::Open(path);
    return file && ReadWmaTags(*file, info, record, picture);
}

std::string_view ReadWmaPicture(std::string_view value) {
    // The MIME type starts after the type byte and the 4-byte data length; 22 bytes hold
    // "image/jpeg" and its terminator.
    std::string mime_bytes(value.substr(std::min<size_t>(5, value.size()), 22));
    while (!mime_bytes.empty() && mime_bytes.back() == '\0') mime_bytes.pop_back();
    // Stripping zeros also removes the zero high byte of the last character. For "image/png", 20
    // bytes with the terminator become 17. The three zeros restore that byte and add a zero unit,
    // which makes 20 again.
    mime_bytes.append(3, '\0');
    const std::string mime = TagUtf16ToText(mime_bytes);
    const std::string upper = UpperAscii(mime);
    const size_t at = upper.find("IMAGE/");
    // "image/jpeg" gives "JPEG" and "image/png" gives "PNG". Without "IMAGE/", the kind is the
    // text from the fifth character on.
    const std::string kind =
        at != std::string::npos ? upper.substr(at + 6) : upper.substr(std::min<size_t>(4, upper.size()));
    // The result is a view into `value`, so it is valid only while `value` is.
    return CutPictureAtSignature(value, kind);
}

}  // namespace orvo::tags
