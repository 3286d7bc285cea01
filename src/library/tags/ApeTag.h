#pragma once
// APEv2 (and APEv1) tags at the end of a file, or just before an ID3v1 trailer.
// Threads: any; no shared state.

#include <string_view>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// True when the "APETAGEX" footer was found; then `info` (when given) is replaced by a record
// filled from the items Title, Artist, Album, Year, Genre, Comment, Track and Lyrics, and `items`
// (when given) by all the items read. Otherwise both are left unchanged.
bool ReadApeTag(std::string_view path, TagInfo* info, std::vector<TagItem>* items = nullptr);
bool ReadApeTag(ByteSource& source, TagInfo* info, std::vector<TagItem>* items = nullptr);

}  // namespace orvo::tags
