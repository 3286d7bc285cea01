/*
 * Checks the lyric reader on raw bytes: the time-tag scan and its edge cases, the offset tag, the
 * decoding of UTF-8, UTF-16 and code-page input into the code page, the UTF-8 test on its own, and
 * the caps on lines, text length and input size. Each table runs under SCOPED_TRACE, so a failure
 * names its case.
 */
#include "views/LyricsReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"

namespace {

// Views the string's bytes without copying, so the span is valid only while s lives.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

LyricsReading Read(const std::string& s) {
    return ReadLyricsBytes(AsBytes(s));
}

// Turns UTF-8 literals into the code-page bytes the reader returns, so expected and actual texts
// compare byte for byte.
std::string Gbk(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

TEST(LyricsReadingTest, TagScanFollowsTheFileRules) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<LyricLine> lines;
    };
    // 0.29 s becomes 289 ms, not 290: in single precision 0.29 is 0.28999999..., and ×1000
    // truncates to 289. Also, "[01:02:03.00]" gives 62000: the first two fields are read as
    // minutes and seconds and the third is dropped.
    const Case cases[] = {
        {"two tags share a text", "[00:01.00][00:05.00]Hello\n", {{1000, "Hello"}, {5000, "Hello"}}},
        {"information tags give nothing", "[ti:Title]\n[ar:Singer]\n[al:Album]\n[by:x]\nplain text\n", {}},
        {"single-precision seconds", "[00:00.29]x\n[00:12.34]y\n[01:02.50]z", {{289, "x"}, {12340, "y"}, {62500, "z"}}},
        {"empty text", "[00:10.00]\n", {{10000, ""}}},
        {"equal times keep file order", "[00:02]b\n[00:01]a1\n[00:01]a2\n", {{1000, "a1"}, {1000, "a2"}, {2000, "b"}}},
        {"text after the last bracket", "[00:01]Hi [00:02]there\n", {{1000, "there"}, {2000, "there"}}},
        {"a bracket inside the lyric", "[00:01]a]b\n", {{1000, "b"}}},
        {"a colon-less tag swallows the time tag", "[abc][00:01.00]x\n", {}},
        {"word tags are removed", "[00:01.00]<00:01.00>w <00:01.50>v<00:02:10>\n", {{1000, "w v"}}},
        {"word tags in code-page text", Gbk("[00:01]<00:01.0>我 <1:02>爱\n"), {{1000, Gbk("我 爱")}}},
        {"other angle brackets stay",
         "[00:01]<b>x</b> <1:> <:1> <1:2.> a<b\n",
         {{1000, "<b>x</b> <1:> <:1> <1:2.> a<b"}}},
        {"mm:ss:xx reads seconds only", "[00:12:50]x\n", {{12000, "x"}}},
        {"hh:mm:ss.xx reads hours as minutes", "[01:02:03.00]x\n", {{62000, "x"}}},
        {"full-width digits", Gbk("[01:０２．５]x\n"), {{62500, "x"}}},
        {"a full-width name is no time tag", Gbk("[０１:02]x\n"), {}},
        {"CR LF and lone CR", "[00:01]a\r\n[00:02]b\r\r\n", {{1000, "a"}, {2000, "b"}}},
        {"missing colon ends the line", "[00.01]a\n[00:02]b\n", {{2000, "b"}}},
        {"missing bracket ends the line", "[00:01.00\n[00:02]b\n", {{2000, "b"}}},
        {"colons only", "[::::\n", {}},
        {"bad seconds read as 0", "[00:xx]x\n", {{0, "x"}}},
        {"huge seconds give no line", "[00:1e40]x\n[00:01]y\n", {{1000, "y"}}},
        {"huge minutes give no line", "[99999999999999999999:00]x\n", {}},
        {"negative time", "[-1:00]x\n", {}},
        {"blank and sign", "[00: +1.5]x\n", {{1500, "x"}}},
        {"exponent", "[00:1.5e1]x\n", {{15000, "x"}}},
        // "\x81\x5B" and "\x81\x5D" are two-byte characters whose trail bytes are "[" and "]".
        {"trail bytes are not brackets",
         "[00:01]\x81\x5D\x81\x5B"
         "a\n",
         {{1000,
           "\x81\x5D\x81\x5B"
           "a"}}},
        {"trail bracket before a tag", "\x81\x5B[00:03]b\n", {{3000, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes).lines, c.lines);
    }
}

TEST(LyricsReadingTest, OffsetTagIsReadWhateverItsCase) {
    // The offset is signed, is clamped to the int32 maximum 2147483647, and stays empty when no
    // offset tag is present.
    EXPECT_EQ(Read("[offset:500]\n[00:01]a\n").offset, 500);
    EXPECT_EQ(Read("[OFFSET:-300]\n").offset, -300);
    EXPECT_EQ(Read("[Offset:99999999999999]\n").offset, 2147483647);
    EXPECT_FALSE(Read("[00:01]a\n").offset.has_value());
}

TEST(LyricsReadingTest, EncodingsAreDecodedIntoTheCodePage) {
    // UTF-8 with a BOM is decoded into the code page.
    const std::string utf8 = "\xEF\xBB\xBF[00:01]\xE7\x88\xB1\n";  // BOM, then "爱"
    EXPECT_EQ(Read(utf8).lines, (std::vector<LyricLine>{{1000, Gbk("爱")}}));

    const std::string gbk = Gbk("[00:01]我爱你\n");
    EXPECT_EQ(Read(gbk).lines, (std::vector<LyricLine>{{1000, Gbk("我爱你")}}));

    // Four-byte characters (U+1F3B5, U+20000) survive as their GB18030 bytes.
    const std::string four = "[00:01]\xF0\x9F\x8E\xB5\xF0\xA0\x80\x80\n";
    EXPECT_EQ(Read(four).lines, (std::vector<LyricLine>{{1000, Gbk("\xF0\x9F\x8E\xB5\xF0\xA0\x80\x80")}}));

    // Builds three encodings of one line: little-endian and big-endian UTF-16 each with a BOM, and
    // little-endian with no BOM.
    const std::u16string wide = u"[00:02]\u7231\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF", bare;
    for (char16_t u : wide) {
        le += static_cast<char>(u & 0xFF);
        le += static_cast<char>(u >> 8);
        be += static_cast<char>(u >> 8);
        be += static_cast<char>(u & 0xFF);
        bare += static_cast<char>(u & 0xFF);
        bare += static_cast<char>(u >> 8);
    }
    const std::vector<LyricLine> expected{{2000, Gbk("爱")}};
    EXPECT_EQ(Read(le).lines, expected);
    EXPECT_EQ(Read(be + "x").lines, expected);  // an odd last byte is dropped
    // Without a BOM the bytes are read as code-page text, and the high zero byte of the first "["
    // ends it, so no line is found.
    EXPECT_TRUE(Read(bare).lines.empty());      // code-page text up to the first zero byte
}

TEST(LyricsReadingTest, Utf8TestAcceptsWhatTheRuleAccepts) {
    struct Case {
        const char* bytes;
        bool utf8;
    };
    // Sequences cut off by the end of input and overlong forms are accepted; a bad lead byte
    // (0xF5, 0xFF), a lone continuation byte, or a sequence broken by "a" is rejected, and so is
    // the GBK pair because 0xD2 is no continuation byte.
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE7\x88\xB1", true},
        {"\xF0\x9F\x8E\xB5", true},
        {"a\xE7\x88", true},  // cut by the end
        {"a\xF0\x9F", true},  // cut by the end
        {"\xC0\x80", true},   // overlong, not looked for
        {"\x80", false},      // lone continuation
        {"\xC3"
         "a",
         false},
        {"\xE7\x88"
         "a",
         false},
        {"\xF0\x9F\x8E"
         "a",
         false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xCE\xD2", false},  // GBK "我"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(LyricsBytesAreUtf8(AsBytes(c.bytes)), c.utf8);
    }
}

TEST(LyricsReadingTest, CapsHold) {
    std::string many;
    // 20005 tagged lines, and 100000 tags on a single line, both stop at kMaxLyricLines.
    for (int i = 0; i < 20005; ++i) many += "[00:01]x\n";
    EXPECT_EQ(Read(many).lines.size(), kMaxLyricLines);

    std::string one_line;
    for (int i = 0; i < 100000; ++i) one_line += "[00:01]";
    EXPECT_EQ(Read(one_line + "x").lines.size(), kMaxLyricLines);

    // 1 + 600×2 = 1201 bytes of text come back as 999 bytes, "a" plus 499 whole characters, so the
    // cut does not leave half a character.
    std::string chinese = "[00:01]a";
    for (int i = 0; i < 600; ++i) chinese += Gbk("爱");
    const auto lines = Read(chinese).lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), 999u);  // "a" and 499 two-byte characters

    // One byte over kMaxLyricsBytes yields no lines at all, even with a valid tag at the start, so
    // oversized input is refused whole.
    std::string huge(kMaxLyricsBytes + 1, 'a');
    huge.replace(0, 8, "[00:01]x");
    EXPECT_TRUE(Read(huge).lines.empty());
}

}  // namespace
