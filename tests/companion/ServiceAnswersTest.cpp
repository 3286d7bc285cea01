/*
 * Checks how raw service answers become usable values: a portrait address from a JSON answer,
 * lyric hits with download addresses from the index answer, and a result link and id value from
 * the site's pages. Unusable or malformed input gives an empty string, an empty list or nullopt
 * rather than failing.
 */
#include "companion/ServiceAnswers.h"

#include <gtest/gtest.h>

#include "companion/LyricsServices.h"
#include "companion/SearchText.h"

namespace {

// The first "url" value wins; its "\/" escapes become "/" and every "/120/" becomes "/480/", while
// a spaced or unterminated value gives "".
TEST(ServiceAnswersTest, PortraitAddressRewritesEscapesAndSize) {
    struct Case {
        const char* answer;
        const char* address;
    };
    const Case cases[] = {
        {R"({"url":"x\/120\/a.jpg"})", "x/480/a.jpg"},
        {R"({"data":{"url":"http:\/\/h\/120\/p\/120\/b.png","url":"second"}})", "http://h/480/p/480/b.png"},
        {R"({"url": "spaced"})", ""},
        {R"({"status":0,"data":[]})", ""},
        {R"({"url":"unterminated)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PortraitAddress(c.answer), c.address) << c.answer;
}

TEST(ServiceAnswersTest, IndexAnswerHitsWithAmpersandsAndMissingAttributes) {
    // Every lrc element becomes a hit, even with attributes missing, and "&amp;" is decoded in any
    // letter case.
    const auto hits = ParseLyricsIndexAnswer(
        R"(<result><lrc id="7" artist="X&amp;Y" title="A&AMP;B"></lrc><lrc title="only"></lrc><lrc id="1&2#x" artist="" title=""></lrc></result>)",
        "http://i");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].artist, "X&Y");
    EXPECT_EQ(hits[0].title, "A&B");
    EXPECT_TRUE(hits[0].url.starts_with("http://i/dll/lyricsvr.dll?dl?Id=7&Code="));
    EXPECT_EQ(hits[1].artist, "");
    EXPECT_EQ(hits[1].url,
              "http://i/dll/lyricsvr.dll?dl?Id=&Code=" +
                  std::to_string(LyricsRequestCode(0, std::span(reinterpret_cast<const uint8_t*>("only"), 4))));
    // The id is percent-encoded in the address, so '&' and '#' cannot break the query.
    EXPECT_TRUE(hits[2].url.starts_with("http://i/dll/lyricsvr.dll?dl?Id=1%262%23x&Code=")) << hits[2].url;
    EXPECT_TRUE(ParseLyricsIndexAnswer("<html>busy</html>", "http://i").empty());
}

TEST(ServiceAnswersTest, SiteSearchPageAndLyricsPage) {
    const std::string row = std::string(34, ' ') + "</TR>";
    SiteSearchPage page = ReadSiteSearchPage("<TR>" + row + "<TR>   <a href=\"/geci.asp?id=1\">x</a>" + row);
    EXPECT_TRUE(page.has_row);
    EXPECT_EQ(page.link, "/geci.asp?id=1");
    EXPECT_FALSE(ReadSiteSearchPage("<html>none</html>").has_row);
    for (const char* link : {"//evil/x", "http://evil/x", "/a b", "@evil/x", "\x01"}) {
        // Links that leave the site or hold a space or control byte are rejected: the row is still
        // found, but the link stays empty.
        page = ReadSiteSearchPage("<TR>" + row + "   <a href=\"" + link + "\">");
        EXPECT_TRUE(page.has_row);
        EXPECT_EQ(page.link, "") << link;
    }
    EXPECT_EQ(ReadIdGcValue(R"(<input name="id_gc" value="4711">)"), "4711");
    EXPECT_EQ(ReadIdGcValue(R"(<input name="id_gc">)"), std::nullopt);
    EXPECT_EQ(ReadIdGcValue("nothing"), std::nullopt);
}

}  // namespace
