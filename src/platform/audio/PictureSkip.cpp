#include "platform/audio/PictureSkip.h"

#include <cstring>
#include <optional>

#include "platform/audio/MatroskaAttachmentSkip.h"
#include "platform/audio/OggPictureSkip.h"

namespace orvo::audio {

namespace {

constexpr int64_t kId3v2HeaderSize = 10;
// Tags in a row at the start that are left out; more are read by FFmpeg as they are.
constexpr int kMaxLeadingTags = 16;
// FLAC metadata blocks looked at; a stream has a handful.
constexpr int kMaxFlacBlocks = 1024;

// Boxes looked at on each level of an MP4 file.
constexpr int kMaxBoxes = 4096;
// What an MP4 cover item is renamed to: a type the demuxer knows nothing of, whose body it skips.
constexpr char kSetAsideCoverType[] = "cov_";

constexpr uint8_t kFlacLastBlock = 0x80;
constexpr uint8_t kFlacPadding = 1;
constexpr uint8_t kFlacComment = 4;
constexpr uint8_t kFlacPicture = 6;

// The whole size of the ID3v2 tag at `offset` (header, body and footer), 0 when none starts there.
int64_t Id3v2TagSize(const DemuxerBytes& bytes, int64_t offset) {
    uint8_t h[kId3v2HeaderSize];
    if (!bytes.ReadBacking(offset, h, sizeof h)) return 0;
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF) return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;  // the size is four 7-bit bytes
    const int64_t body = (int64_t{h[6]} << 21) | (int64_t{h[7]} << 14) | (int64_t{h[8]} << 7) | int64_t{h[9]};
    const bool footer = (h[5] & 0x10) != 0;
    return kId3v2HeaderSize + body + (footer ? kId3v2HeaderSize : 0);
}

}  // namespace

// A tag that claims more than the file holds is left for the demuxer.
int64_t SoundStart(const DemuxerBytes& bytes) {
    int64_t start = 0;
    for (int i = 0; i < kMaxLeadingTags; ++i) {
        const int64_t size = Id3v2TagSize(bytes, start);
        if (size == 0 || size >= bytes.BackingSize() - start) break;
        start += size;
    }
    return start;
}

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The bytes that the FLAC block whose header is at `at` spans after that header: its stated length, but
// for a picture over 16 MB whose writer cut the size to the field's 24 bits (FFmpeg's own muxer once
// did), the picture's, as the demuxer reads it.
int64_t FlacBlockLength(const DemuxerBytes& bytes, int64_t at, uint8_t type, int64_t length) {
    if (type != kFlacPicture) return length;
    // Picture type, MIME type, description, width, height, depth, colours, then the data's length.
    int64_t field = at + 4 + 4;
    uint8_t v[4];
    if (!bytes.ReadBacking(field, v, sizeof v)) return length;
    field += 4 + Be32(v);
    if (!bytes.ReadBacking(field, v, sizeof v)) return length;
    field += 4 + Be32(v) + 16;
    if (!bytes.ReadBacking(field, v, sizeof v)) return length;
    const int64_t data = Be32(v);
    const int64_t left = length - (field + 4 - (at + 4));
    if (left < 0 || data <= left || (data & 0xFFFFFF) != left) return length;
    return length + (data - left);
}

// A FLAC stream at `start` with its picture blocks (and its comment block when large) read as empty
// padding blocks: their bytes are left out of the row.
std::vector<BytePiece> FlacWithoutPictures(const DemuxerBytes& bytes, int64_t start) {
    std::vector<BytePiece> pieces;
    int64_t kept_from = start;
    int64_t at = start + 4;  // after "fLaC"
    for (int i = 0; i < kMaxFlacBlocks; ++i) {
        uint8_t h[4];
        if (!bytes.ReadBacking(at, h, sizeof h)) break;
        const auto type = static_cast<uint8_t>(h[0] & ~kFlacLastBlock);
        int64_t length = int64_t{h[1]} << 16 | int64_t{h[2]} << 8 | int64_t{h[3]};
        if (type == kFlacPicture || (type == kFlacComment && length > kLargestHeaderPacket)) {
            length = FlacBlockLength(bytes, at, type, length);
            if (length > bytes.BackingSize() - at - 4) break;
            pieces.push_back(BytePiece{kept_from, at - kept_from, {}});
            const std::string padding{static_cast<char>((h[0] & kFlacLastBlock) | kFlacPadding), '\0', '\0', '\0'};
            pieces.push_back(BytePiece{at, 4 + length, padding});
            kept_from = at + 4 + length;
        }
        if (length > bytes.BackingSize() - at - 4) break;
        at += 4 + length;
        if (h[0] & kFlacLastBlock) break;
    }
    pieces.push_back(BytePiece{kept_from, bytes.BackingSize() - kept_from, {}});
    return pieces;
}

// An MP4 box: where it starts, where its body starts and where it ends.
struct Box {
    int64_t at = 0;
    int64_t body = 0;
    int64_t end = 0;
    char type[4] = {};
};

// The box at `at` within its parent's end; nothing when its header is cut or it claims more than the
// parent holds.
std::optional<Box> ReadBox(const DemuxerBytes& bytes, int64_t at, int64_t end) {
    uint8_t h[16];
    if (end - at < 8 || !bytes.ReadBacking(at, h, 8)) return std::nullopt;
    uint64_t size = Be32(h);
    int64_t header = 8;
    if (size == 1) {  // a 64-bit size follows the type
        if (end - at < 16 || !bytes.ReadBacking(at + 8, h + 8, 8)) return std::nullopt;
        size = uint64_t{Be32(h + 8)} << 32 | Be32(h + 12);
        header = 16;
    } else if (size == 0) {  // to the end of the parent
        size = static_cast<uint64_t>(end - at);
    }
    if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(end - at)) return std::nullopt;
    Box box;
    box.at = at;
    box.body = at + header;
    box.end = at + static_cast<int64_t>(size);
    std::memcpy(box.type, h + 4, 4);
    return box;
}

// The first box of `type` among those from `from` to `end`.
std::optional<Box> FindBox(const DemuxerBytes& bytes, int64_t from, int64_t end, const char* type) {
    for (int i = 0; i < kMaxBoxes && from < end; ++i) {
        const std::optional<Box> box = ReadBox(bytes, from, end);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, type, 4) == 0) return box;
        from = box->end;
    }
    return std::nullopt;
}

// An MP4 file at `start` with its iTunes cover items (moov/udta/meta/ilst/covr) renamed to a type the
// demuxer passes over without reading; every byte keeps its offset.
std::vector<BytePiece> Mp4WithoutCovers(const DemuxerBytes& bytes, int64_t start) {
    const int64_t end = bytes.BackingSize();
    std::vector<BytePiece> pieces;
    int64_t kept_from = start;
    const std::optional<Box> moov = FindBox(bytes, start, end, "moov");
    const std::optional<Box> udta = moov ? FindBox(bytes, moov->body, moov->end, "udta") : std::nullopt;
    const std::optional<Box> meta = udta ? FindBox(bytes, udta->body, udta->end, "meta") : std::nullopt;
    if (meta) {
        // ISO's meta box opens with a version and flags before its handler; QuickTime's does not.
        int64_t children = meta->body;
        char head[8];
        if (bytes.ReadBacking(children, head, sizeof head) && std::memcmp(head + 4, "hdlr", 4) != 0) children += 4;
        const std::optional<Box> ilst = FindBox(bytes, children, meta->end, "ilst");
        int64_t at = ilst ? ilst->body : end;
        for (int i = 0; ilst && i < kMaxBoxes && at < ilst->end; ++i) {
            const std::optional<Box> item = ReadBox(bytes, at, ilst->end);
            if (!item) break;
            if (std::memcmp(item->type, "covr", 4) == 0) {
                pieces.push_back(BytePiece{kept_from, item->at + 4 - kept_from, {}});
                pieces.push_back(BytePiece{item->at + 4, 4, kSetAsideCoverType});
                kept_from = item->at + 8;
            }
            at = item->end;
        }
    }
    pieces.push_back(BytePiece{kept_from, end - kept_from, {}});
    return pieces;
}

}  // namespace

std::vector<BytePiece> PiecesWithoutPictures(const DemuxerBytes& bytes) {
    const int64_t start = SoundStart(bytes);
    char magic[4];
    if (bytes.ReadBacking(start, magic, sizeof magic)) {
        if (std::memcmp(magic, "fLaC", 4) == 0) return FlacWithoutPictures(bytes, start);
        if (std::memcmp(magic, "OggS", 4) == 0) {
            if (std::optional<std::vector<BytePiece>> ogg = OggWithoutLargeComments(bytes, start)) return *ogg;
        }
        if (std::memcmp(magic, "\x1A\x45\xDF\xA3", 4) == 0) {
            if (std::optional<std::vector<BytePiece>> mkv = MatroskaWithoutAttachments(bytes, start)) return *mkv;
        }
    }
    char box_type[4];
    if (bytes.ReadBacking(start + 4, box_type, sizeof box_type) && std::memcmp(box_type, "ftyp", 4) == 0) {
        return Mp4WithoutCovers(bytes, start);
    }
    return {BytePiece{start, bytes.BackingSize() - start, {}}};
}

}  // namespace orvo::audio
