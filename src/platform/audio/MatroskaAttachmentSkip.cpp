#include "platform/audio/MatroskaAttachmentSkip.h"

#include <algorithm>
#include <string>

#include "platform/kernel/Log.h"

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
constexpr uint32_t kInfoId = 0x1549A966;
constexpr uint32_t kTracksId = 0x1654AE6B;
constexpr uint32_t kCuesId = 0x1C53BB6B;
constexpr uint32_t kTagsId = 0x1254C367;
constexpr uint32_t kChaptersId = 0x1043A770;
constexpr uint32_t kClusterTimestampId = 0xE7;
constexpr uint8_t kVoidId = 0xEC;
// The elements that follow one another in a segment.
constexpr uint32_t kTopLevelIds[] = {kSeekHeadId, kInfoId,     kTracksId,  kCuesId,
                                     kTagsId,     kChaptersId, kClusterId, kAttachmentsId};

// Elements looked at on each level; a segment has a handful before its clusters.
constexpr int kMaxElements = 4096;
// Attachments elements replaced; a file has one.
constexpr size_t kMaxAttachments = 16;
// Bytes searched after an Attachments element whose size is unknown or runs past the segment for the
// element that follows it (when the seek head names none), in blocks of kScanBlock.
constexpr int64_t kMaxScanBytes = 4 << 20;
constexpr size_t kScanBlock = 64 << 10;

// An element: where it starts, where its body starts and where it ends (the parent's end for an
// unknown size, or a damaged one that runs past the parent).
struct Element {
    uint32_t id = 0;
    int64_t at = 0;
    int64_t body = 0;
    int64_t end = 0;
    bool unknown_size = false;
    bool damaged_size = false;
};

// What a size past the parent's end makes of an element: none, or one with a damaged size.
enum class PastEnd { Refuse, Damaged };

// A seek head's entry: an element's ID and its backing offset.
struct SeekEntry {
    uint64_t id = 0;
    int64_t at = 0;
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

// The element at `at` within its parent's end; nothing when its header is cut or (PastEnd::Refuse) it
// claims more than the parent holds.
std::optional<Element> ReadElement(const DemuxerBytes& bytes, int64_t at, int64_t end,
                                   PastEnd past_end = PastEnd::Refuse) {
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
    if (e.body > end) return std::nullopt;
    e.end = end;
    if (!e.unknown_size && size->second > static_cast<uint64_t>(end - e.body)) {
        if (past_end == PastEnd::Refuse) return std::nullopt;
        e.damaged_size = true;
    } else if (!e.unknown_size) {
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

// The seek head's entries that lie inside the backing.
std::vector<SeekEntry> SeekHeadEntries(const DemuxerBytes& bytes, const Element& head, int64_t segment_body) {
    std::vector<SeekEntry> found;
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
        if (id && position && *position < static_cast<uint64_t>(bytes.BackingSize() - segment_body)) {
            found.push_back(SeekEntry{*id, segment_body + static_cast<int64_t>(*position)});
        }
    }
    return found;
}

bool IsTopLevel(uint32_t id) {
    return std::find(std::begin(kTopLevelIds), std::end(kTopLevelIds), id) != std::end(kTopLevelIds);
}

// A top-level element of the segment at `at`: its ID is one, its size fits in the segment, and what
// follows it is another one or the segment's end (a cluster of unknown size: its first child is its
// timestamp).
bool TopLevelAt(const DemuxerBytes& bytes, int64_t at, int64_t segment_end) {
    const std::optional<Element> e = ReadElement(bytes, at, segment_end);
    if (!e || !IsTopLevel(e->id)) return false;
    if (e->unknown_size) {
        const std::optional<Element> first = ReadElement(bytes, e->body, segment_end);
        return e->id == kClusterId && first && first->id == kClusterTimestampId;
    }
    if (e->end == segment_end) return true;
    const std::optional<Element> next = ReadElement(bytes, e->end, segment_end);
    return next && IsTopLevel(next->id);
}

// Where the element after `damaged` (an Attachments element whose size is unknown or runs past the
// segment) begins: where its attached files, each of its own size, end, else the first top-level
// element within kMaxScanBytes after its start. Nothing when neither is found: the rest is not read.
std::optional<int64_t> NextTopLevel(const DemuxerBytes& bytes, const Element& damaged, int64_t segment_end) {
    int64_t at = damaged.body;
    for (int i = 0; i < kMaxElements && at < segment_end; ++i) {
        if (TopLevelAt(bytes, at, segment_end)) return at;
        const std::optional<Element> child = ReadElement(bytes, at, segment_end);
        if (!child || child->unknown_size || IsTopLevel(child->id)) break;
        at = child->end;
    }
    if (at == segment_end) return at;
    const int64_t scan_end = std::min(segment_end, damaged.body + kMaxScanBytes);
    std::vector<uint8_t> block(kScanBlock);
    // Blocks overlap by three bytes, so an ID across two of them is seen.
    for (int64_t from = damaged.body; from < scan_end - 3; from += static_cast<int64_t>(kScanBlock) - 3) {
        const auto count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kScanBlock), scan_end - from));
        if (!bytes.ReadBacking(from, block.data(), count)) break;
        for (size_t i = 0; i + 4 <= count; ++i) {
            if (block[i] < 0x10 || block[i] > 0x1F) continue;  // every top-level ID is four bytes, 0x1?
            const uint32_t id =
                uint32_t{block[i]} << 24 | uint32_t{block[i + 1]} << 16 | uint32_t{block[i + 2]} << 8 | block[i + 3];
            const int64_t found = from + static_cast<int64_t>(i);
            if (IsTopLevel(id) && TopLevelAt(bytes, found, segment_end)) return found;
        }
    }
    return std::nullopt;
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

    // An Attachments element and where the element after it begins (found for a damaged size).
    struct Place {
        int64_t at = 0;
        int64_t header_size = 0;
        int64_t end = 0;
    };
    std::vector<Place> places;
    auto place = [&](int64_t at) -> std::optional<Place> {
        for (const Place& known : places) {
            if (known.at == at) return known;
        }
        const std::optional<Element> e = ReadElement(bytes, at, segment->end, PastEnd::Damaged);
        if (!e || e->id != kAttachmentsId) return std::nullopt;
        std::optional<int64_t> after = e->end;
        if (e->unknown_size || e->damaged_size) {
            after = NextTopLevel(bytes, *e, segment->end);
            if (!after) OrvoLog("audio", "an attachment of unknown or damaged size is read whole");
        }
        if (!after) return std::nullopt;
        places.push_back(Place{e->at, e->body - e->at, *after});
        return places.back();
    };

    int64_t at = segment->body;
    std::vector<int64_t> pointed;
    for (int i = 0; i < kMaxElements && at < segment->end; ++i) {
        const std::optional<Element> e = ReadElement(bytes, at, segment->end, PastEnd::Damaged);
        if (!e || e->id == kClusterId) break;
        if (e->id == kAttachmentsId) {
            const std::optional<Place> found = place(e->at);
            if (!found) break;
            at = found->end;
            continue;
        }
        if (e->unknown_size || e->damaged_size) break;
        if (e->id == kSeekHeadId) {
            for (const SeekEntry& entry : SeekHeadEntries(bytes, *e, segment->body)) {
                if (entry.id == kAttachmentsId) pointed.push_back(entry.at);
            }
        }
        at = e->end;
    }
    for (const int64_t pointed_at : pointed) (void)place(pointed_at);
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });

    std::vector<BytePiece> pieces;
    int64_t kept_from = start;
    for (const Place& p : places) {
        if (pieces.size() / 2 >= kMaxAttachments || p.at < kept_from) continue;
        const int64_t body = p.at + p.header_size;
        // The Void's size field (VoidHeader) has room for the body: a damaged size may stand for more.
        const int64_t size_bytes = p.header_size <= 9 ? p.header_size - 1 : 7;
        if (p.end - body >= (int64_t{1} << (7 * size_bytes)) - 1) continue;
        pieces.push_back(BytePiece{kept_from, p.at - kept_from, {}});
        pieces.push_back(
            BytePiece{p.at, p.header_size, VoidHeader(p.header_size, static_cast<uint64_t>(p.end - body))});
        kept_from = body;
    }
    if (pieces.empty()) return std::nullopt;
    pieces.push_back(BytePiece{kept_from, end - kept_from, {}});
    return pieces;
}

}  // namespace orvo::audio
