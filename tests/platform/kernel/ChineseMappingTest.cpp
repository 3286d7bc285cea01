/*
 * Tests the simplified and traditional Chinese conversion behind LCMapStringA. Input is ANSI text
 * made from UTF-16 by WideToAnsi, and the tests check the converted text, Windows-style sizes and
 * terminator counting, the keeping of bytes that are not GB18030, and the errors for bad
 * arguments.
 */
#include "platform/kernel/ChineseMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/CodePage.h"

using orvo::cp::WideToAnsi;

namespace {

// Calls LCMapStringA twice: first with a null output to learn the size, then into a buffer of
// exactly that size, which must return the same count.
std::string Map(DWORD flags, const std::string& text) {
    const int size = LCMapStringA(2052, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::string out(static_cast<size_t>(size), ' ');
    EXPECT_EQ(LCMapStringA(2052, flags, text.data(), static_cast<int>(text.size()), out.data(), size), size);
    return out;
}

TEST(ChineseMapping, MapsBetweenSimplifiedAndTraditional) {
    struct Case {
        DWORD flags;
        std::u16string in;
        std::u16string out;
    };
    // Text that is the same in both forms, such as ASCII and the timestamp, passes through
    // unchanged.
    const Case cases[] = {
        {LCMAP_TRADITIONAL_CHINESE, u"音乐", u"音樂"},
        {LCMAP_TRADITIONAL_CHINESE, u"头发很长", u"頭髮很長"},  // phrases, not only characters
        {LCMAP_SIMPLIFIED_CHINESE, u"音樂與歌詞", u"音乐与歌词"},
        {LCMAP_SIMPLIFIED_CHINESE, u"[00:12.50]Hello 世界", u"[00:12.50]Hello 世界"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Map(c.flags, WideToAnsi(c.in)), WideToAnsi(c.out)) << orvo::cp::WideToUtf8(c.in);
    }
}

TEST(ChineseMapping, SizesAndBytesAsWindowsCountsThem) {
    const std::string music = WideToAnsi(u"音乐");
    // -1: the terminator is mapped and counted.
    EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, music.c_str(), -1, nullptr, 0), 5);
    char out[8];
    EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, music.c_str(), -1, out, sizeof out), 5);
    EXPECT_EQ(std::string(out), WideToAnsi(u"音樂"));
    // A 4-byte buffer is one short of the 5 needed, so the call returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, music.c_str(), -1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Bytes that are not GB18030, and zero bytes inside a counted text, are kept where they were.
    const std::string mixed = "a\xFF" + music + std::string(1, '\0') + music + "\x81";
    EXPECT_EQ(Map(LCMAP_TRADITIONAL_CHINESE, mixed),
              "a\xFF" + WideToAnsi(u"音樂") + std::string(1, '\0') + WideToAnsi(u"音樂") + "\x81");
}

TEST(ChineseMapping, BadArgumentsFail) {
    char out[8];
    // Exactly one of the two conversion flags must be given; both, or neither, is
    // ERROR_INVALID_FLAGS.
    EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE | LCMAP_TRADITIONAL_CHINESE, "a", 1, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(LCMapStringA(2052, 0, "a", 1, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // A null source is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, nullptr, 1, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A zero length and a null output with a nonzero size both fail; the error is not checked for
    // these.
    EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, "a", 0, out, 8), 0);
    EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, "a", 1, nullptr, 8), 0);
}

}  // namespace
