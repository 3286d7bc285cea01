#include "platform/audio/OggPictureSkip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/audio/PictureSkip.h"

namespace orvo::audio {

namespace {

constexpr uint8_t kContinued = 0x01;
constexpr uint8_t kFirstPage = 0x02;
constexpr uint8_t kLastPage = 0x04;
constexpr int64_t kPageHeaderSize = 27;
constexpr int kMaxSegments = 255;
constexpr int64_t kNoGranule = -1;
// Pages followed through the headers: a comment of 4 GB spans about 66,000 pages.
constexpr size_t kMaxHeaderPages = 1 << 17;
// FLAC header packets (metadata blocks) looked at.
constexpr uint32_t kMaxFlacHeaders = 64;
// Bytes of the rewritten pages kept from the file (the packets around the comment).
constexpr int64_t kMaxKeptBytes = 4 << 20;

constexpr uint8_t kFlacLastBlock = 0x80;
constexpr uint8_t kFlacPadding = 1;
constexpr uint8_t kFlacComment = 4;
constexpr uint8_t kFlacPicture = 6;

enum class Codec { Vorbis, Opus, Speex, Flac };

struct Page {
    int64_t offset = 0;  // of "OggS"
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> lacing;
    int64_t body = 0;
    int64_t body_size = 0;
    size_t first_packet = 0;  // the packet its first segment belongs to (0: the identification header)

    int64_t End() const { return body + body_size; }
};

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

std::optional<Page> ReadPage(const DemuxerBytes& bytes, int64_t offset) {
    // The header and the lacing in one read (the lacing holds up to 255 values).
    uint8_t h[kPageHeaderSize + kMaxSegments];
    const int64_t available = bytes.BackingSize() - offset;
    if (available < kPageHeaderSize) return std::nullopt;
    const auto head = static_cast<size_t>(std::min<int64_t>(sizeof h, available));
    if (!bytes.ReadBacking(offset, h, head)) return std::nullopt;
    if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return std::nullopt;
    const size_t segments = h[26];
    if (kPageHeaderSize + segments > head) return std::nullopt;
    Page page;
    page.offset = offset;
    page.flags = h[5];
    page.granule = static_cast<int64_t>(uint64_t{Le32(h + 6)} | uint64_t{Le32(h + 10)} << 32);
    page.serial = Le32(h + 14);
    page.sequence = Le32(h + 18);
    page.lacing.assign(h + kPageHeaderSize, h + kPageHeaderSize + segments);
    page.body = offset + kPageHeaderSize + static_cast<int64_t>(segments);
    for (uint8_t v : page.lacing) page.body_size += v;
    if (page.body_size > bytes.BackingSize() - page.body) return std::nullopt;
    return page;
}

// CRC-32 of the Ogg framing: polynomial 0x04C11DB7, most significant bit first, starting from 0.
uint32_t PageChecksum(std::string_view page) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (const char c : page) crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<uint8_t>(c)) & 0xFF];
    return crc;
}

std::optional<Codec> IdentifyCodec(std::string_view head) {
    if (head.starts_with(std::string_view("\x01vorbis", 7))) return Codec::Vorbis;
    if (head.starts_with("OpusHead")) return Codec::Opus;
    if (head.starts_with("Speex   ")) return Codec::Speex;
    if (head.starts_with("\177FLAC")) return Codec::Flac;
    return std::nullopt;
}

// The empty packet that takes the place of header packet `packet` beginning with `head`, or nothing when
// that packet is not one to leave out.
std::optional<std::string> StandIn(Codec codec, size_t packet, std::string_view head) {
    const std::string no_comments(8, '\0');  // vendor text of length 0, then 0 comments
    switch (codec) {
        case Codec::Vorbis:
            if (packet != 1 || !head.starts_with(std::string_view("\x03vorbis", 7))) return std::nullopt;
            return std::string("\x03vorbis", 7) + no_comments + '\x01';  // framing bit
        case Codec::Opus:
            if (packet != 1 || !head.starts_with("OpusTags")) return std::nullopt;
            return "OpusTags" + no_comments;
        case Codec::Speex:
            if (packet != 1) return std::nullopt;
            return no_comments;
        case Codec::Flac: {
            if (head.empty()) return std::nullopt;
            const auto type = static_cast<uint8_t>(head[0] & ~kFlacLastBlock);
            if (type != kFlacComment && type != kFlacPicture) return std::nullopt;
            // An empty padding block that keeps the "last block" mark.
            return std::string{static_cast<char>((head[0] & kFlacLastBlock) | kFlacPadding), '\0', '\0', '\0'};
        }
    }
    return std::nullopt;
}

// Where a header packet lies: its size, its first byte and the pages it spans (indexes into the pages
// read after the first).
struct PacketSpan {
    int64_t size = 0;
    int64_t first_byte = -1;
    size_t first_page = 0;
    size_t last_page = 0;
};

// The rewritten pages' lacing and bodies, laid out as pages numbered from `sequence`.
std::string Paginate(const std::vector<uint8_t>& lacing, const std::string& body, const Page& first,
                     uint32_t sequence) {
    std::string out;
    size_t segment = 0;
    size_t at = 0;
    bool continued = (first.flags & kContinued) != 0;
    while (segment < lacing.size()) {
        const size_t count = std::min<size_t>(kMaxSegments, lacing.size() - segment);
        size_t size = 0;
        bool completes = false;
        for (size_t i = segment; i < segment + count; ++i) {
            size += lacing[i];
            completes = completes || lacing[i] < 255;
        }
        std::string page("OggS\0", 5);
        page += static_cast<char>(continued ? kContinued : 0);
        // Header pages carry granule 0; a page on which no packet ends carries none.
        const auto granule = static_cast<uint64_t>(completes ? 0 : kNoGranule);
        page.append(8, '\0');
        PutLe32(page, 6, static_cast<uint32_t>(granule));
        PutLe32(page, 10, static_cast<uint32_t>(granule >> 32));
        page.append(12, '\0');
        PutLe32(page, 14, first.serial);
        PutLe32(page, 18, sequence++);
        page += static_cast<char>(count);
        page.append(reinterpret_cast<const char*>(lacing.data() + segment), count);
        page.append(body, at, size);
        PutLe32(page, 22, PageChecksum(page));
        out += page;
        continued = lacing[segment + count - 1] == 255;
        segment += count;
        at += size;
    }
    return out;
}

}  // namespace

std::optional<std::vector<BytePiece>> OggWithoutLargeComments(const DemuxerBytes& bytes, int64_t start) {
    // The first page holds the identification header alone.
    const std::optional<Page> first = ReadPage(bytes, start);
    if (!first || (first->flags & (kFirstPage | kContinued | kLastPage)) != kFirstPage || first->lacing.empty()) {
        return std::nullopt;
    }
    if (std::find_if(first->lacing.begin(), first->lacing.end(), [](uint8_t v) { return v < 255; }) !=
        first->lacing.end() - 1) {
        return std::nullopt;
    }
    char head[16] = {};
    const auto head_size = static_cast<size_t>(std::min<int64_t>(sizeof head, first->body_size));
    if (!bytes.ReadBacking(first->body, head, head_size)) return std::nullopt;
    const std::optional<Codec> codec = IdentifyCodec(std::string_view(head, head_size));
    if (!codec) return std::nullopt;
    // The header packets after the first that may be left out: the comment, or FLAC's metadata blocks.
    size_t last_header = 1;
    if (*codec == Codec::Flac) {
        if (head_size < 9) return std::nullopt;
        last_header = (static_cast<uint8_t>(head[7]) << 8) | static_cast<uint8_t>(head[8]);
        if (last_header == 0 || last_header > kMaxFlacHeaders) return std::nullopt;
    }

    // The pages up to the end of the last of those packets.
    std::vector<Page> pages;
    std::vector<PacketSpan> spans(last_header + 1);
    size_t packet = 1;
    int64_t at = first->End();
    bool in_packet = false;
    while (packet <= last_header) {
        if (pages.size() >= kMaxHeaderPages) return std::nullopt;
        std::optional<Page> page = ReadPage(bytes, at);
        if (!page || page->serial != first->serial || (page->flags & (kFirstPage | kLastPage)) ||
            (page->granule != 0 && page->granule != kNoGranule) || in_packet != ((page->flags & kContinued) != 0)) {
            return std::nullopt;
        }
        page->first_packet = packet;
        int64_t segment_at = page->body;
        for (const uint8_t v : page->lacing) {
            if (packet <= last_header) {
                PacketSpan& span = spans[packet];
                if (!in_packet) {
                    span.first_byte = segment_at;
                    span.first_page = pages.size();
                }
                span.size += v;
                span.last_page = pages.size();
            }
            in_packet = v == 255;
            segment_at += v;
            if (!in_packet) ++packet;
        }
        at = page->End();
        pages.push_back(std::move(*page));
    }

    // The packets left out and what stands in for each.
    std::vector<std::optional<std::string>> stand_ins(last_header + 1);
    size_t first_left = 0;
    size_t last_left = 0;
    for (size_t k = 1; k <= last_header; ++k) {
        if (spans[k].size <= kLargestHeaderPacket) continue;
        char packet_head[8];
        if (!bytes.ReadBacking(spans[k].first_byte, packet_head, sizeof packet_head)) return std::nullopt;
        stand_ins[k] = StandIn(*codec, k, std::string_view(packet_head, sizeof packet_head));
        if (!stand_ins[k]) continue;
        if (first_left == 0) first_left = k;
        last_left = k;
    }
    if (first_left == 0) return std::nullopt;

    // The pages from the first left out packet's first to the last one's last, written anew.
    const size_t first_page = spans[first_left].first_page;
    const size_t last_page = spans[last_left].last_page;
    std::vector<uint8_t> lacing;
    std::string body;
    for (size_t p = first_page; p <= last_page; ++p) {
        size_t k = pages[p].first_packet;
        int64_t segment_at = pages[p].body;
        for (const uint8_t v : pages[p].lacing) {
            const bool left_out = k <= last_header && stand_ins[k];
            if (!left_out) {
                if (static_cast<int64_t>(body.size()) + v > kMaxKeptBytes) return std::nullopt;
                const size_t old = body.size();
                body.resize(old + v);
                if (!bytes.ReadBacking(segment_at, body.data() + old, v)) return std::nullopt;
                lacing.push_back(v);
            }
            segment_at += v;
            if (v < 255) {
                if (left_out) {
                    lacing.push_back(static_cast<uint8_t>(stand_ins[k]->size()));
                    body += *stand_ins[k];
                }
                ++k;
            }
        }
    }

    const Page& from = pages[first_page];
    const int64_t until = pages[last_page].End();
    std::vector<BytePiece> pieces;
    pieces.push_back(BytePiece{start, from.offset - start, {}});
    pieces.push_back(BytePiece{from.offset, until - from.offset, Paginate(lacing, body, from, from.sequence)});
    pieces.push_back(BytePiece{until, bytes.BackingSize() - until, {}});
    return pieces;
}

}  // namespace orvo::audio
