/*
 * Moves key/value items into the eight TagInfo fields by key. SlotFor tests the keys in a fixed
 * order and returns the first field whose key matches, ignoring ASCII case. PickTagFields and
 * Matches both rely on it. HandOverTagItems builds the record from an empty one, so fields with no
 * matching item end up empty.
 */
#include "library/tags/TagFields.h"

#include <string>
#include <utility>

#include "library/tags/TagText.h"

namespace orvo::tags {

namespace {

// If two slots share one key name, only the earlier slot in this order is ever filled.
std::string* SlotFor(std::string_view key, TagInfo& info, const TagKeys& keys) {
    if (EqualsIgnoreAsciiCase(key, keys.title)) return &info.title;
    if (EqualsIgnoreAsciiCase(key, keys.artist)) return &info.artist;
    if (EqualsIgnoreAsciiCase(key, keys.album)) return &info.album;
    if (EqualsIgnoreAsciiCase(key, keys.year)) return &info.year;
    if (EqualsIgnoreAsciiCase(key, keys.genre)) return &info.genre;
    if (EqualsIgnoreAsciiCase(key, keys.comment)) return &info.comment;
    if (EqualsIgnoreAsciiCase(key, keys.track)) return &info.track;
    if (EqualsIgnoreAsciiCase(key, keys.lyrics)) return &info.lyrics;
    return nullptr;
}

}  // namespace

bool TagKeys::Matches(std::string_view key) const {
    TagInfo scratch;
    // The scratch record only supplies addresses for SlotFor to return; nothing is written to it.
    return SlotFor(key, scratch, *this) != nullptr;
}

void PickTagFields(const std::vector<TagItem>& items, TagInfo& info, const TagKeys& keys) {
    for (const TagItem& item : items) {
        if (std::string* slot = SlotFor(item.key, info, keys)) *slot = item.value;
    }
}

void HandOverTagItems(std::vector<TagItem> read, TagInfo* info, std::vector<TagItem>* items, const TagKeys& keys) {
    if (info) {
        // Fields are picked into an empty record, so nothing from the old info survives.
        TagInfo fresh;
        PickTagFields(read, fresh, keys);
        *info = std::move(fresh);
    }
    if (items) *items = std::move(read);
}

}  // namespace orvo::tags
