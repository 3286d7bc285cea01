#pragma once
// The comment list shared by Ogg Vorbis and FLAC: a vendor string, a comment count and
// "KEY=value" comments, each with a 32-bit little-endian length, in UTF-8.
// Threads: any; no shared state.

#include <cstdint>
#include <vector>

#include "library/tags/ByteSource.h"
#include "library/tags/TagFields.h"
#include "library/tags/TagInfo.h"

namespace orvo::tags {

enum class CommentBound {
    End,    // the walk ends at the end of the window (Ogg: the packet's framing byte)
    Count,  // the walk also ends after the number of comments the list gives (FLAC)
};

// Appends the comments the cursor's window holds to `items`, from the vendor length on. Values
// are converted only for keys that `keys` names, unless `all_values` is set. Stops cleanly at the
// first comment whose length runs past the window.
void ReadVorbisComments(SourceCursor& cursor, CommentBound bound, const TagKeys& keys, bool all_values,
                        std::vector<TagItem>& items);

}  // namespace orvo::tags
