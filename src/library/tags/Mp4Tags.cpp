/*
 * Reads the tags of an MP4 file by walking its atoms. It checks that the first atom is "ftyp",
 * then follows moov, udta, meta and ilst with FindChild, each search bounded by the range the
 * previous one returned. It walks each item atom in ilst: known item names fill an Mp4TagRecord,
 * "----" items go through ReadMp4FreeformItem, and "covr" is read straight into the picture
 * buffer. Item content is read through a SourceCursor, and atom headers are decoded with
 * BigEndian32.
 */
#include "library/tags/Mp4Tags.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "library/tags/FileSource.h"
#include "library/tags/TagText.h"

namespace orvo::tags {

namespace {

constexpr uint64_t kAtomHeaderBytes = 8;
constexpr uint64_t kDataHeaderBytes = 16;  // size, "data", version and type flags, locale

struct Range {
    uint64_t begin;
    uint64_t end;
};

uint32_t BigEndian32(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | static_cast<uint8_t>(b[at + 3]);
}

// How FindChild treats a child size of 0: Ends stops the walk, and SkipsFourBytes steps over the 4
// bytes that U32BE has already consumed.
enum class ZeroSize { Ends, SkipsFourBytes };

// The content of the first child atom of `type` within `within`. Sizes below 8 end the walk,
// except that inside "meta" a size of 0 is its version and flags, stepped over 4 bytes at a time.
std::optional<Range> FindChild(ByteSource& source, Range within, std::string_view type, ZeroSize zero) {
    SourceCursor c(source, within.begin, within.end);
    for (size_t children = 0; children < kMaxItems && !c.AtEnd(); ++children) {
        const uint64_t start = c.Pos();
        uint32_t size = 0;
        char name[4];
        if (!c.U32BE(size)) return std::nullopt;
        // The 4 bytes just read are dropped, so in a meta atom whose content starts with
        // version/flags 00 00 00 00 the next read lands on the first real child 4 bytes later.
        if (size == 0 && zero == ZeroSize::SkipsFourBytes) continue;
        if (size < kAtomHeaderBytes || !c.Read(name, 4)) return std::nullopt;
        // A child that claims more than its parent holds is clipped to the parent's end.
        const uint64_t end = std::min(start + size, within.end);
        if (std::string_view(name, 4) == type) return Range{start + kAtomHeaderBytes, end};
        // A child that reaches the end of the range leaves nothing after it to search, and this
        // also keeps Seek from moving backwards or past the end.
        if (end >= c.End()) return std::nullopt;
        c.Seek(end);
    }
    return std::nullopt;
}

// The payload of an item's first "data" child (never past that child); empty when there is none.
std::string_view FirstDataValue(std::string_view content) {
    if (content.size() < kDataHeaderBytes) return {};
    const uint32_t data_size = BigEndian32(content, 0);
    // A data size below 16 (0 included) cannot hold its own header, so the whole content is used.
    // For example, size 29 in 40 bytes of content gives a value of bytes 16 to 28, which is 13
    // bytes.
    const size_t data_end =
        data_size >= kDataHeaderBytes ? std::min<size_t>(data_size, content.size()) : content.size();
    return content.substr(kDataHeaderBytes, data_end - kDataHeaderBytes);
}

std::string Decimal(uint32_t n) {
    return std::to_string(n);
}

}  // namespace

// Walks the children of a "----" item one after another. A "name" child gives the key after its 4
// flag bytes, cut at the first zero. Each "data" child overwrites the value, so the last one wins.
// A size of 0 steps forward 4 bytes, and a size below 8 stops the walk.
TagItem ReadMp4FreeformItem(std::string_view content) {
    TagItem item;
    size_t pos = 0;
    while (content.size() - pos >= 4) {
        const uint32_t size = BigEndian32(content, pos);
        if (size == 0) {
            pos += 4;
            continue;
        }
        if (size < kAtomHeaderBytes || content.size() - pos < kAtomHeaderBytes) break;
        const std::string_view type = content.substr(pos + 4, 4);
        const std::string_view child = content.substr(pos + kAtomHeaderBytes, size - kAtomHeaderBytes);
        if (type == "name" && child.size() > 4) {
            item.key = std::string(UpToZero(child.substr(4)));
        } else if (type == "data" && child.size() >= 4) {
            // A nonzero version/type word means text after the 8 bytes of flags and locale. A zero
            // word means a number at offset 8: for example, a 12-byte child ending in 00 00 00 07
            // gives "7".
            if (BigEndian32(child, 0) != 0) {
                const std::string_view text = child.size() > 8 ? child.substr(8) : std::string_view();
                item.value = TextWithinCap("MP4", text.size()) ? TagUtf8ToText(text) : std::string();
            } else if (child.size() >= 12) {
                item.value = Decimal(BigEndian32(child, 8));
            }
        }
        // The child's substr above is already clipped to the content; this stops the walk when the
        // claimed size runs past the end, so pos never exceeds content.size().
        if (size > content.size() - pos) break;
        pos += size;
    }
    return item;
}

bool ReadMp4Tags(ByteSource& source, TagInfo* info, Mp4TagRecord* record, std::vector<TagItem>* items,
                 TagBytes* picture) {
    // The items are cleared first, so a file without an ilst still returns an empty list.
    if (items) items->clear();
    Mp4TagRecord r;
    std::optional<std::string> lyrics;

    // The first atom of the file must be "ftyp".
    SourceCursor top(source);
    uint32_t first_size = 0;
    char first_type[4];
    std::optional<Range> ilst;
    if (top.U32BE(first_size) && top.Read(first_type, 4) && std::string_view(first_type, 4) == "ftyp" &&
        first_size >= kAtomHeaderBytes) {
        const std::optional<Range> moov = FindChild(source, {0, source.Size()}, "moov", ZeroSize::Ends);
        const std::optional<Range> udta = moov ? FindChild(source, *moov, "udta", ZeroSize::Ends) : std::nullopt;
        const std::optional<Range> meta = udta ? FindChild(source, *udta, "meta", ZeroSize::Ends) : std::nullopt;
        ilst = meta ? FindChild(source, *meta, "ilst", ZeroSize::SkipsFourBytes) : std::nullopt;
    }

    // Without an ilst the cursor covers the empty range [0, 0), the loop does nothing, and every
    // field of info is still overwritten with empty text.
    SourceCursor c(source, ilst ? ilst->begin : 0, ilst ? ilst->end : 0);
    for (size_t n = 0; n < kMaxItems && !c.AtEnd(); ++n) {
        const uint64_t start = c.Pos();
        uint32_t size = 0;
        char type_bytes[4];
        if (!c.U32BE(size) || size < kAtomHeaderBytes || !c.Read(type_bytes, 4)) break;
        const std::string_view type(type_bytes, 4);
        // An item whose size runs past the ilst is clipped to the ilst's end.
        const uint64_t end = std::min<uint64_t>(start + size, c.End());
        const uint64_t content_size = end - c.Pos();
        if (type == "covr") {
            // Read into the buffer the picture is handed over in: a cover of tens of MB is not copied.
            TagBytes cover;
            // The cover stays empty when no picture is wanted or it is larger than
            // kMaxPictureBytes. Its value is then empty and the picture is left as it was. A later
            // "covr" item replaces an earlier one.
            if (picture && content_size <= kMaxPictureBytes && !c.Bytes(content_size, cover)) break;
            c.Seek(end);
            const std::string_view value = FirstDataValue(BytesAsText(cover));
            if (!value.empty()) {
                KeepOnlyPart(cover, value);
                *picture = std::move(cover);
            }
            continue;
        }
        std::string content;
        // Content too large to be stored is not read; it stays empty and the item is skipped.
        if (StoredTextWithinReach("MP4", content_size) && !c.Bytes(content_size, content)) break;
        c.Seek(end);
        if (content.empty()) continue;

        const std::string_view value = FirstDataValue(content);
        // A free-form item's text is its data child's, measured where it is read.
        if (type != "----" && !TextWithinCap("MP4", value.size())) continue;
        if (type == "\xA9nam") {
            r.title = TagUtf8ToText(value);
        } else if (type ==
                   "\xA9"
                   "ART") {
            r.artist = TagUtf8ToText(value);
        } else if (type ==
                   "\xA9"
                   "alb") {
            r.album = TagUtf8ToText(value);
        } else if (type ==
                   "\xA9"
                   "day") {
            r.year = TagUtf8ToText(value);
        } else if (type == "\xA9gen") {
            r.genre = TagUtf8ToText(value);
        } else if (type ==
                   "\xA9"
                   "cmt") {
            r.comment = TagUtf8ToText(value);
        } else if (type == "\xA9wrt") {
            r.writer = TagUtf8ToText(value);
        } else if (type == "aART") {
            r.album_artist = TagUtf8ToText(value);
        } else if (type == "trkn") {
            // The first four bytes of the value are read as one big-endian number: 00 00 00 0C
            // gives "12".
            if (value.size() >= 4) r.track = Decimal(BigEndian32(value, 0));
        } else if (type == "----") {
            TagItem item = ReadMp4FreeformItem(content);
            // The key is compared without regard to ASCII case, and the last such item wins.
            if (EqualsIgnoreAsciiCase(item.key, "LYRICS")) lyrics = item.value;
            if (items && !TrimAsciiSpaces(item.key).empty() && !TrimAsciiSpaces(item.value).empty()) {
                items->push_back(std::move(item));
            }
        }
    }

    if (info) {
        info->title = r.title;
        info->artist = r.artist;
        info->album = r.album;
        info->year = r.year;
        info->genre = r.genre;
        info->comment = r.comment;
        info->track = r.track;
        // Lyrics are set only when such an item was found; otherwise info keeps the lyrics it
        // already had.
        if (lyrics) info->lyrics = *lyrics;
    }
    if (record) *record = std::move(r);
    return true;
}

bool ReadMp4Tags(std::string_view path, TagInfo* info, Mp4TagRecord* record, std::vector<TagItem>* items,
                 TagBytes* picture) {
    auto file = FileSource::Open(path);
    // False only when the file cannot be opened.
    return file && ReadMp4Tags(*file, info, record, items, picture);
}

}  // namespace orvo::tags
