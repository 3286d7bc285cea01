/*
 * Tests WideText, a buffer of UTF-16LE bytes converted to and from the ANSI code page (936 here),
 * and the free helpers NewWideText, TextToUtf16Bytes and Utf16ToAnsi. Byte getters without their
 * flag add one zero word; with true they return the stored bytes unchanged. The tests pin how
 * positions count units from 1, how counts are clamped to the buffer, and how inserting or
 * appending bytes strips exactly one trailing zero word. U16 and Zeroed build every expectation in
 * units, so each expected value reads like text.
 */
#include "framework/WideText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/CodePage.h"

using orvo::Bytes;

namespace {

// UTF-16LE bytes of a UTF-16 literal, without terminator.
Bytes U16(std::u16string_view text) {
    Bytes out;
    for (char16_t unit : text) {
        // The low byte goes first and then the high byte. For example u'A' (0x0041) gives 41 00,
        // the order WideText stores.
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

Bytes Zeroed(Bytes bytes) {
    // This appends exactly one zero word. Calling it twice gives the two-word tails used to show
    // that only one word is stripped.
    bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

std::string Gbk(const char* utf8) {
    // Gbk converts the UTF-8 literals through the ANSI code page, so WideText receives multibyte
    // input of the kind the program passes it.
    return orvo::cp::Utf8ToAnsi(utf8);
}

TEST(WideText, EmptyTextHasNoBytesButHandsOutATerminator) {
    const WideText text = NewWideText("");
    EXPECT_TRUE(text.IsEmpty());
    // An empty text still hands out a two-byte terminator from GetBytes(), while its stored bytes
    // from GetBytes(true) are empty.
    EXPECT_EQ(text.GetBytes(), (Bytes{0, 0}));
    EXPECT_TRUE(text.GetBytes(true).empty());
    EXPECT_EQ(text.Length(), 0);
    EXPECT_EQ(TextToUtf16Bytes(""), (Bytes{0, 0}));
    EXPECT_TRUE(TextToUtf16Bytes("", true).empty());
}

TEST(WideText, ConvertsCodePage936BothWays) {
    const std::string music = Gbk("音乐 abc");
    const WideText text = NewWideText(music);
    EXPECT_EQ(text.GetBytes(true), U16(u"音乐 abc"));
    // Length counts UTF-16 units, not ANSI bytes. 音乐 is four bytes in code page 936 but two units,
    // and with " abc" the total is 6.
    EXPECT_EQ(text.Length(), 6);
    EXPECT_EQ(text.ToAnsi(), music);
    EXPECT_EQ(TextToUtf16Bytes(music), Zeroed(U16(u"音乐 abc")));
    // A text ends at its first zero byte.
    EXPECT_EQ(TextToUtf16Bytes(std::string("ab\0cd", 5), true), U16(u"ab"));
}

TEST(WideText, AnsiResultEndsBeforeAUnitTheCodePageCannotHold) {
    // A lone surrogate is the one unit GB18030 has no bytes for; the zero default character ends the text.
    const Bytes bytes =
        Zeroed(U16(u"ab\xD800"
                   u"cd"));
    // The free function and the WideText round trip stop at the same unit, so the surrogate and
    // the "cd" after it are both dropped.
    EXPECT_EQ(Utf16ToAnsi(bytes), "ab");
    EXPECT_EQ(NewWideTextFromBytes(bytes).ToAnsi(), "ab");
    // Without a zero word the conversion stops at the buffer's end.
    EXPECT_EQ(Utf16ToAnsi(U16(u"xy")), "xy");
}

TEST(WideText, TerminatorRules) {
    WideText source = NewWideText("ab");
    WideText assigned;
    assigned.Assign(source);
    EXPECT_EQ(assigned.GetBytes(true), Zeroed(U16(u"ab")));
    EXPECT_EQ(assigned.Length(), 2);
    EXPECT_TRUE(assigned.Equals(source));
    // assigned holds "ab" plus a zero word, which equals source's bytes plus one zero word. In the
    // other direction, source's "ab" does not equal assigned's buffer plus another zero word.
    EXPECT_FALSE(source.Equals(assigned));
    // Two texts made the same way differ: Equals wants the other's buffer plus one zero word.
    EXPECT_FALSE(NewWideText("ab").Equals(NewWideText("ab")));

    WideText reserved;
    reserved.Reserve(3);
    // Reserve(3) leaves 8 zero bytes, four units for three characters plus a terminator. The
    // buffer is non-empty, yet Length is 0 because it stops at the first zero word.
    EXPECT_EQ(reserved.GetBytes(true), Bytes(8, 0));
    EXPECT_FALSE(reserved.IsEmpty());
    EXPECT_EQ(reserved.Length(), 0);
    reserved.Reserve();
    // By the same n + 1 rule, 514 bytes is 257 units, so Reserve without an argument reserves for
    // 256.
    EXPECT_EQ(reserved.GetBytes(true).size(), 514u);

    // SetBytes keeps every byte; Length stops at the first zero word, byte operations count all units.
    const WideText kept = NewWideTextFromBytes(Zeroed(Zeroed(U16(u"ab"))));
    EXPECT_EQ(kept.GetBytes(true).size(), 8u);
    EXPECT_EQ(kept.Length(), 2);
    // RightBytes counts from the true end of the buffer, so the last unit of "ab" followed by two
    // zero words is a zero word, not 'b'.
    EXPECT_EQ(kept.RightBytes(1, true), (Bytes{0, 0}));

    WideText copy;
    kept.CopyTo(copy);
    EXPECT_EQ(copy.GetBytes(true), kept.GetBytes(true));
}

TEST(WideText, OddLengthBuffersCountWholeUnitsOnly) {
    // Five bytes hold two whole units plus a stray byte. The stray 'c' is not counted, so
    // CharAt(3) reads 0.
    const WideText text = NewWideTextFromBytes(Bytes{'a', 0, 'b', 0, 'c'});
    EXPECT_EQ(text.Length(), 2);
    EXPECT_EQ(text.CharAt(2), 'b');
    EXPECT_EQ(text.CharAt(3), 0);
}

TEST(WideText, CharAtAndRemoveAtPositions) {
    const WideText abc = NewWideText("abc");
    struct CharCase {
        int p;
        int unit;
    };
    // Position 0 reads the same unit as position 1, while -1 and positions past the end give 0.
    for (auto [p, unit] : {CharCase{1, 'a'}, {3, 'c'}, {4, 0}, {0, 'a'}, {-1, 0}}) {
        EXPECT_EQ(abc.CharAt(p), unit) << p;
    }
    struct RemoveCase {
        int p;
        std::u16string left;
    };
    // RemoveAt leaves the text unchanged for position 0 and for positions past the end.
    for (const auto& [p, left] : {RemoveCase{2, u"ac"}, {1, u"bc"}, {3, u"ab"}, {0, u"abc"}, {4, u"abc"}}) {
        WideText text = abc;
        text.RemoveAt(p);
        EXPECT_EQ(text.GetBytes(true), U16(left)) << p;
    }
}

TEST(WideText, RemovePieces) {
    struct Case {
        const char* what;
        void (*edit)(WideText&);
        std::u16string left;
    };
    // Counts past the end clamp to the whole text, and a negative RemoveFirst count removes
    // nothing. RemoveRange with start -1 still removes from the first unit, while a start past the
    // end changes nothing.
    const Case cases[] = {
        {"first 2", [](WideText& t) { t.RemoveFirst(2); }, u"cde"},
        {"first 9", [](WideText& t) { t.RemoveFirst(9); }, u""},
        {"first -1", [](WideText& t) { t.RemoveFirst(-1); }, u"abcde"},
        {"last 2", [](WideText& t) { t.RemoveLast(2); }, u"abc"},
        {"last 9", [](WideText& t) { t.RemoveLast(9); }, u""},
        {"range 1,2", [](WideText& t) { t.RemoveRange(1, 2); }, u"ade"},
        {"range 3,9", [](WideText& t) { t.RemoveRange(3, 9); }, u"abc"},
        {"range 9,1", [](WideText& t) { t.RemoveRange(9, 1); }, u"abcde"},
        {"range -1,1", [](WideText& t) { t.RemoveRange(-1, 1); }, u"bcde"},
    };
    for (const Case& c : cases) {
        WideText text = NewWideText("abcde");
        c.edit(text);
        EXPECT_EQ(text.GetBytes(true), U16(c.left)) << c.what;
    }
}

TEST(WideText, InsertsAndAppendsStripOneZeroWord) {
    WideText text = NewWideText("ad");
    text.InsertAnsi(1, "bc");
    EXPECT_EQ(text.GetBytes(true), U16(u"abcd"));
    // A negative position clamps to the front. Of the two trailing zero words, one is stripped and
    // one stays, giving "<", a zero unit, then "abcd".
    text.InsertBytes(-5, Zeroed(Zeroed(U16(u"<"))));  // only one of the two zero words goes
    EXPECT_EQ(text.GetBytes(true), U16(std::u16string(u"<\0abcd", 6)));
    text.SetAnsi("ab");
    // A position past the end appends, and the one zero word after "c" is stripped.
    text.InsertBytes(99, Zeroed(U16(u"c")));
    EXPECT_EQ(text.GetBytes(true), U16(u"abc"));
    text.InsertWide(0, NewWideText("x"));
    EXPECT_EQ(text.GetBytes(true), U16(u"xabc"));

    text.SetAnsi("a");
    text.AppendAnsi(Gbk("音"));
    text.AppendBytes(Zeroed(U16(u"b")));
    text.AppendChar('c');
    // AppendBytes stripped the zero word after "b", but AppendChar(0) adds one. The buffer
    // therefore ends in a single zero word, and Length stops before it at 4.
    text.AppendChar(0);  // accepted: a zero word
    EXPECT_EQ(text.GetBytes(true), Zeroed(U16(u"a音bc")));
    EXPECT_EQ(text.Length(), 4);

    WideText self = NewWideText("ab");
    // Appending the text to itself gives "abab". Inserting that into itself at 1 places the whole
    // "abab" after the first 'a', giving a + abab + bab.
    self.AppendWide(self);
    self.InsertWide(1, self);
    EXPECT_EQ(self.GetBytes(true), U16(u"aababbab"));
}

TEST(WideText, InsertCharTakesPositionAndCharacterAsBytes) {
    WideText text;
    text.SetAnsi(std::string(50, 'x'));
    // Both the position and the character are reduced to one byte. 300 becomes 44, so 'A' lands
    // after the 44th unit and reads at 45; likewise 256 + 'B' becomes 'B'.
    EXPECT_TRUE(text.InsertChar(300, 'A'));  // 300 mod 256 = 44
    EXPECT_EQ(text.CharAt(45), 'A');
    EXPECT_EQ(text.Length(), 51);
    EXPECT_TRUE(text.InsertChar(0, 256 + 'B'));
    EXPECT_EQ(text.CharAt(1), 'B');
    // A character whose low byte is zero, as with 0 or 256, is refused, and the length stays 52.
    EXPECT_FALSE(text.InsertChar(3, 0));
    EXPECT_FALSE(text.InsertChar(3, 256));
    EXPECT_EQ(text.Length(), 52);
}

TEST(WideText, LeftRightAndMiddlePieces) {
    const WideText text = NewWideText("abcdef");
    EXPECT_EQ(text.LeftBytes(2), Zeroed(U16(u"ab")));
    // Counts beyond the text clamp to the whole text, and a negative count gives no bytes.
    EXPECT_EQ(text.LeftBytes(9, true), U16(u"abcdef"));
    EXPECT_EQ(text.LeftBytes(-1, true), Bytes{});
    EXPECT_EQ(text.RightBytes(2, true), U16(u"ef"));
    EXPECT_EQ(text.RightBytes(9, true), U16(u"abcdef"));
    // MidBytes starts at a unit counted from 1, so (2,3) gives b, c, d. Start 0 acts as 1. A start
    // past the end yields only the terminator when the flag is off.
    EXPECT_EQ(text.MidBytes(2, 3, true), U16(u"bcd"));
    EXPECT_EQ(text.MidBytes(0, 2, true), U16(u"ab"));
    EXPECT_EQ(text.MidBytes(5, 9, true), U16(u"ef"));
    EXPECT_EQ(text.MidBytes(9, 2), (Bytes{0, 0}));
    EXPECT_EQ(text.LeftAnsi(3), "abc");
    EXPECT_EQ(text.RightAnsi(1), "f");
    EXPECT_EQ(text.MidAnsi(3, 2), "cd");
    // Wide pieces carry no terminator.
    EXPECT_EQ(text.LeftWide(2).GetBytes(true), U16(u"ab"));
    EXPECT_EQ(text.RightWide(2).GetBytes(true), U16(u"ef"));
    EXPECT_EQ(text.MidWide(2, 2).GetBytes(true), U16(u"bc"));
}

TEST(WideText, ReplaceCountsStartAndLimits) {
    struct Case {
        const char* text;
        const char* sought;
        const char* replacement;
        int start;
        int count;
        std::u16string result;
    };
    // start is a byte position counted from 1: 0 and 1 begin at the first unit, 3 at the second,
    // and 2, which falls inside a unit, moves on to 3. count limits the replacements, with 0
    // meaning all. An empty search string replaces nothing. Matches do not overlap, so "aa" in
    // "aaa" gives "ba".
    const Case cases[] = {
        {"aa", "a", "b", 0, 1, u"ba"},     {"aa", "a", "b", 1, 0, u"bb"},
        {"abab", "ab", "x", 3, 0, u"abx"},  // byte 3 is the second unit
        {"abab", "ab", "x", 2, 0, u"abx"},  // an odd start moves to the next unit boundary
        {"abc", "b", "", 0, 0, u"ac"},     {"abc", "", "z", 0, 0, u"abc"},
        {"aaa", "aa", "b", 0, 0, u"ba"},
    };
    for (const Case& c : cases) {
        WideText text = NewWideText(c.text);
        text.ReplaceAnsi(c.sought, c.replacement, c.start, c.count);
        EXPECT_EQ(text.GetBytes(true), U16(c.result)) << c.text << " " << c.sought << " " << c.start;
    }
    WideText text = NewWideText("one two");
    // ReplaceWide takes both texts as WideText, here with a replacement converted from code page
    // 936.
    text.ReplaceWide(NewWideText("two"), NewWideText(Gbk("二")));
    EXPECT_EQ(text.GetBytes(true), U16(u"one 二"));
}

TEST(WideText, ReplaceNeverSplitsAUnit) {
    // U+611B U+4E00 is 1B 61 00 4E: the bytes of "a" (61 00) sit at an odd offset.
    WideText text = NewWideTextFromBytes(U16(u"\u611B\u4E00"));
    text.ReplaceAnsi("a", "b");
    // Matching steps unit by unit, so the byte match at offset 1 is never taken and the text stays
    // as it was.
    EXPECT_EQ(text.GetBytes(true), U16(u"\u611B\u4E00"));
}

}  // namespace
