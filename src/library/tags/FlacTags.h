#pragma once
// The metadata blocks of a FLAC file: the Vorbis comment block and the picture block.
// Threads: any; no shared state.

#include <string>
#include <string_view>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

// True when the file starts with "fLaC". Writes into `info` (when given) the slots whose comments
// it finds (TITLE, ARTIST, ALBUM, DATE, GENRE, COMMENT, TRACKNUMBER, LYRICS); replaces `items`
// (when given) with all the comments; with `picture` given, the last picture block's image
// replaces it.
bool ReadFlacTags(std::string_view path, TagInfo* info, std::vector<TagItem>* items = nullptr,
                  TagBytes* picture = nullptr);
bool ReadFlacTags(ByteSource& source, TagInfo* info, std::vector<TagItem>* items = nullptr,
                  TagBytes* picture = nullptr);

// The image of a picture block: found through its "image/" MIME type and cut at the kind's
// signature; empty without a MIME type.
std::string_view ReadFlacPicture(std::string_view block);

}  // namespace orvo::tags
