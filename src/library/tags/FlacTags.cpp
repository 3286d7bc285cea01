/*
 * Checks the "fLaC" marker, then walks block headers made of a type byte, whose top bit marks the
 * last block, and a 24-bit big-endian length. The Vorbis comment block goes to ReadVorbisComments
 * through a cursor bounded to that block, and each picture block has its image cut out. Comments
 * gather in a local list that PickTagFields maps into info and that then replaces items. The path
 * form only opens the file and hands it to the ByteSource form.
 */
#include "library/tags/FlacTags.h"

#include <cstdint>
#include <utility>

#include "library/tags/FileSource.h"
#include "library/tags/TagFields.h"
#include "library/tags/TagText.h"
#include "library/tags/VorbisComment.h"

namespace orvo::tags {

namespace {
// Block types are compared against the low 7 bits of the type byte.
constexpr uint8_t kVorbisCommentBlock = 4;
constexpr uint8_t kPictureBlock = 6;
}  // namespace

bool ReadFlacTags(ByteSource& source, TagInfo* info, std::vector<TagItem>* items, TagBytes* picture) {
    SourceCursor cursor(source);
    char marker[4];
    if (!cursor.Read(marker, 4) || std::string_view(marker, 4) != "fLaC") return false;

    std::vector<TagItem> read;
    // kMaxItems bounds the walk, so a file that never sets the last-block bit still ends.
    for (size_t blocks = 0; blocks < kMaxItems; ++blocks) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!cursor.U8(type) || !cursor.U24BE(length)) break;
        const uint64_t block_end = cursor.Pos() + length;
        if ((type & 0x7F) == kVorbisCommentBlock) {
            // The bounded cursor keeps comment parsing from reading into the next block.
            SourceCursor block(source, cursor.Pos(), block_end);
            ReadVorbisComments(block, CommentBound::Count, kVorbisKeys, items != nullptr, read);
        } else if ((type & 0x7F) == kPictureBlock && picture) {
            TagBytes bytes;
            if (cursor.Bytes(length, bytes)) {
                // A block with no findable image leaves *picture unchanged, and a later picture
                // block overwrites an earlier one.
                const std::string_view image = ReadFlacPicture(BytesAsText(bytes));
                if (!image.empty()) {
                    KeepOnlyPart(bytes, image);
                    *picture = std::move(bytes);
                }
            }
        }
        // Whatever a block held, the next one starts at its end.
        cursor.Seek(block_end);
        if (type & 0x80) break;  // the last metadata block
    }
    if (info) PickTagFields(read, *info, kVorbisKeys);
    if (items) *items = std::move(read);
    return true;
}

bool ReadFlacTags(std::string_view path, TagInfo* info, std::vector<TagItem>* items, TagBytes* picture) {
    auto file = FileSource::Open(path);
    return file && ReadFlacTags(*file, info, items, picture);
}

std::string_view ReadFlacPicture(std::string_view block) {
    const size_t mime = block.find("image/");
    if (mime == std::string_view::npos) return {};
    // The three letters after "image/", upper-cased (for example "image/png" gives "PNG"), choose
    // the signature to cut at.
    return CutPictureAtSignature(block, UpperAscii(block.substr(mime + 6, 3)));
}

}  // namespace orvo::tags
