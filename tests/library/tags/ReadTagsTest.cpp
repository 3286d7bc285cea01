/*
 * Exercises the top-level entry points on real files: PathPart splitting, ReadTags choosing a
 * reader by extension and clearing its output, the MP3 merge order, the picture out-arguments,
 * MergeTagInfo and two threads reading one file. Each test builds tag bytes with the helpers
 * below, writes them through ScratchFolder and reads them back by the code-page path that Write
 * returns.
 */
#include "library/tags/ReadTags.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TagTestUtil.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using namespace std::string_literals;

// A 128-byte ID3v1 trailer: "TAG", then title, artist and album each cut or zero-padded to 30
// bytes, then 34 zero bytes and a final 0xFF.
std::string Id3v1(std::string_view title, std::string_view artist, std::string_view album) {
    auto field = [](std::string_view s, size_t n) {
        std::string f(s);
        f.resize(n, '\0');
        return f;
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field("", 34) + "\xFF";
}

std::string ApeItem(std::string_view key, std::string_view value) {
    return test::Le32(static_cast<uint32_t>(value.size())) + test::Le32(0) + std::string(key) + '\0' +
           std::string(value);
}

// A footer-only APEv2 tag: the size field counts the items plus the 32-byte footer, and `count` is
// written as given, so it need not match `items`.
std::string ApeTag(std::string_view items, uint32_t count, uint32_t version = 2000) {
    return std::string(items) + "APETAGEX" + test::Le32(version) +
           test::Le32(static_cast<uint32_t>(items.size() + 32)) + test::Le32(count) + std::string(12, '\0');
}

// A one-frame ID3v2.3 tag. The frame size adds one for the encoding byte, and the three zero bytes
// are two flag bytes and encoding 0.
std::string Id3v2Title(std::string_view title) {
    const std::string frame =
        "TIT2"s + test::Be32(static_cast<uint32_t>(title.size() + 1)) + "\0\0\0"s + std::string(title);
    return "ID3\x03\0\0"s + test::Synchsafe(static_cast<uint32_t>(frame.size())) + frame;
}

TEST(PathPart, Parts) {
    struct Case {
        std::string path;
        int part;
        std::string expected;
    };
    // The part numbers, as these cases expect them: 1 is the name without extension and 2 the
    // whole name. 3 is the text after the last dot, even inside a folder. 4 is the folder, or the
    // bare name when there is none, and 5 the last folder's name. 6 is the extension before any
    // '?', and 0 or 7 give empty text.
    const Case cases[] = {
        {"C:\\music\\a.b.mp3", 1, "a.b"},
        {"C:\\music\\a.b.mp3", 2, "a.b.mp3"},
        {"C:\\music\\a.b.mp3", 3, "mp3"},
        {"C:\\music\\a.b.mp3", 4, "C:\\music"},
        {"C:\\music\\a.b.mp3", 5, "music"},
        {"/home/u/a.flac", 4, "/home/u"},
        {"/home/u/a.flac", 2, "a.flac"},
        {"song", 1, "song"},
        {"song", 3, ""},
        {"song", 4, "song"},
        {"x.mp3?id=1", 6, "mp3"},
        {"x?id=1", 6, ""},
        {"abc", 6, ""},
        {"a.ogg", 6, "ogg"},
        {"C:\\my.dir\\file", 3, "dir\\file"},
        {"a.mp3", 7, ""},
        {"a.mp3", 0, ""},
        // 乗 is 81 5C: its trail byte is a backslash that must not split the name.
        {Ansi("D:\\歌\\乗.mp3"), 2, Ansi("乗.mp3")},
        {Ansi("D:\\乗\\a.mp3"), 5, Ansi("乗")},
    };
    for (const Case& c : cases) EXPECT_EQ(PathPart(c.path, c.part), c.expected) << c.path << " " << c.part;
}

TEST(ReadTags, ResultDependsOnlyOnTheExtension) {
    test::ScratchFolder folder;
    // Every case gets the same bytes, so the result comes only from the name. The cases show that
    // the match ignores case and looks only at the last dot.
    const std::string tagged = Id3v2Title("T") + "audio" + Id3v1("v1", "", "");
    struct Case {
        std::string name;
        bool known;
    };
    const Case cases[] = {
        {"song.Mp3", true}, {"SONG.MP3", true}, {"a.wma", true},         {"a.ape", true},  {"a.aac", true},
        {"a.wav", true},    {"a.ofr", true},    {"a.ofs", true},         {"a.mpc", true},  {"a.wv", true},
        {"a.tta", true},    {"a.ogg", true},    {"a.oga", true},         {"a.mp4", true},  {"a.M4A", true},
        {"a.flac", true},   {"a.fla", true},    {"song.mp3.bak", false}, {"noext", false}, {"a.mid", false},
    };
    for (const Case& c : cases) {
        TagInfo info;
        // The stale title shows that an unknown extension still resets the output to a default
        // TagInfo.
        info.title = "stale";
        EXPECT_EQ(ReadTags(folder.Write(c.name, tagged), info), c.known) << c.name;
        if (!c.known) {
            EXPECT_EQ(info, TagInfo()) << c.name;
        }
    }
    TagInfo info;
    info.album = "stale";
    // A missing file with a known extension still returns true, with the output cleared.
    EXPECT_TRUE(ReadTags(folder.PathOf("missing.flac"), info));
    EXPECT_EQ(info, TagInfo());
    EXPECT_TRUE(ReadTags(folder.PathOf("missing.mp3"), info));
    EXPECT_EQ(info, TagInfo());
}

TEST(ReadTags, Mp3TagsMergeApeThenId3v2ThenId3v1) {
    test::ScratchFolder folder;
    const std::string v1 = Id3v1("v1 title", "v1 artist", "v1 album");

    // An APEv2 tag with only a title before the ID3v1 trailer.
    const std::string ape_file = "audio" + ApeTag(ApeItem("Title", "ape title"), 1) + v1;
    TagInfo info;
    ASSERT_TRUE(ReadTags(folder.Write("東乗.mp3", ape_file), info));
    EXPECT_EQ(info.title, "ape title");
    EXPECT_EQ(info.artist, "v1 artist");
    EXPECT_EQ(info.album, "v1 album");
    EXPECT_EQ(info.lyrics, "");

    // An empty ID3v2 title gives way to the ID3v1 one.
    EXPECT_TRUE(ReadTags(folder.Write("b.mp3", Id3v2Title("") + "audio" + v1), info));
    EXPECT_EQ(info.title, "v1 title");

    // The order names the kinds; unknown names are skipped.
    const std::string all = Id3v2Title("v2 title") + "audio" + ApeTag(ApeItem("Title", "ape title"), 1) + v1;
    const std::string path = folder.Write("c.mp3", all);
    // With no order given, the APE title beats both ID3 titles. The order string ignores case, and
    // an empty one reads no kind at all.
    EXPECT_EQ(ReadMp3Tags(path).title, "ape title");
    EXPECT_EQ(ReadMp3Tags(path, "ID3V2->APE").title, "v2 title");
    EXPECT_EQ(ReadMp3Tags(path, "id3v1->bogus->").title, "v1 title");
    EXPECT_EQ(ReadMp3Tags(path, "").title, "");
}

TEST(ReadTags, PictureOutArgumentIsWrittenOnlyWhenAskedAndFound) {
    test::ScratchFolder folder;
    const std::string png = "\x89PNG\r\n\x1A\n";
    const std::string apic = "\0image/png\0\x03\0"s + png;
    const std::string frame = "APIC"s + test::Be32(static_cast<uint32_t>(apic.size())) + "\0\0"s + apic;
    const std::string with = "ID3\x03\0\0"s + test::Synchsafe(static_cast<uint32_t>(frame.size())) + frame;
    const std::string with_path = folder.Write("with.mp3", with);
    const std::string without_path = folder.Write("without.mp3", Id3v2Title("x"));

    TagInfo info;
    // The 1 is a marker: it survives when the picture is not asked for or the file has none, so
    // only a real find overwrites it.
    TagBytes picture = {1};
    ReadTags(with_path, info, picture, false);
    EXPECT_EQ(picture, TagBytes{1});
    ReadTags(without_path, info, picture, true);
    EXPECT_EQ(picture, TagBytes{1});
    ReadTags(with_path, info, picture, true);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), png);

    CompanionTagInfo companion;
    // Stale lyrics, and later the stale title "x", show that the companion overload clears every
    // field, even on an unknown extension where it returns false.
    companion.lyrics = "stale";
    EXPECT_TRUE(ReadTags(with_path, companion, true));
    ASSERT_NE(companion.picture, nullptr);
    EXPECT_EQ(std::string(companion.picture->begin(), companion.picture->end()), png);
    EXPECT_EQ(companion.lyrics, "");
    EXPECT_TRUE(ReadTags(with_path, companion, false));
    EXPECT_EQ(companion.picture, nullptr);
    EXPECT_TRUE(ReadTags(without_path, companion, true));
    EXPECT_EQ(companion.title, "x");
    EXPECT_EQ(companion.picture, nullptr);
    EXPECT_FALSE(ReadTags(folder.PathOf("a.txt"), companion, true));
    EXPECT_EQ(companion.title, "");
}

TEST(ReadTags, MergeTakesTheFirstNonEmptyValueOfEachSlot) {
    TagInfo a;
    a.title = "a";
    TagInfo b;
    b.title = "b";
    b.genre = "g";
    b.lyrics = "l";
    const TagInfo merged = MergeTagInfo({a, b});
    EXPECT_EQ(merged.title, "a");
    EXPECT_EQ(merged.genre, "g");
    EXPECT_EQ(merged.lyrics, "l");
    EXPECT_EQ(MergeTagInfo({}), TagInfo());
}

TEST(ReadTags, TwoThreadsAtOnce) {
    test::ScratchFolder folder;
    // The title comes from the ID3v2 tag and the artist from the ID3v1 trailer, so each read goes
    // through the merge.
    const std::string path = folder.Write("t.mp3", Id3v2Title("T") + Id3v1("", "A", ""));
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            TagInfo info;
            ReadTags(path, info);
            EXPECT_EQ(info.title, "T");
            EXPECT_EQ(info.artist, "A");
        }
    };
    std::thread other(work);
    work();
    other.join();
}

}  // namespace
}  // namespace orvo::tags
