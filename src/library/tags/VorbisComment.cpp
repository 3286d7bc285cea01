/*
 * Reads a Vorbis comment list through a SourceCursor. It skips the vendor string, reads the
 * comment count, then reads each length-prefixed comment, splits it at its first "=" and appends
 * key and value, converted from UTF-8, as a TagItem. Without `all_values`, it peeks at no more
 * than 64 bytes of each comment to test the key against `keys`, and it seeks past unwanted
 * comments without reading their values. The size checks and kMaxItems bound the work. A length
 * past the window or a short read ends the walk, and items already appended stay.
 */
#include "library/tags/VorbisComment.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "library/tags/TagText.h"

namespace orvo::tags {

void ReadVorbisComments(SourceCursor& cursor, CommentBound bound, const TagKeys& keys, bool all_values,
                        std::vector<TagItem>& items) {
    uint32_t vendor = 0;
    uint32_t count = 0;
    // If the vendor length, the vendor string or the count cannot be read, nothing is appended.
    if (!cursor.U32LE(vendor) || !cursor.Skip(vendor) || !cursor.U32LE(count)) return;
    // `read` counts every comment, skipped ones too, so under CommentBound::Count the list's count
    // bounds all of them, while kMaxItems caps only what is appended.
    for (uint32_t read = 0; !cursor.AtEnd() && items.size() < kMaxItems; ++read) {
        if (bound == CommentBound::Count && read >= count) return;
        uint32_t length = 0;
        if (!cursor.U32LE(length) || length > cursor.Remaining()) return;
        const uint64_t start = cursor.Pos();
        if (!all_values) {
            // Only the key decides whether the value (perhaps a large picture) is worth reading;
            // every slot's key is far shorter than 64 bytes.
            const std::string head = cursor.TakeUpTo(std::min<uint32_t>(length, 64));
            const size_t equals = head.find('=');
            if (equals == std::string::npos || !keys.Matches(TagUtf8ToText(head.substr(0, equals)))) {
                cursor.Seek(start + length);
                continue;
            }
            // Back to the start of the comment so that the whole comment, key included, is read
            // below.
            cursor.Seek(start);
        }
        if (!StoredTextWithinReach("Vorbis comment", length)) {
            cursor.Seek(start + length);
            continue;
        }
        std::string comment;
        if (!cursor.Bytes(length, comment)) return;
        // A comment without "=" has an empty key and is all value.
        const size_t equals = comment.find('=');
        // For "ARTIST=Abc", equals is 6 and the value starts at 7.
        const size_t value_start = equals == std::string::npos ? 0 : equals + 1;
        // The comment's bytes were already consumed, so skipping it here keeps the walk in step.
        if (!TextWithinCap("Vorbis comment", comment.size() - value_start)) continue;
        TagItem item;
        if (equals != std::string::npos) item.key = TagUtf8ToText(std::string_view(comment).substr(0, equals));
        item.value = TagUtf8ToText(std::string_view(comment).substr(value_start));
        items.push_back(std::move(item));
    }
}

}  // namespace orvo::tags
