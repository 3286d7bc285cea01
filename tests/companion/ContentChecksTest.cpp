#include "companion/ContentChecks.h"

#include <gtest/gtest.h>

#include "framework/SwapMarker.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"

namespace {

using namespace std::string_literals;

std::string TinyPng() {
    orvo::codec::Image image;
    EXPECT_TRUE(image.Allocate(2, 2));
    for (int i = 0; i < 4; ++i) image.pixels[i] = 0xFF336699u;
    std::vector<uint8_t> out;
    EXPECT_TRUE(orvo::codec::EncodePng(image, &out));
    return std::string(out.begin(), out.end());
}

TEST(ContentChecksTest, LyricsNeedATimeTagOnSomeLine) {
    struct Case {
        std::string bytes;
        bool lyrics;
    };
    const Case cases[] = {
        {"[00:01.00]hello", true},
        {"[ti:Song]\r\n[00:12.50]line\r\n", true},
        {"\xEF\xBB\xBF[01:02]utf8 with a mark", true},
        {orvo::cp::Utf8ToAnsi("[00:01]周杰伦"), true},
        {"\xFF\xFE[\x00" "0\x00:\x00]\x00"s, true},  // UTF-16LE with its mark
        {"\xFE\xFF\x00[\x00" "0\x00:\x00]"s, true},  // UTF-16BE
        {"<html><body>Error: wrong code</body></html>", false},
        {"[ti:no time]", false},
        {"[x0:00]", false},
        {"[0:00", false},
        {"[00\n:00]", false},
        {"", false},
        {"\0[00:01]"s, false},  // cut at the first zero byte
        {"\x81[0:]", false},    // "[" is the second byte of a two-byte character in ANSI text
        {"[\x81\x30\x81\x30:]", false},  // a four-byte character is no digit
    };
    for (const Case& c : cases) EXPECT_EQ(IsLyricsText(c.bytes), c.lyrics) << c.bytes;
}

TEST(ContentChecksTest, PicturesMustDecodeAndHoldNoMarker) {
    const std::string png = TinyPng();
    EXPECT_TRUE(IsPictureBytes(png));
    EXPECT_FALSE(IsPictureBytes("<html>not found</html>"));
    EXPECT_FALSE(IsPictureBytes(png.substr(0, 20)));
    EXPECT_FALSE(IsPictureBytes(""));
    EXPECT_FALSE(IsPictureBytes("\x89"));
    EXPECT_FALSE(IsPictureBytes(png + std::string(SwapMarker)));
}

}  // namespace
