/*
 * Chooses a tag reader from a file's extension and gathers the result into one TagInfo. PathPart
 * splits paths by whole code-page characters using FindMarks. ReaderFor maps the upper-cased
 * extension through kExtensions, and ReadWithReader calls the chosen format reader. For MP3 files,
 * ReadMp3Tags reads APE, ID3v2 and ID3v1 in the order given and merges the results with
 * MergeTagInfo. The entry points always replace the caller's record, even when no reader applies
 * or the file will not open.
 */
#include "library/tags/ReadTags.h"

#include <array>
#include <memory>

#include "library/tags/ApeTag.h"
#include "library/tags/FileSource.h"
#include "library/tags/FlacTags.h"
#include "library/tags/Id3Tags.h"
#include "library/tags/Mp4Tags.h"
#include "library/tags/OggTags.h"
#include "library/tags/TagText.h"
#include "library/tags/WmaTags.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace orvo::tags {

namespace {

enum class Reader { Mp3, Wma, Ape, Ogg, Mp4, Flac, None };

struct Extension {
    std::string_view name;
    Reader reader;
};

// The names are upper case and ReaderFor compares them exactly, so callers must upper-case the
// extension first.
constexpr std::array<Extension, 16> kExtensions = {{
    {"MP3", Reader::Mp3},
    {"WMA", Reader::Wma},
    {"APE", Reader::Ape},
    {"AAC", Reader::Ape},
    {"WAV", Reader::Ape},
    {"OFR", Reader::Ape},
    {"OFS", Reader::Ape},
    {"MPC", Reader::Ape},
    {"WV", Reader::Ape},
    {"TTA", Reader::Ape},
    {"OGG", Reader::Ogg},
    {"OGA", Reader::Ogg},
    {"MP4", Reader::Mp4},
    {"M4A", Reader::Mp4},
    {"FLAC", Reader::Flac},
    {"FLA", Reader::Flac},
}};

Reader ReaderFor(std::string_view upper_extension) {
    for (const Extension& e : kExtensions) {
        if (e.name == upper_extension) return e.reader;
    }
    return Reader::None;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Byte offsets of the last separator, the last "." and the last "?" in [0, limit), found by whole
// characters so that the trail byte of a two-byte character is never taken for one of them.
struct Marks {
    size_t separator = std::string_view::npos;
    size_t dot = std::string_view::npos;
    size_t query = std::string_view::npos;
};

// Only one-byte characters are compared, and later hits overwrite earlier ones. For "a\b.mp3" with
// limit 7 this gives separator 1, dot 3 and no query.
Marks FindMarks(std::string_view path, size_t limit) {
    Marks marks;
    for (size_t pos = 0; pos < limit && pos < path.size();) {
        const size_t len = cp::CharLength(path, pos);
        if (len == 1) {
            if (IsSeparator(path[pos])) marks.separator = pos;
            if (path[pos] == '.') marks.dot = pos;
            if (path[pos] == '?') marks.query = pos;
        }
        pos += len;
    }
    return marks;
}

std::string_view AfterLastSeparator(std::string_view path) {
    const Marks m = FindMarks(path, path.size());
    return m.separator == std::string_view::npos ? path : path.substr(m.separator + 1);
}

// The MP3 path assigns a whole merged record. The other readers fill info through a pointer; the
// APE and Ogg readers are given no picture.
void ReadWithReader(Reader reader, ByteSource& source, TagInfo& info, TagBytes* picture) {
    switch (reader) {
        case Reader::Mp3:
            info = ReadMp3Tags(source, kDefaultMp3Order, picture);
            break;
        case Reader::Ape:
            ReadApeTag(source, &info);
            break;
        case Reader::Ogg:
            ReadOggTags(source, &info);
            break;
        case Reader::Flac:
            ReadFlacTags(source, &info, nullptr, picture);
            break;
        case Reader::Wma:
            ReadWmaTags(source, &info, nullptr, picture);
            break;
        case Reader::Mp4:
            ReadMp4Tags(source, &info, nullptr, nullptr, picture);
            break;
        case Reader::None:
            break;
    }
}

}  // namespace

std::string PathPart(std::string_view path, int part) {
    switch (part) {
        case 1: {
            const std::string_view name = AfterLastSeparator(path);
            const Marks m = FindMarks(name, name.size());
            return std::string(m.dot == std::string_view::npos ? name : name.substr(0, m.dot));
        }
        case 2:
            return std::string(AfterLastSeparator(path));
        // The last dot anywhere in the path counts, so "a.b\song" gives "b\song".
        case 3: {
            const Marks m = FindMarks(path, path.size());
            return m.dot == std::string_view::npos ? std::string() : std::string(path.substr(m.dot + 1));
        }
        case 4: {
            const Marks m = FindMarks(path, path.size());
            return std::string(m.separator == std::string_view::npos ? path : path.substr(0, m.separator));
        }
        case 5:
            return PathPart(PathPart(path, 4), 2);
        // For "x/a.mp3?id=1" the last dot before the "?" is at 3, giving "mp3". A "?" with no dot
        // before it gives empty text, and no "?" falls back to part 3.
        case 6: {
            const Marks all = FindMarks(path, path.size());
            if (all.query == std::string_view::npos) return PathPart(path, 3);
            const Marks before = FindMarks(path, all.query);
            if (before.dot == std::string_view::npos) return {};
            return std::string(path.substr(before.dot + 1, all.query - before.dot - 1));
        }
        default:
            return {};
    }
}

// Fields are checked one by one, so a record later in the list can still fill a field that earlier
// records left empty.
TagInfo MergeTagInfo(const std::vector<TagInfo>& list) {
    TagInfo merged;
    for (const TagInfo& t : list) {
        if (merged.title.empty()) merged.title = t.title;
        if (merged.artist.empty()) merged.artist = t.artist;
        if (merged.album.empty()) merged.album = t.album;
        if (merged.year.empty()) merged.year = t.year;
        if (merged.genre.empty()) merged.genre = t.genre;
        if (merged.comment.empty()) merged.comment = t.comment;
        if (merged.track.empty()) merged.track = t.track;
        if (merged.lyrics.empty()) merged.lyrics = t.lyrics;
    }
    return merged;
}

TagInfo ReadMp3Tags(ByteSource& source, std::string_view order, TagBytes* picture) {
    std::vector<TagInfo> found;
    // Pieces are split at each "->" and upper-cased. Unknown or empty pieces read nothing, and a
    // tag kind named twice is read twice; only readers that report success add to the merge.
    while (!order.empty()) {
        const size_t arrow = order.find("->");
        const std::string piece = UpperAscii(order.substr(0, arrow));
        order = arrow == std::string_view::npos ? std::string_view() : order.substr(arrow + 2);
        TagInfo work;
        bool ok = false;
        if (piece == "ID3V1") {
            ok = ReadId3v1(source, work);
        } else if (piece == "ID3V2") {
            ok = ReadId3v2(source, work, picture);
        } else if (piece == "APE") {
            ok = ReadApeTag(source, &work);
        }
        if (ok) found.push_back(std::move(work));
    }
    return MergeTagInfo(found);
}

TagInfo ReadMp3Tags(std::string_view path, std::string_view order, TagBytes* picture) {
    // One open file serves the three readers; a file that cannot be opened gives an empty record.
    auto file = FileSource::Open(path);
    return file ? ReadMp3Tags(*file, order, picture) : TagInfo();
}

// The extension is used exactly as given, without upper-casing. info is replaced even when no
// reader matches.
bool ReadTagsFromSource(ByteSource& source, std::string_view extension, TagInfo& info, TagBytes* picture) {
    const Reader reader = ReaderFor(extension);
    TagInfo fresh;
    ReadWithReader(reader, source, fresh, picture);
    info = std::move(fresh);
    return reader != Reader::None;
}

bool ReadTags(std::string_view path, TagInfo& info, TagBytes& picture, bool want_picture) {
    // The extension comes from the whole path (part 3), so a dot in a folder name with no dot in
    // the file name produces an extension that matches no reader.
    const Reader reader = ReaderFor(UpperAscii(PathPart(path, 3)));
    TagInfo fresh;
    if (reader != Reader::None) {
        if (auto file = FileSource::Open(path)) {
            ReadWithReader(reader, *file, fresh, want_picture ? &picture : nullptr);
        } else {
            OrvoLog("tags", "cannot open %s (error %u)", orvo::path::ToNativePath(path).c_str(),
                    static_cast<unsigned>(GetLastError()));
        }
    }
    // The fresh record replaces info whether the file opened or not.
    info = std::move(fresh);
    return reader != Reader::None;
}

bool ReadTags(std::string_view path, TagInfo& info) {
    TagBytes unused;
    return ReadTags(path, info, unused, false);
}

bool ReadTags(std::string_view path, CompanionTagInfo& out, bool want_picture) {
    TagInfo info;
    TagBytes picture;
    const bool known = ReadTags(path, info, picture, want_picture);
    out.title = std::move(info.title);
    out.artist = std::move(info.artist);
    out.lyrics = std::move(info.lyrics);
    // An empty buffer becomes a null picture, so callers can test the pointer alone.
    out.picture = picture.empty() ? nullptr : std::make_shared<const TagBytes>(std::move(picture));
    return known;
}

}  // namespace orvo::tags
