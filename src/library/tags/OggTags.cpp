#include "library/tags/OggTags.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "library/tags/FileSource.h"
#include "library/tags/TagFields.h"
#include "library/tags/VorbisComment.h"

namespace orvo::tags {

namespace {

constexpr size_t kPageHeaderBytes = 27;
constexpr size_t kMaxPages = 1 << 16;

// The second packet of the first logical stream (for Vorbis, the comment header), read in place from
// the pages that carry it, so that a value the reader steps over is never copied. Pages of other
// streams are stepped over. Empty when the data are not Ogg pages; a packet that breaks off (damage,
// the end of the file) ends there.
class SecondPacket final : public ByteSource {
  public:
    explicit SecondPacket(ByteSource& file);
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override;

  private:
    struct Piece {
        uint64_t packet_offset;
        uint64_t file_offset;
        uint64_t size;
    };
    void Add(uint64_t file_offset, uint64_t size);

    ByteSource& m_file;
    std::vector<Piece> m_pieces;  // in packet order, one per page the packet spans
    uint64_t m_size = 0;
};

SecondPacket::SecondPacket(ByteSource& file) : m_file(file) {
    SourceCursor cursor(file);
    uint32_t stream = 0;
    int packet_index = 0;
    for (size_t page = 0; page < kMaxPages; ++page) {
        uint8_t header[kPageHeaderBytes];
        if (!cursor.Read(header, sizeof header) || std::string_view(reinterpret_cast<char*>(header), 4) != "OggS")
            return;
        const uint32_t serial =
            header[14] | (uint32_t{header[15]} << 8) | (uint32_t{header[16]} << 16) | (uint32_t{header[17]} << 24);
        if (page == 0) stream = serial;
        uint8_t lacing[255];
        const uint8_t segments = header[26];
        if (!cursor.Read(lacing, segments)) return;
        uint64_t body_size = 0;
        for (uint8_t i = 0; i < segments; ++i) body_size += lacing[i];
        if (serial != stream) {
            if (!cursor.Skip(body_size)) return;
            continue;
        }
        // A page cut off by the end of the file still gives the bytes it has.
        const uint64_t body = cursor.Pos();
        const uint64_t available = std::min(body_size, cursor.Remaining());
        cursor.Skip(available);
        uint64_t offset = 0;
        for (uint8_t i = 0; i < segments; ++i) {
            if (offset + lacing[i] > available) {
                if (packet_index == 1) Add(body + offset, available - offset);
                return;
            }
            if (packet_index == 1) Add(body + offset, lacing[i]);
            offset += lacing[i];
            if (lacing[i] < 255 && ++packet_index == 2) return;
        }
    }
}

void SecondPacket::Add(uint64_t file_offset, uint64_t size) {
    if (size == 0) return;
    if (!m_pieces.empty() && m_pieces.back().file_offset + m_pieces.back().size == file_offset) {
        m_pieces.back().size += size;
    } else {
        m_pieces.push_back(Piece{m_size, file_offset, size});
    }
    m_size += size;
}

size_t SecondPacket::ReadAt(uint64_t offset, void* out, size_t count) {
    // The piece holding `offset`: the last one that starts at or before it.
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                                  [](uint64_t at, const Piece& p) { return at < p.packet_offset; });
    if (piece == m_pieces.begin()) return 0;
    --piece;
    size_t done = 0;
    for (; done < count && piece != m_pieces.end(); ++piece) {
        const uint64_t into = offset + done - piece->packet_offset;
        if (into >= piece->size) continue;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - done, piece->size - into));
        const size_t got = m_file.ReadAt(piece->file_offset + into, static_cast<char*>(out) + done, want);
        done += got;
        if (got < want) break;
    }
    return done;
}

}  // namespace

bool ReadOggTags(ByteSource& source, TagInfo* info, std::vector<TagItem>* items) {
    SecondPacket packet(source);
    char magic[7];
    if (packet.ReadAt(0, magic, sizeof magic) != sizeof magic || std::string_view(magic, 7) != "\x03vorbis") {
        return false;
    }
    // The packet ends with the framing byte.
    SourceCursor cursor(packet, 7, packet.Size() - 1);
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
