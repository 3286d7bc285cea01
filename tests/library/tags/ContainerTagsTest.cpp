// WMA (ASF header objects) and MP4 (atoms) built from bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TagFileBytes.h"
#include "TagTestUtil.h"
#include "library/tags/Mp4Tags.h"
#include "library/tags/ReadTags.h"
#include "library/tags/WmaTags.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using test::Atom;
using test::Be32;
using test::Data;
using test::Le16;
using test::Le32;
using test::Mp4File;
using test::Utf16Le;
using namespace std::string_literals;

// ---- WMA --------------------------------------------------------------------------------------

const std::string kHeaderGuid = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
// The GUIDs are built with the s suffix so the embedded zero bytes stay in the string; a plain
// const char* would stop at the first \x00.
const std::string kContentGuid = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
const std::string kExtendedGuid = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"s;
// A GUID that the reader does not know, for objects it has to step over.
const std::string kOtherGuid(16, '\x11');
// The literal holds 16 GUID bytes plus its terminator, which proves that no escape ran into the
// next character.
static_assert(sizeof("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C") == 17);

// Writes the low 32 bits first and then the high 32 bits, giving a little-endian 64-bit field. For
// example, 1ull << 40 becomes 00 00 00 00 00 01 00 00.
std::string Le64(uint64_t v) {
    return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32));
}

// The size field counts the whole object: 16 GUID bytes, 8 size bytes and the content. An empty
// content therefore gives a size of 24.
std::string AsfObject(const std::string& guid, std::string_view content) {
    return guid + Le64(24 + content.size()) + std::string(content);
}

// The header has 30 bytes before its children: the GUID (16), the size (8), the child count (4)
// and the two bytes \x01\x02. Its size covers those 30 bytes and the children, but not the bytes
// in after.
std::string AsfFile(const std::vector<std::string>& children, std::string_view after = "") {
    std::string all;
    for (const std::string& c : children) all += c;
    return kHeaderGuid + Le64(30 + all.size()) + Le32(static_cast<uint32_t>(children.size())) + "\x01\x02" + all +
           std::string(after);
}

// Appends a two-byte UTF-16 terminator, so every length written from this result includes it. For
// example, "(c)" takes 6 + 2 = 8 bytes.
std::string Utf16z(std::string_view utf8) {
    return Utf16Le(utf8) + "\0\0"s;
}

std::string ContentDescription(std::string_view title, std::string_view author, std::string_view description) {
    const std::string strings[5] = {Utf16z(title), Utf16z(author), Utf16z("(c)"), Utf16z(description), ""};
    std::string content;
    for (const std::string& s : strings) content += Le16(static_cast<uint16_t>(s.size()));
    for (const std::string& s : strings) content += s;
    return AsfObject(kContentGuid, content);
}

// The tests use type 0 for text (Text), 3 for a 32-bit value (Dword) and 1 for the picture value.
struct Descriptor {
    std::string name;
    uint16_t type;
    std::string value;
};

// The layout is a descriptor count, then for each descriptor: name length, name, type, value
// length and value.
std::string ExtendedDescription(const std::vector<Descriptor>& descriptors) {
    std::string content = Le16(static_cast<uint16_t>(descriptors.size()));
    for (const Descriptor& d : descriptors) {
        const std::string name = Utf16z(d.name);
        content += Le16(static_cast<uint16_t>(name.size())) + name + Le16(d.type) +
                   Le16(static_cast<uint16_t>(d.value.size())) + d.value;
    }
    return AsfObject(kExtendedGuid, content);
}

Descriptor Text(std::string name, std::string_view utf8) {
    return {std::move(name), 0, Utf16z(utf8)};
}
Descriptor Dword(std::string name, uint32_t v) {
    return {std::move(name), 3, Le32(v)};
}

TEST(WmaTags, ContentAndExtendedDescriptions) {
    const std::string file = AsfFile({
        AsfObject(kOtherGuid, "file properties"),
        ContentDescription("仿東乗", "歌手", "评论"),
        ExtendedDescription({Text("WM/AlbumTitle", "专辑"), Text("WM/Year", "2015"), Text("WM/Genre", "Jazz"),
                             Text("wm/lyrics", "ignored: names are case-sensitive"), Dword("WM/Track", 4),
                             Text("WM/Lyrics", "la la"), Dword("WM/TrackNumber", 5), Text("WM/EncodedBy", "enc")}),
    });
    MemorySource source(file);
    TagInfo info;
    WmaTagRecord record;
    ASSERT_TRUE(ReadWmaTags(source, &info, &record));
    // Text from the content description and WM/AlbumTitle is compared through Ansi. The ASCII-only
    // year and genre are compared as they are.
    EXPECT_EQ(info.title, Ansi("仿東乗"));
    EXPECT_EQ(info.artist, Ansi("歌手"));
    EXPECT_EQ(info.comment, Ansi("评论"));
    EXPECT_EQ(info.album, Ansi("专辑"));
    EXPECT_EQ(info.year, "2015");
    EXPECT_EQ(info.genre, "Jazz");
    // Only "WM/Lyrics" is read. The lower-case "wm/lyrics" before it leaves no trace.
    EXPECT_EQ(info.lyrics, "la la");
    // info.track takes only WM/TrackNumber. WM/Track keeps its stored 4 in the record, not shifted
    // by one.
    EXPECT_EQ(info.track, "5");
    EXPECT_EQ(record.copyright, "(c)");
    EXPECT_EQ(record.track, "4");
    EXPECT_EQ(record.encoded_by, "enc");
}

TEST(WmaTags, TrackNumbersAndPictures) {
    struct Case {
        Descriptor descriptor;
        const char* track;
    };
    // A text track number gives the same result as a 32-bit one. WM/Track alone leaves info.track
    // empty.
    const Case cases[] = {
        {Dword("WM/TrackNumber", 5), "5"},
        {Text("WM/TrackNumber", "5"), "5"},
        {Dword("WM/Track", 4), ""},  // 0-based, kept in the record only
    };
    for (const Case& c : cases) {
        const std::string file = AsfFile({ExtendedDescription({c.descriptor})});
        MemorySource source(file);
        TagInfo info;
        ASSERT_TRUE(ReadWmaTags(source, &info));
        EXPECT_EQ(info.track, c.track) << c.descriptor.name;
    }

    const std::string jpeg = "\xFF\xD8\xFF\xE0 jpeg";
    // The picture value is a leading byte of 3, the 32-bit image length, a MIME string, a
    // description string and then the image bytes.
    const std::string value =
        "\x03"s + Le32(static_cast<uint32_t>(jpeg.size())) + Utf16z("image/jpeg") + Utf16z("cover") + jpeg;
    const std::string file = AsfFile({ExtendedDescription({{"WM/Picture", 1, value}})});
    MemorySource source(file);
    TagInfo info;
    TagBytes picture;
    ASSERT_TRUE(ReadWmaTags(source, &info, nullptr, &picture));
    EXPECT_EQ(std::string(picture.begin(), picture.end()), jpeg);
    // Here the length field is 0, there is only one string and the MIME type is in capitals. The
    // trailing bytes still come back as the picture.
    EXPECT_EQ(ReadWmaPicture("\x03\0\0\0\0"s + Utf16z("IMAGE/PNG") + "\x89PNG-"s), "\x89PNG-");
}

TEST(WmaTags, DamageAndOtherFiles) {
    // A 32-bit value stored with a length of 2 must not throw the walk out of step.
    const std::string short_dword =
        AsfFile({ExtendedDescription({{"WM/TrackNumber", 3, "\x07\x00"s}, Text("WM/Year", "1999")})});
    MemorySource a(short_dword);
    TagInfo info;
    ASSERT_TRUE(ReadWmaTags(a, &info));
    EXPECT_EQ(info.track, "7");
    EXPECT_EQ(info.year, "1999");

    struct Case {
        const char* what;
        std::string file;
        bool found;
        const char* title;
    };
    const std::string cd = ContentDescription("t", "a", "");
    // The two objects are passed as one child, so the header counts 1. The expected empty title
    // shows that the description after the 24-byte object is not read.
    std::string tiny_object = AsfObject(kOtherGuid, "") + cd;  // size 24: would not move forward
    // In each damaged case that expects "t", the description comes before the damage. The found
    // flag says whether the file was taken as ASF at all.
    const Case cases[] = {
        {"not ASF", "RIFF" + std::string(60, '\0'), false, ""},
        {"empty", "", false, ""},
        {"object of 24 bytes", AsfFile({tiny_object}), true, ""},
        {"object size past the end", AsfFile({cd, kOtherGuid + Le64(1ull << 40)}), true, "t"},
        {"header size past the end", kHeaderGuid + Le64(~0ull) + Le32(1) + "\x01\x02" + cd, true, "t"},
        {"cut inside the description", AsfFile({cd}).substr(0, 30 + 24 + 10 + 2), true, ""},
        {"descriptor count beyond the object", AsfFile({AsfObject(kExtendedGuid, Le16(60000)), cd}), true, "t"},
    };
    for (const Case& c : cases) {
        MemorySource source(c.file);
        TagInfo i;
        EXPECT_EQ(ReadWmaTags(source, &i), c.found) << c.what;
        EXPECT_EQ(i.title, c.title) << c.what;
    }
}

// ---- MP4 --------------------------------------------------------------------------------------

std::string Freeform(std::string_view name, uint32_t flags, std::string_view payload) {
    // The mean and name atoms each start with four zero bytes, followed by their text. The data
    // atom after them carries the flags and the value.
    return Atom("----", Atom("mean", "\0\0\0\0com.apple.iTunes"s) + Atom("name", "\0\0\0\0"s + std::string(name)) +
                            Data(flags, payload));
}

// Every caller expects success, including each damaged and empty file in PathAndDamage. The
// function returns whatever tags were read.
TagInfo ReadMp4(const std::string& file, TagBytes* picture = nullptr, std::vector<TagItem>* items = nullptr) {
    MemorySource source(file);
    TagInfo info;
    EXPECT_TRUE(ReadMp4Tags(source, &info, nullptr, items, picture));
    return info;
}

TEST(Mp4Tags, ItemsOfTheItemList) {
    const std::string items = Atom("\xA9nam", Data(1, "仿東乗")) +
                              Atom(
                                  "\xA9"
                                  "ART",
                                  Data(1, "歌手")) +
                              Atom(
                                  "\xA9"
                                  "alb",
                                  Data(1, "Al")) +
                              Atom(
                                  "\xA9"
                                  "day",
                                  Data(1, "2018")) +
                              Atom("\xA9gen", Data(1, "Pop")) +
                              Atom(
                                  "\xA9"
                                  "cmt",
                                  Data(1, "c")) +
                              Atom("trkn", Data(0, "\0\0\0\x03\0\x0C\0\0"s)) + Atom("gnre", Data(0, "\0\x02"s)) +
                              Freeform("lyrics", 1, "words") + Freeform("MOOD", 0, "\0\0\0\x2A"s) +
                              Freeform("EMPTY", 1, "  ");
    std::vector<TagItem> list;
    const TagInfo info = ReadMp4(Mp4File(items), nullptr, &list);
    EXPECT_EQ(info.title, Ansi("仿東乗"));
    EXPECT_EQ(info.artist, Ansi("歌手"));
    EXPECT_EQ(info.album, "Al");
    EXPECT_EQ(info.year, "2018");
    EXPECT_EQ(info.genre, "Pop");
    EXPECT_EQ(info.comment, "c");
    EXPECT_EQ(info.track, "3");
    EXPECT_EQ(info.lyrics, "words");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (TagItem{"lyrics", "words"}));
    EXPECT_EQ(list[1], (TagItem{"MOOD", "42"}));
}

TEST(Mp4Tags, CoverIsTheFirstDataPayload) {
    const std::string png = "\x89PNG\r\n\x1A\n-image-";
    // The covr atom holds two data payloads, and only the first is expected.
    const std::string covers = Atom("covr", Data(14, png) + Data(13, "\xFF\xD8\xFF second"));
    // The picture is pre-filled so the test shows that a found cover replaces it, while a file
    // with no covr leaves it as it was.
    TagBytes picture = {9};
    ReadMp4(Mp4File(covers), &picture);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), png);
    TagBytes untouched = {9};
    ReadMp4(Mp4File(Atom("\xA9nam", Data(1, "t"))), &untouched);
    EXPECT_EQ(untouched, TagBytes{9});
}

TEST(Mp4Tags, PathAndDamage) {
    const std::string title = Atom("\xA9nam", Data(1, "t"));
    struct Case {
        const char* what;
        std::string file;
        const char* title;
    };
    const std::string misplaced_meta = Atom("ftyp", "M4A "s) + Atom("meta", "\0\0\0\0"s + Atom("ilst", title));
    // Each case checks only the title. The damaged cases place the title before the damage, so a
    // walk that stops or skips still keeps it.
    const Case cases[] = {
        {"read", Mp4File(title), "t"},
        {"first atom not ftyp", Mp4File(title, "moov"), ""},
        {"meta outside moov and udta", misplaced_meta, ""},
        {"item size below 8 ends the walk",
         Mp4File(title + Be32(5) + "junk" +
                 Atom("\xA9"
                      "ART",
                      Data(1, "a"))),
         "t"},
        {"item of size 0",
         Mp4File(title + Be32(0) +
                 "\xA9"
                 "ART"s),
         "t"},
        {"item size past the end",
         Mp4File(title + Be32(0x7FFFFFFF) +
                 "\xA9"
                 "ART"s),
         "t"},
        {"file cut inside ilst",
         Mp4File(title + Atom("\xA9"
                              "ART",
                              Data(1, "artist")))
             .substr(0, 250),
         "t"},
        {"item without a data header", Mp4File(Atom("\xA9nam", "abc")), ""},
        {"freeform with a child of size 3", Mp4File(Atom("----", Be32(3) + "name") + title), "t"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadMp4(c.file).title, c.title) << c.what;
    // The path form of the reader, given a file that does not exist and no info, reports failure.
    EXPECT_EQ(ReadMp4Tags(std::string_view("/nonexistent/a.m4a"), nullptr), false);
}

TEST(ContainerTags, ReadTagsDispatch) {
    test::ScratchFolder folder;
    const std::string wma = AsfFile({ContentDescription("wma", "", "")});
    const std::string mp4 = Mp4File(Atom("\xA9nam", Data(1, "mp4")));
    TagInfo info;
    // The upper-case extension still picks the WMA reader.
    EXPECT_TRUE(ReadTags(folder.Write("a.WMA", wma), info));
    EXPECT_EQ(info.title, "wma");
    for (const char* name : {"a.mp4", "a.m4a"}) {
        EXPECT_TRUE(ReadTags(folder.Write(name, mp4), info));
        EXPECT_EQ(info.title, "mp4") << name;
    }
    // The reader is chosen by the .wma extension and finds no ASF header. The info left from the
    // MP4 read comes back reset to defaults, while the call still returns true.
    EXPECT_TRUE(ReadTags(folder.Write("lies.wma", mp4), info));
    EXPECT_EQ(info, TagInfo());
}

}  // namespace
}  // namespace orvo::tags
