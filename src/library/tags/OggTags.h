#pragma once
// The Vorbis comment header of an Ogg Vorbis file. Threads: any; no shared state.

#include <string_view>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// True when the comment header (packet type 3, "vorbis") of the file's first stream was found;
// then `info` (when given) is replaced by a record filled from TITLE, ARTIST, ALBUM, DATE, GENRE,
// COMMENT, TRACKNUMBER and LYRICS, and `items` (when given) by all the comments. The packet is
// put together from as many pages as it spans.
bool ReadOggTags(std::string_view path, TagInfo* info, std::vector<TagItem>* items = nullptr);
bool ReadOggTags(ByteSource& source, TagInfo* info, std::vector<TagItem>* items = nullptr);

}  // namespace orvo::tags
