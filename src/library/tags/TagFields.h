#pragma once
// Moving free key/value items (APEv2, Vorbis comments, MP4 freeform) into a TagInfo by their keys.
// Threads: any; no shared state.

#include <string_view>
#include <vector>

#include "library/tags/TagInfo.h"

namespace orvo::tags {

// The key that fills each slot, compared without regard to ASCII case.
struct TagKeys {
    std::string_view title = "Title";
    std::string_view artist = "Artist";
    std::string_view album = "Album";
    std::string_view year = "Year";
    std::string_view genre = "Genre";
    std::string_view comment = "Comment";
    std::string_view track = "Track";
    std::string_view lyrics = "Lyrics";

    // True when `key` names one of the slots.
    bool Matches(std::string_view key) const;
};

// The keys of Vorbis comments (Ogg and FLAC): the date and track number have their own names.
inline constexpr TagKeys kVorbisKeys{.year = "DATE", .track = "Tracknumber"};

// For each item in order, the first slot whose key matches becomes the item's value (so the last
// of several items with one key wins); slots without a matching item keep their value.
void PickTagFields(const std::vector<TagItem>& items, TagInfo& info, const TagKeys& keys = {});

// A reader's result: `info` (when given) becomes the fields of `read` alone, and `items` (when given)
// receives `read`.
void HandOverTagItems(std::vector<TagItem> read, TagInfo* info, std::vector<TagItem>* items, const TagKeys& keys);

}  // namespace orvo::tags
