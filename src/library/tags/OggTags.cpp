#include "library/tags/OggTags.h"

#include <cstdint>
#include <string>

#include "library/tags/FileSource.h"
#include "library/tags/TagFields.h"
#include "library/tags/VorbisComment.h"

namespace orvo::tags {

namespace {

constexpr size_t kPageHeaderBytes = 27;
constexpr size_t kMaxPages = 1 << 16;

// The second packet of the first logical stream (for Vorbis, the comment header), joined from its
// pages. Pages of other streams are stepped over. Empty when the data are not Ogg pages; a packet
// that breaks off (damage, or the size cap) gives the bytes up to there.
std::string SecondPacket(ByteSource& source) {
    SourceCursor cursor(source);
    std::string packet;
    uint32_t stream = 0;
    int packet_index = 0;
    for (size_t page = 0; page < kMaxPages; ++page) {
        uint8_t header[kPageHeaderBytes];
        if (!cursor.Read(header, sizeof header) || std::string_view(reinterpret_cast<char*>(header), 4) != "OggS")
            break;
        const uint32_t serial =
            header[14] | (uint32_t{header[15]} << 8) | (uint32_t{header[16]} << 16) | (uint32_t{header[17]} << 24);
        if (page == 0) stream = serial;
        uint8_t lacing[255];
        const uint8_t segments = header[26];
        if (!cursor.Read(lacing, segments)) break;
        uint64_t body_size = 0;
        for (uint8_t i = 0; i < segments; ++i) body_size += lacing[i];
        if (serial != stream || packet_index > 1) {
            if (!cursor.Skip(body_size)) break;
            continue;
        }
        // A page cut off by the end of the file still gives the bytes it has.
        const std::string body = cursor.TakeUpTo(body_size);
        size_t offset = 0;
        for (uint8_t i = 0; i < segments; ++i) {
            if (offset + lacing[i] > body.size()) {
                if (packet_index == 1) packet.append(body, offset);
                return packet;
            }
            if (packet_index == 1) {
                if (packet.size() + lacing[i] > kMaxPictureBytes) return packet;
                packet.append(body, offset, lacing[i]);
            }
            offset += lacing[i];
            if (lacing[i] < 255 && ++packet_index == 2) return packet;
        }
    }
    return packet;
}

}  // namespace

bool ReadOggTags(ByteSource& source, TagInfo* info, std::vector<TagItem>* items) {
    const std::string packet = SecondPacket(source);
    if (packet.compare(0, 7, "\x03vorbis") != 0) return false;
    MemorySource bytes(packet);
    // The packet ends with the framing byte.
    SourceCursor cursor(bytes, 7, packet.size() - 1);
    std::vector<TagItem> read;
    ReadVorbisComments(cursor, CommentBound::End, kVorbisKeys, items != nullptr, read);
    HandOverTagItems(std::move(read), info, items, kVorbisKeys);
    return true;
}

bool ReadOggTags(std::string_view path, TagInfo* info, std::vector<TagItem>* items) {
    auto file = FileSource::Open(path);
    return file && ReadOggTags(*file, info, items);
}

}  // namespace orvo::tags
