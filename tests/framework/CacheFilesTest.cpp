#include "framework/CacheFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/CodePage.h"

namespace {

TEST(CacheFilesTest, SafeCacheNameReplacesWhatCouldLeaveOrBreakTheFolder) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ABC", "ABC"},
        {"", "_"},  // an empty name is visible, not the hidden ".orvo"
        {"AC/DC", "AC_DC"},
        {"../x", "___x"},
        {"..\\..\\Bin\\config\\Setting", "___.._Bin_config_Setting"},
        {":", "_"},
        {"Live: 2001", "Live_ 2001"},
        {".hidden.name", "_hidden.name"},
        {"...", "___"},
        {"a.b", "a.b"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there\x1F\x7F", "tab_here__"},
        // "\xD5\x5C" is one GBK character whose trail byte is "\": kept whole.
        {"\xD5\x5C", "\xD5\x5C"},
        {orvo::cp::Utf8ToAnsi("周杰伦"), orvo::cp::Utf8ToAnsi("周杰伦")},
        // Four-byte GB18030 (U+1F3B5) is a character; a lone lead byte, 0x80 and 0xFF are not.
        {orvo::cp::Utf8ToAnsi("\xF0\x9F\x8E\xB5"), orvo::cp::Utf8ToAnsi("\xF0\x9F\x8E\xB5")},
        {"a\x81", "a_"},
        {"\x80x\xFF", "_x_"},
        // A four-byte shape that names no character (beyond U+10FFFF) gives up its lead byte only.
        {"\xFE\x39\xFE\x39", "_9_9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orvo::cp::AnsiToUtf8(c.in));
        EXPECT_EQ(SafeCacheName(c.in), c.out);
    }
}

TEST(CacheFilesTest, SafeCacheNameCutsLongNamesOnACharacterBoundary) {
    std::string chinese;
    for (int i = 0; i < 300; ++i) chinese += orvo::cp::Utf8ToAnsi("歌");
    const std::string cut = SafeCacheName(chinese);
    // 66 characters of 3 UTF-8 bytes each fit into 200 bytes; the 67th would not.
    EXPECT_EQ(cut.size(), 66u * 2u);
    EXPECT_EQ(orvo::cp::AnsiToUtf8(cut).size(), 198u);

    const std::string ascii(300, 'a');
    EXPECT_EQ(SafeCacheName(ascii), std::string(200, 'a'));
}

TEST(CacheFilesTest, CacheFilePathNamesBothCachesInsideTheirFolders) {
    EXPECT_EQ(CacheFilePath("/opt/orvo", CacheKind::Picture, "ABC"), "/opt/orvo\\Album\\ABC.orvo");
    EXPECT_EQ(CacheFilePath("/opt/orvo", CacheKind::Lyrics, "Song"), "/opt/orvo\\Lrc\\Song.lrc");
    // An empty name (no artist) gets a visible file of its own, "_.orvo".
    EXPECT_EQ(CacheFilePath("/p", CacheKind::Picture, ""), "/p\\Album\\_.orvo");
    EXPECT_EQ(PictureUnderCheckPath("/p", ""), "/p\\Album\\._.orvo.checking");
    EXPECT_EQ(CacheFilePath("/p", CacheKind::Lyrics, "../../x"), "/p\\Lrc\\___.._x.lrc");
}

}  // namespace
