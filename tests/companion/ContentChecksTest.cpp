#include "companion/ContentChecks.h"

#include <gtest/gtest.h>

#include "common/LyricsTimeTag.h"
#include "framework/CacheFiles.h"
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

// The text as UTF-16 with its byte-order mark.
std::string Utf16(std::u16string_view text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST(ContentChecksTest, LyricsNeedALineThatStartsWithATimeTag) {
    struct Case {
        std::string bytes;
        bool lyrics;
    };
    const Case cases[] = {
        {"[00:01.00]hello", true},
        {"[0:59]m:ss", true},
        {"[123:45:67]long minutes, mm:ss:xx", true},
        {"[01:02.5]", true},
        {"[01:02.123]", true},
        {"  \t[00:01]after blanks", true},
        {"[ti:Song]\r\n[00:12.50]line\r\n", true},
        {"\xEF\xBB\xBF[01:02]utf8 with a mark", true},
        {"\xEF\xBB\xBF[01:02]\xFF no UTF-8 after the mark", false},  // read as code-page text
        {orvo::cp::Utf8ToAnsi("[00:01]周杰伦"), true},
        {Utf16(u"[00:01]x", true), true},
        {Utf16(u"[00:01]x", false), true},
        {Utf16(u"[2026-12-14 19:00:00]", true), false},
        {"<html><body>Error: wrong code</body></html>", false},
        {"[2026-12-14 19:00:00] Internal Server Error", false},  // a date-time is no time tag
        {"<p>[00:01.00]</p>", false},                            // not at the line's start
        {"Error [00:01.00]", false},
        {"[ti:no time]", false},
        {"[00:60]seconds of 60", false},
        {"[00:1]one digit of seconds", false},
        {"[00:100]", false},
        {"[00:01.1234]four digits of fraction", false},
        {"[00:01.]", false},
        {"[:01]", false},
        {"[x0:00]", false},
        {"[0:00", false},
        {"[00\n:00]", false},
        {"", false},
        {"\0[00:01]"s, false},                       // cut at the first zero byte
        {"\x81[00:01]", false},                      // "[" is the second byte of a two-byte character in ANSI text
        {orvo::cp::Utf8ToAnsi("[０１:02]"), false},  // full-width digits
        // The lyrics view's times end at the 32-bit millisecond count (2147483647 ms).
        {"[35791:23.647]the last time", true},
        {"[35791:23.648]", false},
        {"[40000:00.00]", false},
        {"[40000:00.00]dropped\n[0000000000000000000001:00]many zeros", true},
        {Utf16(u"[99999999999:00]", true), false},
        {"[00:01]a\0[40000:00]"s + std::string(kMaxLyricsBytes, 'x'), true},  // the file ends at the zero
        {"[00:01]a\n"s + std::string(kMaxLyricsBytes, 'x'), false},           // longer than the view reads
    };
    for (const Case& c : cases) EXPECT_EQ(IsLyricsText(c.bytes), c.lyrics) << c.bytes.substr(0, 60);
}

TEST(ContentChecksTest, ALyricsFileKeepsUtf16WholeAndOtherTextUpToItsZeroByte) {
    const std::string utf16 =
        "\xFF\xFE[\x00"
        "0\x00"s;
    EXPECT_EQ(LyricsFileBytes(utf16), utf16);
    EXPECT_EQ(LyricsFileBytes("\xFE\xFF\x00[\x00"
                              "0"s),
              "\xFE\xFF\x00[\x00"
              "0"s);
    EXPECT_EQ(LyricsFileBytes("[00:01]a\0tail"s), "[00:01]a");
    EXPECT_EQ(LyricsFileBytes("[00:01]a"), "[00:01]a");
}

// A 16x16 32-bit icon of 1,150 bytes (directory 22, header 40, pixels 1,024, mask 64) whose pixels
// hold SwapMarker at byte `at`.
std::string IconWithMarkerAt(size_t at) {
    const std::string directory = "\0\0\1\0\1\0"s;  // one entry
    // The entry: 16x16, 32 bits, 1,128 bytes at byte 22.
    const std::string entry =
        "\x10\x10\0\0\1\0\x20\0"
        "\x68\x04\0\0"
        "\x16\0\0\0"s;
    // 16 wide, 32 high (picture and mask), 32 bits, no compression.
    const std::string header =
        "\x28\0\0\0"
        "\x10\0\0\0"
        "\x20\0\0\0"
        "\1\0\x20\0"s +
        std::string(24, '\0');
    std::string icon = directory + entry + header + std::string(1024, '\x7F') + std::string(64, '\0');
    EXPECT_EQ(icon.size(), 1150u);
    icon.replace(at, SwapMarker.size(), SwapMarker);
    return icon;
}

TEST(ContentChecksTest, PicturesMustDecodeAndHoldNoMarker) {
    const std::string png = TinyPng();
    EXPECT_EQ(CheckPictureBytes(png), PictureCheck::Shown);
    EXPECT_EQ(CheckPictureBytes("<html>not found</html>"), PictureCheck::NotPicture);
    EXPECT_EQ(CheckPictureBytes(png.substr(0, 20)), PictureCheck::NotPicture);
    EXPECT_EQ(CheckPictureBytes(""), PictureCheck::NotPicture);
    EXPECT_EQ(CheckPictureBytes("\x89"), PictureCheck::NotPicture);
    EXPECT_EQ(CheckPictureBytes(png + std::string(SwapMarker)), PictureCheck::NotPicture);
}

// The check answers for what the window reads back from the cache file: a marker cut in two by the
// swap (it straddles byte 575, the half) comes back whole with the picture; one within a half does not.
// The window reads no cache file over its cap, so the check refuses a picture whose file would be.
TEST(ContentChecksTest, APictureWhoseCacheFileTheWindowWouldNotReadIsRefused) {
    std::string picture = TinyPng();
    picture.resize(kMaxCoverFileBytes - SwapMarker.size(), '\0');
    EXPECT_EQ(CheckPictureBytes(picture), PictureCheck::Shown);
    picture.push_back('\0');
    EXPECT_EQ(CheckPictureBytes(picture), PictureCheck::OverBound);
}

TEST(ContentChecksTest, APictureHoldingTheMarkerIsShownWhenItsCacheFileReadsBack) {
    struct Case {
        size_t at;
        PictureCheck check;
    };
    for (const Case c : {Case{100, PictureCheck::NotPicture},
                         {551, PictureCheck::NotPicture},
                         {552, PictureCheck::Shown},
                         {563, PictureCheck::Shown},
                         {574, PictureCheck::Shown},
                         {575, PictureCheck::NotPicture},
                         {900, PictureCheck::NotPicture}}) {
        EXPECT_EQ(CheckPictureBytes(IconWithMarkerAt(c.at)), c.check) << c.at;
    }
}

}  // namespace
