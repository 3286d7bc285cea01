#include "library/tags/Id3Tags.h"

#include <gtest/gtest.h>

#include <string>

#include "TagTestUtil.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using namespace std::string_literals;

std::string Field(std::string_view text, size_t width) {
    std::string f(text.substr(0, width));
    f.resize(width, '\0');
    return f;
}

// A 128-byte trailer; `comment` is all 30 comment bytes.
std::string Id3v1(std::string_view title, std::string_view comment, uint8_t genre, std::string_view artist = "",
                  std::string_view album = "", std::string_view year = "") {
    std::string t = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) +
                    Field(comment, 30) + std::string(1, static_cast<char>(genre));
    EXPECT_EQ(t.size(), 128u);
    return t;
}

std::string Frame(int major, std::string_view id, std::string_view body) {
    return std::string(id) +
           (major >= 4 ? test::Synchsafe(static_cast<uint32_t>(body.size()))
                       : test::Be32(static_cast<uint32_t>(body.size()))) +
           "\0\0"s + std::string(body);
}

std::string Id3v2(int major, std::string_view frames, size_t padding = 0, uint8_t flags = 0) {
    return "ID3"s + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           test::Synchsafe(static_cast<uint32_t>(frames.size() + padding)) + std::string(frames) +
           std::string(padding, '\0');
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
    const std::string v11 = Id3v1("t", "nice"s + std::string(24, '\0') + "\0\x05"s, 147);
    TagInfo info = ReadV1("audio" + v11);
    EXPECT_EQ(info.comment, "nice");
    EXPECT_EQ(info.track, "5");
    EXPECT_EQ(info.genre, "Synth Pop");

    std::string v10 = v11;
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
    ReadV1(std::string(300, 'x'), &ok);
    EXPECT_FALSE(ok);
    ReadV1("", &ok);
    EXPECT_FALSE(ok);
}

TEST(Id3v2, VersionsThreeAndFourAreReadTwoIsNot) {
    for (int major : {2, 3, 4}) {
        bool ok = false;
        const TagInfo info = ReadV2(Id3v2(major, Frame(major, "TIT2", "\0Song"s)), nullptr, &ok);
        EXPECT_EQ(ok, major >= 3) << major;
        EXPECT_EQ(info.title, major >= 3 ? "Song" : "") << major;
    }
}

TEST(Id3v2, FramesGoToTheirSlots) {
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
    const std::string v3_ext = test::Be32(6) + std::string(6, '\0');
    EXPECT_EQ(ReadV2(Id3v2(3, v3_ext + Frame(3, "TIT2", "\0A"s), 0, 0x40)).title, "A");
    const std::string v4_ext = test::Synchsafe(6) + "\x01\0"s;
    EXPECT_EQ(ReadV2(Id3v2(4, v4_ext + Frame(4, "TIT2", "\0B"s), 0, 0x40)).title, "B");
}

TEST(Id3v2, TagSizeBoundsTheWalk) {
    // Size bytes 00 00 02 01: the frames end at offset 10 + 257 = 267.
    const std::string first = Frame(3, "TIT2", "\0"s + std::string(246, 'a'));  // ends at 267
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

TEST(Id3v2, DamagedTagsKeepWhatCameBefore) {
    const std::string good = Frame(3, "TIT2", "\0Good"s);
    struct Case {
        const char* what;
        std::string tag;
    };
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
    ReadV2("ID3\x03"s, nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(Id3v2, PathFormNeedsAnMp3Name) {
    test::ScratchFolder folder;
    const std::string tag = Id3v2(3, Frame(3, "TIT2", "\0T"s));
    TagInfo info;
    EXPECT_TRUE(ReadId3v2(folder.Write("a.Mp3", tag), info));
    EXPECT_EQ(info.title, "T");
    TagInfo other;
    EXPECT_FALSE(ReadId3v2(folder.Write("a.mp2", tag), other));
    EXPECT_FALSE(ReadId3v2(folder.PathOf("missing.mp3"), other));
    EXPECT_EQ(other, TagInfo());
}

}  // namespace
}  // namespace orvo::tags
