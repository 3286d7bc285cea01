#include "library/tags/Id3Tags.h"

#include <array>
#include <cstdint>

#include "library/tags/FileSource.h"
#include "library/tags/Genres.h"
#include "library/tags/TagText.h"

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
// unit boundary, for UTF-16), then the text.
std::string LanguageFrameText(std::string_view content, int encoding) {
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
    return DecodeTagText(rest, encoding);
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
    SourceCursor cursor(source);
    uint8_t header[kId3v2HeaderBytes];
    if (!cursor.Read(header, sizeof header)) return false;
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] < 3) return false;
    const int major = header[3];
    const uint64_t tag_end = kId3v2HeaderBytes + Synchsafe(header + 6);

    if (header[5] & 0x40) {
        // Extended header: version 3 counts the bytes after its 4-byte size, version 4 counts them all.
        uint8_t b[4];
        if (!cursor.Read(b, 4)) return true;
        const uint32_t ext = major >= 4 ? Synchsafe(b) : BigEndian(b);
        if (major >= 4 && ext < 4) return true;
        cursor.Skip(major >= 4 ? ext - 4 : ext);
    }

    bool have_year_frame = false;
    std::string recording_time;
    for (size_t frames = 0; cursor.Pos() < tag_end && frames < kMaxItems; ++frames) {
        uint8_t fh[10];
        if (!cursor.Read(fh, sizeof fh)) break;
        if (fh[0] == 0) break;  // padding: no frame follows
        const std::string_view id = UpToZero(std::string_view(reinterpret_cast<const char*>(fh), 4));
        // Version 4 frame sizes are synchsafe like the tag size; version 3 sizes are plain.
        const uint64_t size = major >= 4 ? Synchsafe(fh + 4) : BigEndian(fh + 4);
        const Frame frame = LookUp(id);
        const uint64_t limit = frame == Frame::Picture ? kMaxPictureBytes : kMaxTextBytes;
        if (frame == Frame::Other || size == 0 || size > limit || (frame == Frame::Picture && !picture)) {
            if (!cursor.Skip(size)) break;
            continue;
        }
        // A frame that starts inside the tag is read whole, even past the tag's stated end; a frame
        // cut off by the end of the file gives what remains.
        std::string body = cursor.TakeUpTo(size);
        if (body.empty()) break;
        const int encoding = static_cast<unsigned char>(body[0]);
        const std::string_view content = std::string_view(body).substr(1);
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
                info.comment = LanguageFrameText(content, encoding);
                break;
            case Frame::Lyrics:
                info.lyrics = LanguageFrameText(content, encoding);
                break;
            case Frame::RecordingTime:
                recording_time = DecodeTagText(content, encoding);
                break;
            case Frame::Picture: {
                const std::string image = ReadId3v2Picture(content);
                picture->assign(image.begin(), image.end());
                break;
            }
            case Frame::Other:
                break;
        }
    }
    if (!have_year_frame && !recording_time.empty()) info.year = recording_time;
    return true;
}

bool ReadId3v2(std::string_view path, TagInfo& info, TagBytes* picture) {
    if (path.size() < 4 || UpperAscii(path.substr(path.size() - 4)) != ".MP3") return false;
    auto file = FileSource::Open(path);
    return file && ReadId3v2(*file, info, picture);
}

std::string ReadId3v2Picture(std::string_view content) {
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
