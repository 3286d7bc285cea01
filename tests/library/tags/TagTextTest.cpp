#include "library/tags/TagText.h"

#include <gtest/gtest.h>

#include <string>

#include "TagTestUtil.h"
#include "library/tags/Genres.h"

namespace orvo::tags {
namespace {

using test::Ansi;
using namespace std::string_literals;

TEST(TagText, DecodeTagTextByEncoding) {
    struct Case {
        std::string bytes;
        int encoding;
        std::string expected;
    };
    const Case cases[] = {
        {"ab\0cd"s, 0, "ab"},
        {"\xD2\xF4\xC0\xD6", 0, Ansi("音乐")},
        {"\xD2\xF4\0x"s, 7, "\xD2\xF4"},  // unknown encodings read like 0
        {"\xFF\xFE"
         "A\0B\0"s,
         1, "AB"},
        {"\xFE\xFF\0A\0B"s, 1, "AB"},
        {"A\0B\0"s, 1, ""},  // no byte-order mark
        {"\xFF\xFE"
         "A\0B"s,
         1, "A"},  // a trailing odd byte is ignored
        {"\xFF\xFE"
         "A\0\0\0B\0"s,
         1, "AB"},  // zero units add nothing
        {"\xFF\xFE"
         "A\0\xFF\xFE"
         "B\0"s,
         1, "AB"},                                             // a repeated mark is dropped
        {"\xFF\xFE\xFF\x4E\xFF\x5E"s, 1, Ansi("仿廿")},        // low byte FF: real characters
        {"\xFF\xFE\x3C\xD8\xB5\xDF"s, 1, Ansi("\U0001F3B5")},  // a surrogate pair stays one character
        {"\0A\0B"s, 2, "AB"},                                  // UTF-16BE without a mark
        {"\xEF\xBB\xBF仿東乗", 3, Ansi("仿東乗")},
        {"abc\0def"s, 3, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTagText(c.bytes, c.encoding), c.expected) << "encoding " << c.encoding;
    }
}

TEST(TagText, Utf16AndUtf8Conversions) {
    EXPECT_EQ(TagUtf16ToText("A\0B\0\0\0C\0"s), "AB");
    EXPECT_EQ(TagUtf16ToText(test::Utf16Le("東乗")), Ansi("東乗"));
    EXPECT_EQ(TagUtf8ToUtf16("A"), "A\0\0\0\0\0\0\0"s);
    EXPECT_EQ(TagUtf8ToText("仿\0x"s), Ansi("仿"));
    EXPECT_EQ(TagUtf8ToText(""), "");
}

TEST(TagText, PictureIsCutAtTheSignatureOfItsKind) {
    const std::string jpeg = "desc\xFF\xD8\xFF\xE0rest";
    const std::string png = "xx\x89PNG\r\n";
    struct Case {
        std::string bytes;
        std::string kind;
        std::string expected;
    };
    const Case cases[] = {
        {jpeg, "JPE", "\xFF\xD8\xFF\xE0rest"},
        {jpeg, "jpg", "\xFF\xD8\xFF\xE0rest"},
        {jpeg, "JPEG", "\xFF\xD8\xFF\xE0rest"},
        {png, "PNG", "\x89PNG\r\n"},
        {"aaBMxx", "BMP", "BMxx"},
        {"..GIF89a", "GIF", "GIF89a"},
        {jpeg, "PNG", jpeg},  // no signature: all the bytes
    };
    for (const Case& c : cases) EXPECT_EQ(CutPictureAtSignature(c.bytes, c.kind), c.expected) << c.kind;
}

TEST(TagText, CaseAndSpacesStepOverTwoByteCharacters) {
    // 乤 is 81 61: its trail byte is an ASCII "a" that must not be upper-cased.
    EXPECT_EQ(UpperAscii(Ansi("乤.mp3")), Ansi("乤.MP3"));
    EXPECT_TRUE(EqualsIgnoreAsciiCase("TiTle", "TITLE"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("Title", "Titles"));
    EXPECT_EQ(TrimTagText(Ansi("　 歌名 　 ")), Ansi("歌名"));
    // 啊 is B0 A1: with a full-width space after it, the bytes A1 A1 straddle two characters.
    EXPECT_EQ(TrimTagText(Ansi("啊　")), Ansi("啊"));
    EXPECT_EQ(TrimTagText("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
    EXPECT_EQ(TrimTagText("   "), "");
}

TEST(Genres, StandardListWithTheProgramsSpellings) {
    struct Case {
        int number;
        const char* name;
    };
    const Case cases[] = {
        {0, "Blues"},
        {17, "Rock"},
        {27, "Trip Hop"},
        {40, "Alt. Rock"},
        {59, "Gangsta Rap"},
        {62, "Pop/Punk"},
        {67, "Phychedelic"},
        {79, "Hard Rock"},
        {81, "Folk/Rock"},
        {84, "Fast-Fusion"},
        {89, "Blue Grass"},
        {90, "Avantegarde"},
        {117, "power Ballad"},
        {123, "A Capella"},
        {131, "indie"},
        {132, "Brit Pop"},
        {140, "Comteporary Christian"},
        {144, "Trash Metal"},
        {146, "JPop"},
        {147, "Synth Pop"},
        {148, ""},
        {255, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GenreName(c.number), c.name) << c.number;
}

}  // namespace
}  // namespace orvo::tags
