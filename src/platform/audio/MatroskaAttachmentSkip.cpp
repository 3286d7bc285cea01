#include "platform/audio/MatroskaAttachmentSkip.h"

#include <algorithm>
#include <string>

namespace orvo::audio {

namespace {

constexpr uint32_t kEbmlHeaderId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kSeekHeadId = 0x114D9B74;
constexpr uint32_t kSeekId = 0x4DBB;
constexpr uint32_t kSeekIdId = 0x53AB;
constexpr uint32_t kSeekPositionId = 0x53AC;
constexpr uint32_t kAttachmentsId = 0x1941A469;
constexpr uint32_t kClusterId = 0x1F43B675;
constexpr uint8_t kVoidId = 0xEC;

// Elements looked at on each level; a segment has a handful before its clusters.
constexpr int kMaxElements = 4096;
// Attachments elements replaced; a file has one.
constexpr size_t kMaxAttachments = 16;

// An element: where it starts, where its body starts and where it ends (the parent's end for an
// unknown size).
struct Element {
    uint32_t id = 0;
    int64_t at = 0;
    int64_t body = 0;
    int64_t end = 0;
    bool unknown_size = false;
};

// The variable-length number at `p` (at most `left` bytes): its length, and its value with (`keep_marker`,
// for IDs) or without the length marker. Nothing when it is longer than `max_length`.
std::optional<std::pair<int, uint64_t>> ReadVint(const uint8_t* p, int64_t left, int max_length, bool keep_marker) {
    if (left < 1 || p[0] == 0) return std::nullopt;
    int length = 1;
    while (!(p[0] & (0x80 >> (length - 1)))) ++length;
    if (length > max_length || length > left) return std::nullopt;
    uint64_t value = keep_marker ? p[0] : p[0] & (0xFF >> length);
    for (int i = 1; i < length; ++i) value = value << 8 | p[i];
    return std::pair{length, value};
}

// The element at `at` within its parent's end; nothing when its header is cut or it claims more than
// the parent holds.
std::optional<Element> ReadElement(const DemuxerBytes& bytes, int64_t at, int64_t end) {
    uint8_t h[12];
    const int64_t left = std::min<int64_t>(sizeof h, end - at);
    if (left < 2 || !bytes.ReadBacking(at, h, static_cast<size_t>(left))) return std::nullopt;
    const auto id = ReadVint(h, left, 4, true);
    if (!id) return std::nullopt;
    const auto size = ReadVint(h + id->first, left - id->first, 8, false);
    if (!size) return std::nullopt;
    Element e;
    e.id = static_cast<uint32_t>(id->second);
    e.at = at;
    e.body = at + id->first + size->first;
    e.unknown_size = size->second == (uint64_t{1} << (7 * size->first)) - 1;
    if (e.unknown_size) {
        e.end = end;
    } else {
        if (size->second > static_cast<uint64_t>(end - e.body)) return std::nullopt;
        e.end = e.body + static_cast<int64_t>(size->second);
    }
    return e;
}

// The big-endian unsigned number of an element's body (at most 8 bytes).
std::optional<uint64_t> ReadUnsigned(const DemuxerBytes& bytes, const Element& e) {
    const int64_t length = e.end - e.body;
    uint8_t v[8];
    if (length < 1 || length > 8 || !bytes.ReadBacking(e.body, v, static_cast<size_t>(length))) return std::nullopt;
    uint64_t value = 0;
    for (int64_t i = 0; i < length; ++i) value = value << 8 | v[i];
    return value;
}

// Where the seek head's entries say Attachments elements are (backing offsets).
std::vector<int64_t> AttachmentsInSeekHead(const DemuxerBytes& bytes, const Element& head, int64_t segment_body) {
    std::vector<int64_t> found;
    int64_t at = head.body;
    for (int i = 0; i < kMaxElements && at < head.end; ++i) {
        const std::optional<Element> seek = ReadElement(bytes, at, head.end);
        if (!seek || seek->unknown_size) break;
        at = seek->end;
        if (seek->id != kSeekId) continue;
        std::optional<uint64_t> id;
        std::optional<uint64_t> position;
        int64_t field = seek->body;
        for (int j = 0; j < kMaxElements && field < seek->end; ++j) {
            const std::optional<Element> e = ReadElement(bytes, field, seek->end);
            if (!e || e->unknown_size) break;
            if (e->id == kSeekIdId) id = ReadUnsigned(bytes, *e);
            if (e->id == kSeekPositionId) position = ReadUnsigned(bytes, *e);
            field = e->end;
        }
        if (id == kAttachmentsId && position && *position < static_cast<uint64_t>(bytes.BackingSize())) {
            found.push_back(segment_body + static_cast<int64_t>(*position));
        }
    }
    return found;
}

// `count` bytes that read as Void elements whose last one's body is `body` bytes long: one Void when
// its size fits in `count` - 1 bytes, else a short Void before one with an 8-byte (or 7-byte) size.
std::string VoidHeader(int64_t count, uint64_t body) {
    auto vint = [](uint64_t value, int length) {
        std::string s(static_cast<size_t>(length), '\0');
        for (int i = length - 1; i >= 0; --i, value >>= 8) s[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        s[0] = static_cast<char>(s[0] | (0x80 >> (length - 1)));
        return s;
    };
    if (count <= 9) return static_cast<char>(kVoidId) + vint(body, static_cast<int>(count - 1));
    const int64_t last = std::min<int64_t>(9, count - 2);
    const int64_t filler = count - last;
    return static_cast<char>(kVoidId) + vint(static_cast<uint64_t>(filler - 2), 1) +
           std::string(static_cast<size_t>(filler - 2), '\0') + static_cast<char>(kVoidId) +
           vint(body, static_cast<int>(last - 1));
}

}  // namespace

std::optional<std::vector<BytePiece>> MatroskaWithoutAttachments(const DemuxerBytes& bytes, int64_t start) {
    const int64_t end = bytes.BackingSize();
    const std::optional<Element> header = ReadElement(bytes, start, end);
    if (!header || header->id != kEbmlHeaderId || header->unknown_size) return std::nullopt;
    const std::optional<Element> segment = ReadElement(bytes, header->end, end);
    if (!segment || segment->id != kSegmentId) return std::nullopt;

    std::vector<int64_t> places;
    int64_t at = segment->body;
    for (int i = 0; i < kMaxElements && at < segment->end; ++i) {
        const std::optional<Element> e = ReadElement(bytes, at, segment->end);
        if (!e || e->unknown_size || e->id == kClusterId) break;
        if (e->id == kAttachmentsId) places.push_back(e->at);
        if (e->id == kSeekHeadId) {
            const std::vector<int64_t> pointed = AttachmentsInSeekHead(bytes, *e, segment->body);
            places.insert(places.end(), pointed.begin(), pointed.end());
        }
        at = e->end;
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());

    std::vector<BytePiece> pieces;
    int64_t kept_from = start;
    for (const int64_t place : places) {
        if (pieces.size() / 2 >= kMaxAttachments || place < kept_from) continue;
        const std::optional<Element> e = ReadElement(bytes, place, segment->end);
        if (!e || e->id != kAttachmentsId || e->unknown_size) continue;
        const int64_t header_size = e->body - e->at;
        pieces.push_back(BytePiece{kept_from, e->at - kept_from, {}});
        pieces.push_back(
            BytePiece{e->at, header_size, VoidHeader(header_size, static_cast<uint64_t>(e->end - e->body))});
        kept_from = e->body;
    }
    if (pieces.empty()) return std::nullopt;
    pieces.push_back(BytePiece{kept_from, end - kept_from, {}});
    return pieces;
}

}  // namespace orvo::audio
