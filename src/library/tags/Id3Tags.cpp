#include "library/tags/Id3Tags.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "library/tags/FileSource.h"
#include "library/tags/Genres.h"
#include "library/tags/Id3v2Unpack.h"
#include "library/tags/TagText.h"
#include "platform/kernel/Log.h"

namespace orvo::tags {

namespace {

constexpr uint64_t kId3v1Bytes = 128;
constexpr uint64_t kId3v2HeaderBytes = 10;

enum class Frame { Title, Artist, Album, Year, Genre, Comment, Track, Lyrics, Picture, RecordingTime, Other };

struct FrameId {
    std::string_view id;
    Frame frame;
};

constexpr std::array<FrameId, 10> kFrameIds = {{
    {"TIT2", Frame::Title},
    {"TPE1", Frame::Artist},
    {"TALB", Frame::Album},
    {"TYER", Frame::Year},
    {"TCON", Frame::Genre},
    {"COMM", Frame::Comment},
    {"TRCK", Frame::Track},
    {"USLT", Frame::Lyrics},
    {"APIC", Frame::Picture},
    {"TDRC", Frame::RecordingTime},  // version 4's date frame, used when there is no TYER
}};

Frame LookUp(std::string_view id) {
    for (const FrameId& f : kFrameIds) {
        if (f.id == id) return f.frame;
    }
    return Frame::Other;
}

uint32_t Synchsafe(const uint8_t b[4]) {
    return (uint32_t{b[0] & 0x7Fu} << 21) | (uint32_t{b[1] & 0x7Fu} << 14) | (uint32_t{b[2] & 0x7Fu} << 7) |
           (b[3] & 0x7Fu);
}

uint32_t BigEndian(const uint8_t b[4]) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

std::string Id3v1Field(std::string_view bytes) {
    return TrimTagText(UpToZero(bytes));
}

// COMM and USLT: a 3-byte language, a description ended by a zero byte (two zero bytes, on a
// unit boundary, for UTF-16), then the text; these are the text's bytes.
std::string_view LanguageFrameText(std::string_view content, int encoding) {
    if (content.size() <= 3) return {};
    std::string_view rest = content.substr(3);
    const bool wide = encoding == 1 || encoding == 2;
    size_t text_start = std::string_view::npos;
    if (wide) {
        for (size_t i = 0; i + 1 < rest.size(); i += 2) {
            if (rest[i] == '\0' && rest[i + 1] == '\0') {
                text_start = i + 2;
                break;
            }
        }
    } else {
        const size_t zero = rest.find('\0');
        if (zero != std::string_view::npos) text_start = zero + 1;
    }
    if (text_start != std::string_view::npos) rest = rest.substr(text_start);
    return rest;
}

// What the tag header says about the bytes of every frame.
struct TagLayout {
    int major;
    uint8_t flags;
};

constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;

// Version 4 frame format flags (second flags byte).
constexpr uint8_t kV4Grouped = 0x40;
constexpr uint8_t kV4Compressed = 0x08;
constexpr uint8_t kV4Encrypted = 0x04;
constexpr uint8_t kV4Unsynchronised = 0x02;
constexpr uint8_t kV4DataLength = 0x01;
// Version 3 frame flags (second flags byte).
constexpr uint8_t kV3Compressed = 0x80;
constexpr uint8_t kV3Encrypted = 0x40;
constexpr uint8_t kV3Grouped = 0x20;

// A version 3 tag with unsynchronisation is restored in memory; beyond this many bytes the rest of
// the tag is not read.
constexpr uint64_t kMaxUnsynchronisedTagBytes = kMaxPictureBytes + kMaxTextBytes;

// Moves the cursor past an extended header when the one the flags announce is really there: its
// size valid for the version (4: synchsafe, at least 6 bytes including the size; 3: 6 or 10 bytes
// after the size) and inside the tag. Otherwise the frames start right after the tag header, as
// some writers set the flag without writing the header.
void SkipExtendedHeader(SourceCursor& cursor, uint64_t tag_end, int major) {
    const uint64_t start = cursor.Pos();
    uint8_t b[4];
    if (!cursor.Read(b, 4)) {
        cursor.Seek(start);
        return;
    }
    uint64_t end = 0;
    if (major >= 4) {
        const bool synchsafe = ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0;
        const uint32_t size = Synchsafe(b);
        if (synchsafe && size >= 6) end = start + size;
    } else {
        const uint32_t size = BigEndian(b);
        if (size == 6 || size == 10) end = start + 4 + size;
    }
    if (end != 0 && end <= tag_end) {
        cursor.Seek(end);
    } else {
        OrvoLog("tags", "ID3v2 extended header flag without a valid header; frames read from the tag header on");
        cursor.Seek(start);
    }
}

// The bytes the frame flags put before a frame's data: group identifier, data length indicator and
// version 3's size before compression.
size_t FlagDataBytes(const TagLayout& tag, uint8_t format) {
    if (tag.major >= 4) return ((format & kV4Grouped) ? 1 : 0) + ((format & kV4DataLength) ? 4 : 0);
    return ((format & kV3Compressed) ? 4 : 0) + ((format & kV3Grouped) ? 1 : 0);
}

// Whether a frame's data is stored as it is after its flag data: nothing to decrypt, restore or inflate.
bool StoredAsIs(const TagLayout& tag, uint8_t format) {
    if (tag.major >= 4) {
        return (format & (kV4Encrypted | kV4Unsynchronised | kV4Compressed)) == 0 &&
               (tag.flags & kTagUnsynchronised) == 0;
    }
    return (format & (kV3Encrypted | kV3Compressed)) == 0;
}

// Turns a frame's stored bytes into its content: drops the bytes the frame flags put before the
// data, undoes unsynchronisation and inflates compressed data (at most `limit` bytes). False when
// the frame cannot be read (encrypted, damaged): its bytes are never taken as text.
bool UnpackFrame(const TagLayout& tag, uint8_t format, uint64_t limit, std::string& body) {
    const size_t prefix = FlagDataBytes(tag, format);
    if (tag.major >= 4) {
        if (format & kV4Encrypted) return false;
        if (body.size() <= prefix) return false;
        body.erase(0, prefix);
        if ((format & kV4Unsynchronised) || (tag.flags & kTagUnsynchronised)) body = RemoveUnsynchronisation(body);
        if (format & kV4Compressed) {
            std::string inflated;
            if (!InflateFrame(body, limit, inflated)) return false;
            body = std::move(inflated);
        }
    } else {
        if (format & kV3Encrypted) return false;
        if (body.size() <= prefix) return false;
        body.erase(0, prefix);
        if (format & kV3Compressed) {
            std::string inflated;
            if (!InflateFrame(body, limit, inflated)) return false;
            body = std::move(inflated);
        }
    }
    return !body.empty();
}

enum class FrameRead { Read, EndOfData };

// A picture frame whose data is stored as it is, read straight into the buffer it is handed over in
// (a picture of tens of megabytes costs one fresh buffer, not two). `picture` is replaced as by the
// unpacking path: only when the frame holds more than its flag data. EndOfData when no byte is left.
FrameRead ReadStoredPicture(SourceCursor& cursor, uint64_t size, size_t prefix, TagBytes& picture) {
    TagBytes stored;
    if (!cursor.Bytes(std::min(size, cursor.Remaining()), stored) || stored.empty()) return FrameRead::EndOfData;
    if (stored.size() <= prefix) return FrameRead::Read;
    // After the flag data: the encoding byte, then the frame's content.
    KeepOnlyPart(stored, ReadId3v2Picture(BytesAsText(stored).substr(prefix + 1)));
    picture = std::move(stored);
    return FrameRead::Read;
}

void WalkFrames(SourceCursor& cursor, uint64_t tag_end, const TagLayout& tag, TagInfo& info, TagBytes* picture) {
    if (tag.flags & kTagExtendedHeader) SkipExtendedHeader(cursor, tag_end, tag.major);

    bool have_year_frame = false;
    std::string recording_time;
    for (size_t frames = 0; cursor.Pos() < tag_end && frames < kMaxItems; ++frames) {
        uint8_t fh[10];
        if (!cursor.Read(fh, sizeof fh)) break;
        if (fh[0] == 0) break;  // padding: no frame follows
        const std::string_view id = UpToZero(std::string_view(reinterpret_cast<const char*>(fh), 4));
        // Version 4 frame sizes are synchsafe like the tag size; version 3 sizes are plain.
        const uint64_t size = tag.major >= 4 ? Synchsafe(fh + 4) : BigEndian(fh + 4);
        const Frame frame = LookUp(id);
        // A text frame holds its encoding byte, flag data and, for a comment, language and
        // description beside the text: the cap is put on the text once the frame is unpacked.
        const uint64_t limit = frame == Frame::Picture ? kMaxPictureBytes : kMaxTextBytes + kMaxTextFramingBytes;
        const bool wanted = frame == Frame::Picture ? picture != nullptr && size <= limit
                                                    : frame != Frame::Other && StoredTextWithinReach("ID3v2", size);
        if (size == 0 || !wanted) {
            if (!cursor.Skip(size)) break;
            continue;
        }
        // A frame that starts inside the tag is read whole, even past the tag's stated end; a frame
        // cut off by the end of the file gives what remains.
        if (frame == Frame::Picture && StoredAsIs(tag, fh[9])) {
            if (ReadStoredPicture(cursor, size, FlagDataBytes(tag, fh[9]), *picture) == FrameRead::EndOfData) break;
            continue;
        }
        std::string body = cursor.TakeUpTo(size);
        if (body.empty()) break;
        if (!UnpackFrame(tag, fh[9], limit, body)) continue;
        const int encoding = static_cast<unsigned char>(body[0]);
        const std::string_view content = std::string_view(body).substr(1);
        const std::string_view text =
            frame == Frame::Comment || frame == Frame::Lyrics ? LanguageFrameText(content, encoding) : content;
        if (frame != Frame::Picture && !TextWithinCap("ID3v2", text.size())) continue;
        switch (frame) {
            case Frame::Title:
                info.title = DecodeTagText(content, encoding);
                break;
            case Frame::Artist:
                info.artist = DecodeTagText(content, encoding);
                break;
            case Frame::Album:
                info.album = DecodeTagText(content, encoding);
                break;
            case Frame::Year:
                info.year = DecodeTagText(content, encoding);
                have_year_frame = true;
                break;
            case Frame::Genre:
                info.genre = DecodeTagText(content, encoding);
                break;
            case Frame::Track:
                info.track = DecodeTagText(content, encoding);
                break;
            case Frame::Comment:
                info.comment = DecodeTagText(text, encoding);
                break;
            case Frame::Lyrics:
                info.lyrics = DecodeTagText(text, encoding);
                break;
            case Frame::RecordingTime:
                recording_time = DecodeTagText(content, encoding);
                break;
            case Frame::Picture: {
                const std::string_view image = ReadId3v2Picture(content);
                picture->assign(image.begin(), image.end());
                break;
            }
            case Frame::Other:
                break;
        }
    }
    if (!have_year_frame && !recording_time.empty()) info.year = recording_time;
}

}  // namespace

bool ReadId3v1(ByteSource& source, TagInfo& info) {
    const uint64_t size = source.Size();
    if (size < kId3v1Bytes) return false;
    char trailer[kId3v1Bytes];
    if (source.ReadAt(size - kId3v1Bytes, trailer, kId3v1Bytes) != kId3v1Bytes) return false;
    const std::string_view t(trailer, kId3v1Bytes);
    if (t.substr(0, 3) != "TAG") return false;

    info.title = Id3v1Field(t.substr(3, 30));
    info.artist = Id3v1Field(t.substr(33, 30));
    info.album = Id3v1Field(t.substr(63, 30));
    info.year = Id3v1Field(t.substr(93, 4));
    if (t[125] == '\0') {  // ID3v1.1: 28 comment bytes, a zero byte, the track number
        info.comment = Id3v1Field(t.substr(97, 29));
        info.track = std::to_string(static_cast<unsigned char>(t[126]));
    } else {
        info.comment = Id3v1Field(t.substr(97, 30));
        info.track.clear();
    }
    info.genre = GenreName(static_cast<unsigned char>(t[127]));
    info.lyrics.clear();
    return true;
}

bool ReadId3v1(std::string_view path, TagInfo& info) {
    auto file = FileSource::Open(path);
    return file && ReadId3v1(*file, info);
}

bool ReadId3v2(ByteSource& source, TagInfo& info, TagBytes* picture) {
    uint8_t header[kId3v2HeaderBytes];
    if (source.ReadAt(0, header, sizeof header) != sizeof header) return false;
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] < 3) return false;
    const TagLayout tag{header[3], header[5]};
    const uint64_t tag_end = kId3v2HeaderBytes + Synchsafe(header + 6);

    if (tag.major == 3 && (tag.flags & kTagUnsynchronised)) {
        // Version 3 unsynchronises the whole tag after the frames are assembled: frame sizes count
        // the bytes as they were before, so the walk runs over the restored copy.
        const uint64_t stored = std::min<uint64_t>(tag_end, source.Size()) - kId3v2HeaderBytes;
        std::string body(std::min(stored, kMaxUnsynchronisedTagBytes), '\0');
        body.resize(source.ReadAt(kId3v2HeaderBytes, body.data(), body.size()));
        const std::string restored = RemoveUnsynchronisation(body);
        MemorySource restored_source(restored);
        SourceCursor cursor(restored_source);
        WalkFrames(cursor, restored.size(), tag, info, picture);
        return true;
    }
    SourceCursor cursor(source);
    cursor.Seek(kId3v2HeaderBytes);
    WalkFrames(cursor, tag_end, tag, info, picture);
    return true;
}

bool ReadId3v2(std::string_view path, TagInfo& info, TagBytes* picture) {
    if (path.size() < 4 || UpperAscii(path.substr(path.size() - 4)) != ".MP3") return false;
    auto file = FileSource::Open(path);
    return file && ReadId3v2(*file, info, picture);
}

std::string_view ReadId3v2Picture(std::string_view content) {
    const size_t mime = content.find("image/");
    std::string_view kind;
    if (mime != std::string_view::npos) {
        kind = content.substr(mime + 6, 3);
    } else if (content.size() > 4) {
        kind = content.substr(4, 3);
    }
    return CutPictureAtSignature(content, UpperAscii(kind));
}

}  // namespace orvo::tags
