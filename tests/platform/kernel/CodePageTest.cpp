/*
 * Tests conversions between the ANSI code page, UTF-16 and UTF-8. It covers both the orvo::cp
 * helpers and the Windows-style MultiByteToWideChar and WideCharToMultiByte, checking sizes,
 * terminators, Windows error codes, and how invalid bytes and lone surrogates are replaced. It
 * also checks GB18030 character lengths, full-width-to-ASCII folding and ASCII-only
 * case-insensitive prefixes.
 */
#include "platform/kernel/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using orvo::cp::AnsiToWide;
using orvo::cp::WideToAnsi;

namespace {

const std::string kGbkMusic = "\xD2\xF4\xC0\xD6";  // 音乐 in GBK

TEST(CodePage, GbkRoundTripsThroughUtf16) {
    EXPECT_EQ(AnsiToWide(kGbkMusic), u"\u97F3\u4E50");
    EXPECT_EQ(WideToAnsi(u"\u97F3\u4E50"), kGbkMusic);
    // Characters outside GBK survive as GB18030 four-byte sequences, so no file name is lost.
    const std::u16string emoji = u"a\U0001F3B5b";
    EXPECT_EQ(AnsiToWide(WideToAnsi(emoji)), emoji);
    // 'a' and 'b' take one byte each and the emoji takes four, so 1 + 4 + 1 = 6.
    EXPECT_EQ(WideToAnsi(emoji).size(), 6u);
}

TEST(CodePage, SizesCountTheTerminatorOnlyWhenAskedFor) {
    // With length -1 the terminator is read and counted, so two characters plus one give 3; the
    // explicit length 4 over the same bytes gives only 2 units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, kGbkMusic.c_str(), -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, kGbkMusic.c_str(), 4, nullptr, 0), 2);
    char16_t out[3];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, kGbkMusic.c_str(), -1, out, 3), 3);
    EXPECT_EQ(out[2], 0);
    // The ANSI form is two bytes plus the counted terminator; the UTF-8 form is three bytes with
    // no terminator, because the length is 1.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u97F3", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u97F3", 1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, FailuresAreWindowsValues) {
    char16_t small[1];
    SetLastError(0);
    // The input needs three units including the terminator, so a one-unit buffer fails.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, kGbkMusic.c_str(), -1, small, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 0, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xFF", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, InvalidBytesBecomeReplacementUnits) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    for (const auto& [in, out] : {Case{"a\xFF"
                                       "b",
                                       u"a\uFFFDb"},
                                  Case{"\x80", u"\uFFFD"}, Case{"x\xD2", u"x\uFFFD"},  // lead byte cut off at the end
                                  Case{"\xD2\xF4\xD2", u"\u97F3\uFFFD"}}) {
        EXPECT_EQ(AnsiToWide(in), out) << in;
    }
    EXPECT_EQ(orvo::cp::Utf8ToWide("a\xC0\xAF"
                                   "b"),
              u"a\uFFFD\uFFFDb");                                            // overlong
    EXPECT_EQ(orvo::cp::Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

TEST(CodePage, LoneSurrogatesTakeTheDefaultCharacter) {
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    BOOL used = FALSE;
    char out[8] = {};
    // Three bytes plus the terminator make 4; the lone surrogate becomes the given "#" and sets
    // the used flag.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, sizeof out, "#", &used), 4);
    EXPECT_STREQ(out, "a#b");
    EXPECT_TRUE(used);
    EXPECT_EQ(orvo::cp::WideToUtf8(std::u16string_view(lone, 3)),
              "a\xEF\xBF\xBD"
              "b");
    // UTF-8 takes no default character, as on Windows.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, nullptr, 0, "#", nullptr), 0);
    // A code page without Chinese replaces each character it lacks and keeps the rest.
    char latin[16] = {};
    used = FALSE;
    // The five units hold four characters, the emoji being a surrogate pair; each of the two
    // missing characters becomes one '?', so 4 bytes come out.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\u97F3\U0001F3B5\u00E9", 5, latin, sizeof latin, nullptr, &used), 4);
    EXPECT_STREQ(latin, "x??\xE9");
    EXPECT_TRUE(used);
}

TEST(CodePage, CharacterLengthsKnowTwoAndFourByteCharacters) {
    const std::string text = "a" + kGbkMusic +
                             "\x81\x30\x81\x30"
                             "z";
    // "a" takes one byte, each GBK character two, the four-byte sequence four, and "z" one.
    const size_t lengths[] = {1, 2, 2, 4, 1};
    size_t at = 0;
    for (size_t expected : lengths) {
        EXPECT_EQ(orvo::cp::CharLength(text, at), expected) << at;
        at += expected;
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

}  // namespace

namespace {

TEST(CodePage, FullWidthFormsReadAsAscii) {
    using orvo::cp::HalfWidthForms;
    using orvo::cp::Utf8ToAnsi;
    EXPECT_EQ(HalfWidthForms(Utf8ToAnsi("４．１０")), "4.10");
    EXPECT_EQ(HalfWidthForms(Utf8ToAnsi("Ｖ１　ａ－Ｚ！")), "V1 a-Z!");
    // Other characters stay, a trail byte 0xA3 of another character included.
    EXPECT_EQ(HalfWidthForms(Utf8ToAnsi("版本。4")), Utf8ToAnsi("版本。4"));
    // This 0xA3 is the trail byte of a two-byte character beginning 0x81, so it is not read as the
    // lead byte of a full-width form.
    EXPECT_EQ(HalfWidthForms("\x81\xA3\xB1"), "\x81\xA3\xB1");
    // A lone 0xA3 with no byte after it is left as it is.
    EXPECT_EQ(HalfWidthForms("\xA3"), "\xA3");
}

TEST(CodePage, PrefixComparedIgnoringAsciiCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    for (const auto& c :
         {Case{"HTTPS://a", "https://", true}, Case{"hTtP://", "http://", true}, Case{"http:/", "http://", false},
          Case{"", "", true}, Case{"\xC1x", "\xE1", false}, Case{"/Select,C:\\a", "/select,", true}}) {
        EXPECT_EQ(orvo::cp::StartsWithIgnoringAsciiCase(c.text, c.prefix), c.starts) << c.text;
    }
}

}  // namespace
