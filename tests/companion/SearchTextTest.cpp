/*
 * Checks the text helpers used to build lyrics searches and read the answers. Normalising strips
 * blanks and symbols one whole ANSI character at a time, so a two-byte character keeps its trail
 * byte even when that byte equals a listed ASCII symbol. Separate tests pin the encoders, the
 * request-code vectors and the marker-based cutters.
 */
#include "companion/SearchText.h"

#include <gtest/gtest.h>

#include "platform/kernel/CodePage.h"

namespace {

// Converts the UTF-8 literals to the ANSI code page, so inputs and expected values use the same
// bytes the helpers see.
std::string Ansi(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

// Views the string's bytes without copying, so the span is only valid while the string lives.
std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The 637 bytes are indices 0 to 30 (31 one-byte symbols) plus 303 two-byte characters (31 to
// 333): 31 + 606 = 637.
TEST(SearchTextTest, SymbolListHolds334CharactersIn637Bytes) {
    EXPECT_EQ(SearchSymbolList().size(), 637u);
    const auto chars = SplitIntoCharacters(SearchSymbolList());
    ASSERT_EQ(chars.size(), 334u);
    EXPECT_EQ(chars[0], "`");
    EXPECT_EQ(chars[30], "|");
    EXPECT_EQ(chars[31], Ansi("。"));
    EXPECT_EQ(chars[333], Ansi("╋"));
    for (size_t i = 31; i < chars.size(); ++i) EXPECT_EQ(chars[i].size(), 2u) << i;
}

TEST(SearchTextTest, NormaliseRemovesBlanksAndSymbolsAsWholeCharacters) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A B", "AB"},
        {"C.D", "CD"},
        {"Rock 'n' Roll!", "Rock'n'Roll"},
        {"周　杰伦", "周杰伦"},
        {"《歌》（Live）", "歌Live"},
        {"AC/DC", "ACDC"},
        {"表", "表"},  // 0xB1 0xED
        {"十", "十"},  // 0xCA 0xAE
        {"臆", "臆"},  // its trail byte is 0x7C ("|")
        {"猏", "猏"},  // its trail byte is 0x5C ("\")
        {"🎵x", "🎵x"},  // a four-byte character whose bytes hold digits
        {" .,!?　。", ""},
        {"MixedCase", "MixedCase"},
    };
    for (const Case& c : cases) {
        std::string text = Ansi(c.in);
        // Both checks are needed because the text is changed in place and the result is also
        // returned.
        EXPECT_EQ(NormaliseSearchText(text), Ansi(c.out)) << c.in;
        EXPECT_EQ(text, Ansi(c.out)) << c.in;
    }
    // The two-byte characters whose second byte is an ASCII symbol of the list are kept.
    for (const char* pair : {"\x81\x5C", "\x81\x7C", "\x81\x40", "\x81\x5B", "\x81\x7E"}) {
        // These raw byte pairs skip Ansi, so the input bytes are exactly those shown.
        std::string text = pair;
        EXPECT_EQ(NormaliseSearchText(text), pair);
    }
}

TEST(SearchTextTest, EncodingsOfTheServices) {
    // UTF-16 bytes come out low byte first, and a character beyond the basic plane becomes a
    // four-byte surrogate pair.
    EXPECT_EQ(BytesToHex(ToUtf16Bytes("AB")), "41004200");
    EXPECT_EQ(BytesToHex(ToUtf16Bytes(Ansi("周"))), "6854");
    EXPECT_EQ(BytesToHex(ToUtf16Bytes(Ansi("🎵"))), "3CD8B5DF");
    EXPECT_EQ(BytesToHex(""), "");
    EXPECT_EQ(UrlEncodeUtf8(Ansi("周 Z")), "%E5%91%A8%20Z");
    // Even '-' is escaped, while letters stay as they are.
    EXPECT_EQ(UrlEncodeUtf8("a-b"), "a%2Db");
    EXPECT_EQ(UrlEncodeUtf8(Ansi("🎵")), "%F0%9F%8E%B5");
    // Escapes the ANSI bytes themselves, without converting to UTF-8 first.
    EXPECT_EQ(PercentEncodeBytes(Ansi("周&=%+")), "%D6%DC%26%3D%25%2B");
}

TEST(SearchTextTest, LyricsRequestCodeVectors) {
    struct Case {
        uint32_t id;
        std::string bytes;
        int32_t code;
    };
    const Case cases[] = {
        {0, "", 1330780446},
        {123, "BandSong", -1705464071},
        {4711, "X&Y\xE6\xAD\x8C", 1065520573},
        {4294967295u, "\xE5\x91\xA8", 1072594717},
    };
    for (const Case& c : cases) EXPECT_EQ(LyricsRequestCode(c.id, AsBytes(c.bytes)), c.code) << c.id;
    EXPECT_EQ(LeadingIdNumber("123abc"), 123u);
    // 4294967296 does not fit in 32 bits, so it gives 0, the same result as a string with no
    // leading digits.
    EXPECT_EQ(LeadingIdNumber("4294967296"), 0u);
    EXPECT_EQ(LeadingIdNumber("x1"), 0u);
}

TEST(SearchTextTest, AnswerCutting) {
    // An empty piece is dropped, and a final start marker with no end marker still yields " c".
    EXPECT_EQ(SplitBetweenMarkers("x<lrc a></lrc><lrc b></lrc><lrc></lrc><lrc c", "<lrc", "></lrc>"),
              (std::vector<std::string>{" a", " b", " c"}));
    EXPECT_TRUE(SplitBetweenMarkers("no marks", "<lrc", "></lrc>").empty());
    EXPECT_EQ(AttributeValue("id=\"12\" artist=\"A\"", "artist=\""), "A");
    EXPECT_EQ(AttributeValue("id=\"12", "id=\""), "");
    EXPECT_EQ(AttributeValue("x", "id=\""), "");
    EXPECT_EQ(PickBetween("{\"url\":\"x\\/120\\/a.jpg\"}", "\"url\":\"", "\""), "x\\/120\\/a.jpg");
    EXPECT_EQ(PickBetween("{\"url\":\"\"}", "\"url\":\"", "\""), "");
    // The marker must match exactly, so the space after the colon means no match.
    EXPECT_EQ(PickBetween("{\"url\": \"x\"}", "\"url\":\"", "\""), "");
    EXPECT_EQ(RemoveAllNoCase("X&amp;Y &AMP; amp;", "amp;"), "X&Y & ");
    // Empty fields are kept, including the trailing one, so "a|b||" gives four parts.
    EXPECT_EQ(SplitAtMark("a|b||", "|"), (std::vector<std::string>{"a", "b", "", ""}));
}

}  // namespace
