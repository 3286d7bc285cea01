// The update feed's pure parts: the marked fields, the version order, the outcome and the address
// check before anything reaches the shell.
#include "companion/UpdateFeed.h"

#include <gtest/gtest.h>

#include "platform/kernel/CodePage.h"

namespace {

using orvo::cp::Utf8ToAnsi;
using namespace std::string_literals;

// Each row feeds TextBetween a text and two markers. Only the first opening marker counts, the
// field runs to the next closing marker after it, and a text without either marker gives "". In
// the last two rows 0x81 is followed by a byte, so the scan must walk double-byte characters
// whole: the 0x40 after 0x81 does not close the field, and "#" read as that second byte does not
// open one.
TEST(UpdateFeed, TextBetweenTakesTheFirstMarkedField) {
    struct Case {
        std::string text, open, close, expected;
    };
    const Case cases[] = {
        {"xx#v:4.1@vyy", "#v:", "@v", "4.1"},
        {"#v:@v", "#v:", "@v", ""},           // adjacent markers
        {"#v:4.1", "#v:", "@v", ""},          // no closing marker
        {"stray 4.1@v", "#v:", "@v", ""},     // no opening marker: nothing
        {"#v:1@v #v:2@v", "#v:", "@v", "1"},  // the first field
        {"@v#v:3@v", "#v:", "@v", "3"},       // a closing marker before the opening one
        // "#" (0x23) and "v" inside no character here, but the second byte of a double-byte
        // character may equal "@" (0x40): it must not close the field.
        {"#v:\x81\x40x@v", "#v:", "@v", "\x81\x40x"},
        {"\x81#v:5@v", "#v:", "@v", ""},  // the opening marker's first byte is a trail byte
    };
    // Streaming the input after the check names the failing row in the test output.
    for (const Case& c : cases) EXPECT_EQ(TextBetween(c.text, c.open, c.close), c.expected) << c.text;
}

// The rows pin numeric parts: "4.10" beats "4.9" because 10 > 9, and "007" equals "7". Missing
// parts count as zero, so "4" equals "4.0.0". Letters compare without case, and a trailing letter
// ranks above nothing. Outer blanks are dropped, and full-width digits, full-width dots and the
// ideographic full stop count as their ASCII forms, so "４．１０" beats "4.9". The 30-digit row needs
// parts longer than any integer type to compare correctly.
TEST(UpdateFeed, VersionsCompareAsNumbersPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"4.10", "4.9", 1},
        {"4", "4.0", 0},
        {"4.0", "4.0.0", 0},
        {"4.0a", "4.0A", 0},
        {"4.0a", "4.0", 1},
        {"4.1", "4.0b", 1},
        {" 4.1\r\n", "4.1", 0},
        {"", "0", 0},
        {"abc", "", 1},
        {"4..1", "4.0.1", 0},
        {"4.0 beta", "4.0", 1},
        {"007", "7", 0},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"４.１", "4.0", 1},
        {"４．１", "4.1", 0},
        {"４．１０", "4.9", 1},
        {"４.０Ａ", "4.0a", 0},
        {"4.１", "4.1", 0},
        {"　４.１　", "4.1", 0},
        {"4。0", "4.1", -1},
        {"4。0", "4.0", 0},
        {"４。１０", "4.9", 1},
    };
    // CompareVersions is held only to its sign, so any positive result folds to 1 and any negative
    // one to -1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        // The rows are UTF-8 source text while CompareVersions reads ANSI, so both sides are
        // converted first.
        const std::string a = Utf8ToAnsi(c.a), b = Utf8ToAnsi(c.b);
        EXPECT_EQ(sign(CompareVersions(a, b)), c.sign) << c.a << " vs " << c.b;
        // Swapping the pair must flip the sign: "4.10" against "4.9" gives 1, so "4.9" against
        // "4.10" must give -1.
        EXPECT_EQ(sign(CompareVersions(b, a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(UpdateFeed, OnlyWholeWebAddressesAreOpenable) {
    for (const char* ok : {"http://example.org/x", "HTTPS://Example.org", "https://h:8080/p?q=1", "hTtP://a"}) {
        EXPECT_TRUE(IsOpenableAddress(ok)) << ok;
    }
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", "http://", "https:///x",
                            "http:// h", "http://h/a b", "http://h/\nx", "http://:80/", "example.org", "http:/h"}) {
        EXPECT_FALSE(IsOpenableAddress(bad)) << bad;
    }
}

// Each page passes through ReadUpdateFeedPage and then DecideUpdate against the installed version.
// The busy notice wins over valid fields, and an equal or older version is up to date. A newer
// version without "#url:" gives NoAddress. A version with a glued word, a hyphen, a leading v, an
// empty part, a trailing dot or 10 kB of letters fails, as do Chinese digits and the ideographic
// comma.
TEST(UpdateFeed, PagesGiveTheirOutcome) {
    struct Case {
        const char* what;
        std::string page;  // UTF-8
        const char* installed;
        UpdateOutcome outcome;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {"busy", "您可能过于频繁刷新同一页面。#v:9@v#url:http://d@url", "4.0", UpdateOutcome::Busy,
         "当前服务器高峰时期，请稍后再试。"},
        {"equal", "#v:4.0@v", "4.0", UpdateOutcome::UpToDate, "当前为最新版本 无需更新！V4.0"},
        {"4.10 over 4.9", "#v:4.10@v#url:http://d/@url", "4.9", UpdateOutcome::NewVersion, "检测到有新版本.....V4.10"},
        {"case", "#v:4.0A@v", "4.0a", UpdateOutcome::UpToDate, "当前为最新版本 无需更新！V4.0A"},
        {"a word glued on", "#v:4.0beta@v#url:http://d/@url", "4.0", UpdateOutcome::Failed, nullptr},
        {"letters installed", "#v:4.0@v", "4.0a", UpdateOutcome::UpToDate, "当前为最新版本 无需更新！V4.0"},
        {"no address", "#v:4.1@v#s:a<br/>b@s", "4.0", UpdateOutcome::NoAddress, "嗷~坏了，服务器挂了，详情请加QQ群"},
        {"no answer", "", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"no markers", "<html>hello</html>", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"stray @v", "x4.5@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"bad UTF-8", "\xFF\xFE#v:5\xC3@v#url:http://d@url", "4.0", UpdateOutcome::Failed, nullptr},
        {"bad UTF-8 around", "\xFF\xFE#v:5@v\xC3#url:http://d@url", "4.0", UpdateOutcome::NewVersion, nullptr},
        {"full-width newer", "#v:４.１@v#url:http://d/@url", "4.0", UpdateOutcome::NewVersion,
         "检测到有新版本.....V４.１"},
        {"full-width equal", "#v:４．０@v", "4.0", UpdateOutcome::UpToDate, "当前为最新版本 无需更新！V４．０"},
        {"full-width older", "#v:３．９@v", "4.0", UpdateOutcome::UpToDate, "当前为最新版本 无需更新！V３．９"},
        {"letters", "#v:abc@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"a v before", "#v:v4.1@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"an empty part", "#v:4..1@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"a dot at the end", "#v:4.@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"blanks only", "#v:   @v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"chinese digits", "#v:四.一@v", "4.0", UpdateOutcome::Failed, "检查更新失败！请稍后再试。"},
        {"ideographic full stop", "#v:4。0@v#url:http://d/@url", "4.1", UpdateOutcome::UpToDate,
         "当前为最新版本 无需更新！V4。0"},
        {"ideographic full stop newer", "#v:４。２@v#url:http://d/@url", "4.1", UpdateOutcome::NewVersion,
         "检测到有新版本.....V４。２"},
        {"ideographic comma", "#v:4、2@v#url:http://d/@url", "4.1", UpdateOutcome::Failed, nullptr},
        {"a word after a blank", "#v:4.2 beta@v#url:http://d/@url", "4.1", UpdateOutcome::Failed, nullptr},
        {"a hyphen", "#v:4.2-rc@v#url:http://d/@url", "4.1", UpdateOutcome::Failed, nullptr},
        {"a 10 kB version", "#v:4.2" + std::string(10240, 'x') + "@v#url:http://d/@url", "4.1", UpdateOutcome::Failed,
         nullptr},
    };
    for (const Case& c : cases) {
        const UpdateFeedFields fields = ReadUpdateFeedPage(c.page);
        const UpdateOutcome outcome = DecideUpdate(fields, c.installed);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        // A null text leaves the message unchecked, so those rows pin only the outcome.
        if (c.text) {
            EXPECT_EQ(UpdateOutcomeText(outcome, fields), Utf8ToAnsi(c.text)) << c.what;
        }
    }
    // The "s" literal keeps the embedded zero byte in the std::string. The empty notes show the
    // reader stops at that byte, so the "@s" after it is never reached.
    const UpdateFeedFields notes = ReadUpdateFeedPage("#s:第一行<br/>two<BR/>x\0#v:9@v@s"s);
    EXPECT_EQ(notes.notes, "") << "the page ends at its first zero byte";
    // Only the lowercase "<br/>" becomes a CRLF in the notes. "<BR/>" stays as written.
    EXPECT_EQ(ReadUpdateFeedPage("#s:第一行<br/>two<BR/>x@s").notes, Utf8ToAnsi("第一行\r\ntwo<BR/>x"));
}

}  // namespace
