/*
 * Tests for the ID3v1 and ID3v2 readers, each building its tag from bytes. Field and Id3v1 lay out
 * the 128-byte trailer. Frame, Id3v2 and FlaggedFrame build the version 2 tag header and its
 * frames, and Unsynchronise and Deflate reproduce the stored forms that the frame and tag flags
 * call for. ReadV1 and ReadV2 wrap the bytes in a MemorySource and report whether a tag was found.
 * One test also runs the system Python with mutagen on the same bytes and needs both readings to
 * agree byte for byte.
 */
#include "library/tags/Id3Tags.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TagTestUtil.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using namespace std::string_literals;

// Cuts to `width` and pads with zero bytes, so "t" in a 30-byte field becomes 't' followed by 29
// zeros.
std::string Field(std::string_view text, size_t width) {
    std::string f(text.substr(0, width));
    f.resize(width, '\0');
    return f;
}

// A 128-byte trailer; `comment` is all 30 comment bytes.
std::string Id3v1(std::string_view title, std::string_view comment, uint8_t genre, std::string_view artist = "",
                  std::string_view album = "", std::string_view year = "") {
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128, which the EXPECT below checks.
    std::string t = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) +
                    Field(comment, 30) + std::string(1, static_cast<char>(genre));
    EXPECT_EQ(t.size(), 128u);
    return t;
}

std::string Frame(int major, std::string_view id, std::string_view body) {
    // The 10-byte frame header is the ID, a 4-byte size and two zero flag bytes. The size is
    // synchsafe for version 4 and plain big-endian for version 3, and it counts the body only.
    return std::string(id) +
           (major >= 4 ? test::Synchsafe(static_cast<uint32_t>(body.size()))
                       : test::Be32(static_cast<uint32_t>(body.size()))) +
           "\0\0"s + std::string(body);
}

std::string Id3v2(int major, std::string_view frames, size_t padding = 0, uint8_t flags = 0) {
    // The 10-byte tag header holds "ID3", the major version, a zero revision, the flags and a
    // synchsafe size of frames plus padding, a size that excludes the header itself.
    return "ID3"s + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           test::Synchsafe(static_cast<uint32_t>(frames.size() + padding)) + std::string(frames) +
           std::string(padding, '\0');
}

// A frame whose second flags byte is `format` and whose stored bytes are `stored` as given.
std::string FlaggedFrame(int major, std::string_view id, uint8_t format, std::string_view stored) {
    // The body size counts every stored byte, so prefix bytes such as a group byte or a
    // data-length indicator that the caller puts in `stored` are counted too.
    std::string f = Frame(major, id, stored);
    // Byte 9 is the second flag byte: 4 ID bytes plus 4 size bytes come before flag bytes 8 and 9.
    f[9] = static_cast<char>(format);
    return f;
}

// What an unsynchronising writer stores: a zero byte after every FF.
std::string Unsynchronise(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        out.push_back(c);
        // Every FF gains a zero, so FF E0 becomes FF 00 E0 and the reader must drop that zero
        // again.
        if (static_cast<unsigned char>(c) == 0xFF) out.push_back('\0');
    }
    return out;
}

std::string Deflate(std::string_view bytes) {
    // compressBound gives the worst-case size. compress writes a zlib stream with its header, and
    // the string is then shrunk to the size actually written.
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                       bytes.size()),
              Z_OK);
    out.resize(size);
    return out;
}

TagInfo ReadV1(const std::string& bytes, bool* ok = nullptr) {
    MemorySource source(bytes);
    TagInfo info;
    const bool found = ReadId3v1(source, info);
    if (ok) *ok = found;
    return info;
}

TagInfo ReadV2(const std::string& bytes, TagBytes* picture = nullptr, bool* ok = nullptr) {
    MemorySource source(bytes);
    TagInfo info;
    const bool found = ReadId3v2(source, info, picture);
    if (ok) *ok = found;
    return info;
}

TEST(Id3v1, CommentAndTrackOfVersionsOneAndOnePointOne) {
    // The comment is "nice" plus 24 zeros, then a zero at trailer byte 125 and track 5 at byte
    // 126: byte 97 starts the comment, after 3 + 30 + 30 + 30 + 4 bytes. Genre 147 is expected to
    // read as "Synth Pop".
    const std::string v11 = Id3v1("t", "nice"s + std::string(24, '\0') + "\0\x05"s, 147);
    TagInfo info = ReadV1("audio" + v11);
    EXPECT_EQ(info.comment, "nice");
    EXPECT_EQ(info.track, "5");
    EXPECT_EQ(info.genre, "Synth Pop");

    std::string v10 = v11;
    // A non-zero byte at 125 removes the version 1.1 marker, so byte 126 is no longer a track. The
    // comment still reads "nice" because it is cut at its first zero.
    v10[125] = ' ';
    info = ReadV1(v10);
    EXPECT_EQ(info.comment, "nice");
    EXPECT_EQ(info.track, "");

    // Version 1.0 padded with zero bytes reads as 1.1 with track 0.
    info = ReadV1(Id3v1("t", "nice", 148));
    EXPECT_EQ(info.track, "0");
    EXPECT_EQ(info.genre, "");
    EXPECT_EQ(ReadV1(Id3v1("t", "", 255)).genre, "");
}

TEST(Id3v1, FieldsAreCutAtZeroAndTrimmed) {
    // A leading code-page full-width space and trailing ASCII spaces are trimmed, and the artist
    // is cut at its zero byte, dropping "junk". Genre 0 reads as "Blues".
    const TagInfo info = ReadV1(Id3v1(Ansi("　 東乗  "), "", 0, Ansi("歌手\0junk"s), "Album", "1999"));
    EXPECT_EQ(info.title, Ansi("東乗"));
    EXPECT_EQ(info.artist, Ansi("歌手"));
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.year, "1999");
    EXPECT_EQ(info.genre, "Blues");
}

TEST(Id3v1, NoTrailerInShortOrUntaggedFiles) {
    bool ok = true;
    ReadV1(Id3v1("t", "", 0).substr(0, 127), &ok);  // begins with TAG but is 127 bytes long
    EXPECT_FALSE(ok);
    // Three hundred bytes with no "TAG" at the 128th byte from the end, and an empty file, both
    // report no trailer.
    ReadV1(std::string(300, 'x'), &ok);
    EXPECT_FALSE(ok);
    ReadV1("", &ok);
    EXPECT_FALSE(ok);
}

TEST(Id3v2, VersionsThreeAndFourAreReadTwoIsNot) {
    for (int major : {2, 3, 4}) {
        bool ok = false;
        // A version 2 tag reports not found and sets no title, even though its frame is well
        // formed.
        const TagInfo info = ReadV2(Id3v2(major, Frame(major, "TIT2", "\0Song"s)), nullptr, &ok);
        EXPECT_EQ(ok, major >= 3) << major;
        EXPECT_EQ(info.title, major >= 3 ? "Song" : "") << major;
    }
}

TEST(Id3v2, FramesGoToTheirSlots) {
    // The encodings are 0 (code-page bytes kept as they are), 3 (UTF-8 converted to the code page)
    // and 1 (FE FF byte-order mark, big-endian "AB"). TCON "(13)" stays raw, COMM and USLT drop
    // their language and description, and TXXX fills no slot.
    const std::string frames = Frame(3, "TIT2", "\0"s + Ansi("歌名")) + Frame(3, "TPE1", "\x03仿東乗"s) +
                               Frame(3, "TALB", "\x01\xFE\xFF\0A\0B"s) +
                               Frame(3, "TYER",
                                     "\0"
                                     "1999"s) +
                               Frame(3, "TCON", "\0(13)"s) +
                               Frame(3, "TRCK",
                                     "\0"
                                     "3/12"s) +
                               Frame(3, "COMM", "\0eng\0hello"s) + Frame(3, "TXXX", "\0x\0y"s) +
                               Frame(3, "USLT", "\0engdesc\0words"s);
    // The 40 zero bytes of padding after the last frame must end the walk without harm.
    const TagInfo info = ReadV2(Id3v2(3, frames, 40));
    EXPECT_EQ(info.title, Ansi("歌名"));
    EXPECT_EQ(info.artist, Ansi("仿東乗"));
    EXPECT_EQ(info.album, "AB");
    EXPECT_EQ(info.year, "1999");
    EXPECT_EQ(info.genre, "(13)");
    EXPECT_EQ(info.track, "3/12");
    EXPECT_EQ(info.comment, "hello");
    EXPECT_EQ(info.lyrics, "words");
}

TEST(Id3v2, Utf16CommentAndLyricsSkipTheDescription) {
    // Encoding 1 with an FF FE mark is little-endian. The description ends at a two-byte zero, and
    // the text then brings its own mark.
    const std::string desc = "\xFF\xFE"s + test::Utf16Le("说明") + "\0\0"s;
    const std::string text = "\xFF\xFE"s + test::Utf16Le("评论 仿");
    const std::string frames = Frame(3, "COMM",
                                     "\x01"
                                     "chi"s +
                                         desc + text) +
                               Frame(3, "USLT",
                                     "\x02"
                                     "chi"s +
                                         "\0d\0\0"s + "\0L\0a"s);
    const TagInfo info = ReadV2(Id3v2(3, frames));
    EXPECT_EQ(info.comment, Ansi("评论 仿"));
    EXPECT_EQ(info.lyrics, "La");
}

TEST(Id3v2, VersionFourUsesSynchsafeFrameSizesAndRecordingTime) {
    // A 200-byte lyrics frame: read as a plain number its size would be 0x148 and the walk would
    // lose the frames after it.
    const std::string lyrics = "\0eng\0"s + std::string(195, 'w');
    // 5 + 195 = 200 body bytes, which is what makes the plain-number misreading in the comment
    // above differ from the synchsafe size.
    const std::string frames = Frame(4, "USLT", lyrics) + Frame(4, "TIT2", "\x03Title"s) +
                               Frame(4, "TDRC",
                                     "\0"
                                     "2021-05-01"s);
    const TagInfo info = ReadV2(Id3v2(4, frames, 10));
    EXPECT_EQ(info.lyrics, std::string(195, 'w'));
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.year, "2021-05-01");

    // A year frame, even an empty one, takes precedence over the recording time.
    const TagInfo both = ReadV2(Id3v2(3, Frame(3, "TDRC",
                                               "\0"
                                               "2021"s) +
                                             Frame(3, "TYER",
                                                   "\0"
                                                   "1999"s)));
    EXPECT_EQ(both.year, "1999");
}

TEST(Id3v2, ExtendedHeaderIsSkipped) {
    // A version 3 extended-header size excludes its own 4 bytes (6, then 6 bytes; or 10 with a
    // CRC). The version 4 size is synchsafe and includes them: 4 + 2 = 6. The 0x40 tag flag
    // announces the header.
    const std::string v3_ext = test::Be32(6) + std::string(6, '\0');
    EXPECT_EQ(ReadV2(Id3v2(3, v3_ext + Frame(3, "TIT2", "\0A"s), 0, 0x40)).title, "A");
    const std::string v3_crc = test::Be32(10) + std::string(10, '\0');
    EXPECT_EQ(ReadV2(Id3v2(3, v3_crc + Frame(3, "TIT2", "\0C"s), 0, 0x40)).title, "C");
    const std::string v4_ext = test::Synchsafe(6) + "\x01\0"s;
    EXPECT_EQ(ReadV2(Id3v2(4, v4_ext + Frame(4, "TIT2", "\0B"s), 0, 0x40)).title, "B");
    // A size that does not fit inside the tag is not an extended header.
    EXPECT_EQ(ReadV2(Id3v2(4, test::Synchsafe(500) + Frame(4, "TIT2", "\0D"s), 0, 0x40)).title, "");
}

TEST(Id3v2, TagSizeBoundsTheWalk) {
    // Size bytes 00 00 02 01: the frames end at offset 10 + 257 = 267.
    const std::string first = Frame(3, "TIT2", "\0"s + std::string(246, 'a'));  // ends at 267
    // Built by hand so that the size bytes are exact: 2 × 128 + 1 = 257. The TIT2 frame, 10 + 247
    // bytes, fills the declared size exactly, so TPE1 after it lies outside the tag and is never
    // read.
    std::string tag = "ID3\x03\0\0\0\0\x02\x01"s + first + Frame(3, "TPE1", "\0late"s);
    ASSERT_EQ(10 + first.size(), 267u);
    const TagInfo info = ReadV2(tag);
    EXPECT_EQ(info.title.size(), 246u);
    EXPECT_EQ(info.artist, "");
}

TEST(Id3v2, PictureByMimeTypeAndSignature) {
    const std::string jpeg = "\xFF\xD8\xFF\xE0jfif";
    struct Case {
        std::string body;
        std::string expected;
    };
    // The body is the encoding byte, MIME text and zero, picture type, description and zero, then
    // data. The first case has the description "cover", the second an empty one. In the third,
    // "xx" is no MIME type and the data has no known signature, so everything after the encoding
    // byte is kept.
    const Case cases[] = {
        {"\0image/jpeg\0\x03"
         "cover\0"s +
             jpeg,
         jpeg},
        {"\0image/png\0\x03\0\x89PNG\r\n"s, "\x89PNG\r\n"},
        {"\0xx\0\x03\0data"s, "xx\0\x03\0data"s},  // neither a MIME type nor a signature: whole content
    };
    for (const Case& c : cases) {
        TagBytes picture = {1, 2, 3};
        ReadV2(Id3v2(3, Frame(3, "APIC", c.body)), &picture);
        EXPECT_EQ(std::string(picture.begin(), picture.end()), c.expected);
    }
    // Without a picture argument the frame is stepped over; a tag without one leaves it alone.
    EXPECT_EQ(ReadV2(Id3v2(3, Frame(3, "APIC", cases[0].body) + Frame(3, "TIT2", "\0T"s))).title, "T");
    TagBytes kept = {7};
    ReadV2(Id3v2(3, Frame(3, "TIT2", "\0T"s)), &kept);
    EXPECT_EQ(kept, TagBytes{7});
}

// The picture comes out the same however the frame stores it; the last readable APIC frame wins, and
// one that holds no more than its flag data leaves the picture before it.
TEST(Id3v2, PictureIsTheSameWhateverTheFrameFlags) {
    // The FF 00 and FF E0 pairs make unsynchronisation change these bytes, so any leftover zero
    // would show in the result.
    const std::string png = "\x89PNG\r\n\x1A\n\xFF\x00\xFF\xE0tail"s;
    const std::string body = "\0image/png\0\x03\0"s + png;
    const std::string earlier = Frame(3, "APIC", "\0image/png\0\x03\0\x89PNG old"s);
    struct Case {
        const char* what;
        std::string tag;
        std::string expected;
    };
    // The flag values follow the case labels: 0x20 grouped, 0x01 data-length indicator, 0x02
    // unsynchronised, 0x08 compressed in version 4, 0x80 compressed or, as a tag flag,
    // unsynchronised in version 3. The indicator is 99 although the body is 29 bytes, so the
    // picture cannot depend on its value. The cut case drops the last 4 bytes of the file, and
    // thus of the picture.
    const Case cases[] = {
        {"version 3, plain", Id3v2(3, Frame(3, "APIC", body)), png},
        {"version 3, grouped", Id3v2(3, FlaggedFrame(3, "APIC", 0x20, "\x07"s + body)), png},
        {"version 4, data-length indicator", Id3v2(4, FlaggedFrame(4, "APIC", 0x01, test::Synchsafe(99) + body)), png},
        {"version 4, grouped with a data-length indicator",
         Id3v2(4, FlaggedFrame(4, "APIC", 0x41, "\x07"s + test::Synchsafe(99) + body)), png},
        {"version 4, unsynchronised frame", Id3v2(4, FlaggedFrame(4, "APIC", 0x02, Unsynchronise(body))), png},
        {"version 4, compressed", Id3v2(4, FlaggedFrame(4, "APIC", 0x09, test::Synchsafe(99) + Deflate(body))), png},
        {"version 3, compressed", Id3v2(3, FlaggedFrame(3, "APIC", 0x80, test::Be32(99) + Deflate(body))), png},
        {"version 3, unsynchronised tag", Id3v2(3, Unsynchronise(Frame(3, "APIC", body)), 0, 0x80), png},
        {"cut off by the end of the file", Id3v2(3, Frame(3, "APIC", body)).substr(0, 10 + 10 + body.size() - 4),
         png.substr(0, png.size() - 4)},
        {"the last of two", Id3v2(3, earlier + Frame(3, "APIC", body)), png},
        {"a frame of flag data alone after one",
         Id3v2(4, Frame(4, "APIC", "\0image/png\0\x03\0\x89PNG old"s) + FlaggedFrame(4, "APIC", 0x01, "\0\0\0\x01"s)),
         "\x89PNG old"},
    };
    for (const Case& c : cases) {
        TagBytes picture = {1};
        ReadV2(c.tag, &picture);
        EXPECT_EQ(std::string(picture.begin(), picture.end()), c.expected) << c.what;
    }
}

TEST(Id3v2, DamagedTagsKeepWhatCameBefore) {
    const std::string good = Frame(3, "TIT2", "\0Good"s);
    struct Case {
        const char* what;
        std::string tag;
    };
    // The cases, in order: a TPE1 size of 0x7FFFFFFF; an unlisted "XXXX" frame with size FF FF FF
    // FF; an empty TPE1; a frame header cut after 6 bytes; a tag size of 7F 7F 7F 7F, the largest
    // synchsafe value. Each must report success with the title kept.
    const Case cases[] = {
        {"frame size beyond the file", Id3v2(3, good + "TPE1\x7F\xFF\xFF\xFF\0\0\0abc"s)},
        {"huge size, unlisted frame", Id3v2(3, good + "XXXX\xFF\xFF\xFF\xFF\0\0"s + Frame(3, "TPE1", "\0a"s))},
        {"empty listed frame", Id3v2(3, good + Frame(3, "TPE1", ""))},
        {"header cut short", Id3v2(3, good + "TPE1\0\0"s)},
        {"tag size beyond the file", "ID3\x03\0\0\x7F\x7F\x7F\x7F"s + good},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const TagInfo info = ReadV2(c.tag, nullptr, &ok);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(info.title, "Good") << c.what;
    }
    bool ok = true;
    // Four bytes are too short for a tag header, so this is the one input here that reports not
    // found.
    ReadV2("ID3\x03"s, nullptr, &ok);
    EXPECT_FALSE(ok);
}

// Title and artist as mutagen reads the tag in `path`: per frame the hex of its text's bytes
// (Latin-1 for encoding 0, which holds code-page bytes; GB18030 otherwise), "-" when absent.
std::vector<std::string> MutagenTitleAndArtist(const std::string& path) {
    // The script reads the tag with mutagen and prints one line per frame: "-" when the frame is
    // absent, otherwise the hex of its text, encoded as Latin-1 for encoding 0 and GB18030 for the
    // rest. The path is placed between single quotes on the shell command line.
    const std::string command =
        "/usr/bin/python3 -c '"
        "import sys\n"
        "from mutagen.id3 import ID3\n"
        "t = ID3(sys.argv[1])\n"
        "for k in (\"TIT2\", \"TPE1\"):\n"
        "    f = t.get(k)\n"
        "    print(\"-\" if f is None else str(f.text[0]).encode(\"latin-1\" if f.encoding == 0 else "
        "\"gb18030\").hex())\n"
        "' '" +
        path + "'";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed popen returns no lines, which the caller's check for two lines reports.
    if (!pipe) return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back(text);
    }
    ::pclose(pipe);
    return lines;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first, so byte 0x41 gives "41". An empty string gives "-", matching the
        // script's mark for an absent frame.
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

// Tags as writers over the years have stored them: a header flag without its extended header,
// unsynchronisation of the whole tag (3) or of one frame (4), the bytes the frame flags put before
// the data, compression and encryption. Each is read as mutagen reads it.
TEST(Id3v2, FrameAndTagFlagsAsWritersSetThem) {
    const std::string artist = Frame(3, "TPE1", "\0Artist"s);
    const std::string artist4 = Frame(4, "TPE1", "\0Artist"s);
    // Text encoding 0 with FF E0 in the middle, bytes that unsynchronisation has to change.
    const std::string ff_title =
        "\0A\xFF\xE0"
        "B"s;  // an MPEG-sync-like pair inside code-page text
    const std::string v3_body = Frame(3, "TIT2", ff_title) + artist;
    const std::string long_title = "\0"s + std::string(300, 'L');
    struct Case {
        const char* what;
        std::string tag;
        std::string title;
        std::string artist;
    };
    // The last two cases give the encrypted flag (0x04 in version 4, 0x40 in version 3) with junk
    // bytes. The title stays empty while the artist frame after it is still read.
    const Case cases[] = {
        {"version 3, extended-header flag without the header", Id3v2(3, Frame(3, "TIT2", "\0Song"s) + artist, 20, 0x40),
         "Song", "Artist"},
        {"version 4, extended-header flag without the header",
         Id3v2(4, Frame(4, "TIT2", "\0Song"s) + artist4, 20, 0x40), "Song", "Artist"},
        {"version 3, unsynchronised tag with FF E0 in the title", Id3v2(3, Unsynchronise(v3_body), 0, 0x80),
         "A\xFF\xE0"
         "B",
         "Artist"},
        {"version 4, unsynchronised frame with a data-length indicator",
         Id3v2(4, FlaggedFrame(4, "TIT2", 0x03, test::Synchsafe(5) + Unsynchronise(ff_title)) + artist4),
         "A\xFF\xE0"
         "B",
         "Artist"},
        {"version 4, compressed title",
         Id3v2(4, FlaggedFrame(4, "TIT2", 0x09, test::Synchsafe(301) + Deflate(long_title)) + artist4),
         std::string(300, 'L'), "Artist"},
        {"version 3, compressed title",
         Id3v2(3, FlaggedFrame(3, "TIT2", 0x80, test::Be32(301) + Deflate(long_title)) + artist), std::string(300, 'L'),
         "Artist"},
        {"version 4, encrypted title skipped",
         Id3v2(4, FlaggedFrame(4, "TIT2", 0x04, "\x80\x01\xFE\x00junk"s) + artist4), "", "Artist"},
        {"version 3, encrypted title skipped",
         Id3v2(3, FlaggedFrame(3, "TIT2", 0x40, "\x80\x01\xFE\x00junk"s) + artist), "", "Artist"},
    };
    // Every case is written to the same file name, and mutagen's reading of it must match ours
    // byte for byte, through Hex.
    test::ScratchFolder folder;
    for (const Case& c : cases) {
        const TagInfo info = ReadV2(c.tag);
        EXPECT_EQ(info.title, c.title) << c.what;
        EXPECT_EQ(info.artist, c.artist) << c.what;
        const std::vector<std::string> theirs = MutagenTitleAndArtist(folder.Write("case.mp3", c.tag));
        ASSERT_EQ(theirs.size(), 2u) << c.what << ": mutagen gave no reading";
        EXPECT_EQ(theirs[0], Hex(info.title)) << c.what;
        EXPECT_EQ(theirs[1], Hex(info.artist)) << c.what;
    }
}

// Damage next to the flags: what was read before stays, nothing garbled is taken as text, and the
// walk goes on or ends without running away.
TEST(Id3v2, DamagedFlaggedFramesKeepWhatCameBefore) {
    const std::string title = Frame(4, "TIT2", "\0Good"s);
    std::string damaged_zlib = Deflate("\0Bad title"s);
    // XOR with 0x5A on the middle byte damages the stream while keeping its length.
    damaged_zlib[damaged_zlib.size() / 2] ^= 0x5A;
    // 5 << 20 is 5,242,880 'x' bytes plus the encoding byte, so the inflated text is far larger
    // than the stored frame.
    const std::string bomb = Deflate("\0"s + std::string(5u << 20, 'x'));  // inflates past the text cap
    struct Case {
        const char* what;
        std::string tag;
        std::string artist;  // what the artist frame after the damage gives
    };
    // Each case puts a good title first and damage after it. The first is a false extended-header
    // flag followed by a TPE1 that runs past the file. Then come a damaged zlib stream, one cut to
    // 6 bytes, an oversized one, an indicator of 0x0FFFFFFF on TPE1 itself, and an indicator cut
    // to 3 bytes. In the last case the trailing zero after FF is cut off, leaving a 2-byte TPE1
    // body of 00 FF.
    const Case cases[] = {
        {"false extended-header flag, then a frame that runs past the file",
         Id3v2(4, title + "TPE1\x7F\x7F\x7F\x7F\0\0\0x"s, 0, 0x40), ""},
        {"damaged zlib stream",
         Id3v2(4,
               title + FlaggedFrame(4, "TIT2", 0x09, test::Synchsafe(10) + damaged_zlib) + Frame(4, "TPE1", "\0Next"s)),
         "Next"},
        {"zlib stream cut short",
         Id3v2(4, title + FlaggedFrame(4, "TIT2", 0x08, Deflate("\0Bad title"s).substr(0, 6)) +
                      Frame(4, "TPE1", "\0Next"s)),
         "Next"},
        {"inflates beyond the cap",
         Id3v2(4, title + FlaggedFrame(4, "TIT2", 0x09, test::Synchsafe(1) + bomb) + Frame(4, "TPE1", "\0Next"s)),
         "Next"},
        {"data-length indicator larger than the frame",
         Id3v2(4, title + FlaggedFrame(4, "TPE1", 0x01, test::Synchsafe(0x0FFFFFFF) + "\0Next"s)), "Next"},
        {"data-length indicator with no data after it",
         Id3v2(4, title + FlaggedFrame(4, "TIT2", 0x01, "\0\0\0"s) + Frame(4, "TPE1", "\0Next"s)), "Next"},
        {"unsynchronised tag that ends in FF",
         Id3v2(3, Frame(3, "TIT2", "\0Good"s) + Unsynchronise("TPE1\0\0\0\x02\0\0\0\xFF"s).substr(0, 12), 0, 0x80),
         "\xFF"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const TagInfo info = ReadV2(c.tag, nullptr, &ok);
        // Damage after the header never turns a found tag into a missing one.
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(info.title, "Good") << c.what;
        EXPECT_EQ(info.artist, c.artist) << c.what;
    }
}

TEST(Id3v2, PathFormNeedsAnMp3Name) {
    test::ScratchFolder folder;
    const std::string tag = Id3v2(3, Frame(3, "TIT2", "\0T"s));
    TagInfo info;
    // The path form checks the extension in any case, so ".Mp3" is read and ".mp2" is refused. A
    // missing file also returns false and leaves the record untouched.
    EXPECT_TRUE(ReadId3v2(folder.Write("a.Mp3", tag), info));
    EXPECT_EQ(info.title, "T");
    TagInfo other;
    EXPECT_FALSE(ReadId3v2(folder.Write("a.mp2", tag), other));
    EXPECT_FALSE(ReadId3v2(folder.PathOf("missing.mp3"), other));
    EXPECT_EQ(other, TagInfo());
}

}  // namespace
}  // namespace orvo::tags
