/*
 * Finds an APE footer at the end of a file or before a 128-byte ID3v1 trailer, then walks the
 * items stored before the footer. Only values the caller wants are converted to text, and the rest
 * are stepped over. The collected items are handed to HandOverTagItems with the key set.
 */
#include "library/tags/ApeTag.h"

#include <cstdint>
#include <string>

#include "library/tags/FileSource.h"
#include "library/tags/TagFields.h"
#include "library/tags/TagText.h"

namespace orvo::tags {

namespace {
constexpr uint64_t kFooterBytes = 32;
constexpr uint64_t kId3v1Bytes = 128;
constexpr size_t kMaxKeyBytes = 255;
}  // namespace

bool ReadApeTag(ByteSource& source, TagInfo* info, std::vector<TagItem>* items) {
    const uint64_t size = source.Size();
    uint64_t id3v1 = 0;
    if (size >= kId3v1Bytes) {
        char tag[3];
        if (source.ReadAt(size - kId3v1Bytes, tag, 3) == 3 && std::string_view(tag, 3) == "TAG") id3v1 = kId3v1Bytes;
    }
    if (size < kFooterBytes + id3v1) return false;
    // For a 10,000-byte file with an ID3v1 trailer, the footer starts at 10,000 - 32 - 128 =
    // 9,840.
    const uint64_t footer = size - kFooterBytes - id3v1;
    SourceCursor cursor(source, footer, footer + kFooterBytes);
    char preamble[12];
    uint32_t tag_size = 0;
    uint32_t item_count = 0;
    // Only the preamble is compared: version 1000 tags are read like version 2000 ones.
    if (!cursor.Read(preamble, sizeof preamble) || std::string_view(preamble, 8) != "APETAGEX") return false;
    if (!cursor.U32LE(tag_size) || !cursor.U32LE(item_count)) return false;

    // The tag size counts the items and the footer (not an optional header before them).
    std::vector<TagItem> read;
    const TagKeys keys;
    // With tag_size 232, the items lie in [9,640, 9,840). A size outside the accepted range still
    // counts as a found tag, and empty items are handed over.
    if (tag_size >= kFooterBytes && tag_size <= size - id3v1) {
        SourceCursor walk(source, size - id3v1 - tag_size, footer);
        while (!walk.AtEnd() && read.size() < kMaxItems) {
            uint32_t value_size = 0;
            uint32_t flags = 0;
            std::string key;
            if (!walk.U32LE(value_size) || !walk.U32LE(flags) || !walk.UpToZero(kMaxKeyBytes, key)) break;
            if (value_size > walk.Remaining()) break;  // damaged item
            TagItem item;
            item.key = std::move(key);
            // Values nobody asked for (cover art among them) are stepped over unconverted.
            const bool wanted = items || keys.Matches(item.key);
            if (wanted && !TextWithinCap("APEv2", value_size)) {
                walk.Skip(value_size);
                continue;
            }
            if (wanted) {
                std::string value;
                if (!walk.Bytes(value_size, value)) break;
                item.value = TagUtf8ToText(value);
            } else {
                walk.Skip(value_size);
            }
            read.push_back(std::move(item));
        }
    }
    HandOverTagItems(std::move(read), info, items, keys);
    return true;
}

bool ReadApeTag(std::string_view path, TagInfo* info, std::vector<TagItem>* items) {
    auto file = FileSource::Open(path);
    return file && ReadApeTag(*file, info, items);
}

}  // namespace orvo::tags
