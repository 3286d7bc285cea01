/*
 * Table-driven checks of the text helpers the HTTP clients use: URL parsing, text between markers,
 * header and cookie text, and UTF-8 to code-page conversion. Non-ASCII inputs go through Ansi, so
 * expected and actual bytes share the code page.
 */
#include "companion/HttpText.h"

#include <gtest/gtest.h>

#include "platform/kernel/CodePage.h"

namespace {

std::string Ansi(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

TEST(HttpTextTest, UrlRoutinesReadHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        const char* http_host;
        int http_port;
        const char* http_path;
    };
    // Both URL families give the same answers. A missing scheme means port 80, https means 443,
    // the host is lower-cased, and the path keeps its case and query. An empty path becomes '/',
    // and a port such as 81.5 is read only up to its first non-digit.
    const Case cases[] = {
        {"https://host/a?b=1", "host", 443, "/a?b=1", "host", 443, "/a?b=1"},
        {"http://Host:8080", "host", 8080, "/", "host", 8080, "/"},
        {"https://a/?u=http://b/", "a", 443, "/?u=http://b/", "a", 443, "/?u=http://b/"},
        {"HTTP://Example.COM/Path/X", "example.com", 80, "/Path/X", "example.com", 80, "/Path/X"},
        {"host.test/p", "host.test", 80, "/p", "host.test", 80, "/p"},
        {"https://h:8443/x", "h", 8443, "/x", "h", 8443, "/x"},
        {"http://h:81.5/x", "h", 81, "/x", "h", 81, "/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHostName(c.url), c.host) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
        EXPECT_EQ(HttpUrlHost(c.url), c.http_host) << c.url;
        EXPECT_EQ(HttpUrlPort(c.url), c.http_port) << c.url;
        EXPECT_EQ(HttpUrlPath(c.url), c.http_path) << c.url;
    }
    // With the second argument true, the host keeps its port.
    EXPECT_EQ(UrlHostName("http://Host:8080/x", true), "host:8080");
    EXPECT_EQ(HttpUrlHost("http://Host:8080/x", true), "host:8080");
}

TEST(HttpTextTest, ExtractBetweenAndItsSiblings) {
    EXPECT_EQ(ExtractBetween("a=\"v\";", "a=" + Ansi("#引号"), Ansi("#引号")), "v");
    EXPECT_EQ(ExtractBetween("<x>1</x><x>2</x>", "<x>", "</x>"), "1");
    // Starting at offset 5 skips the first <x>, so the second pair matches.
    EXPECT_EQ(ExtractBetween("<x>1</x><x>2</x>", "<x>", "</x>", 5), "2");
    EXPECT_EQ(ExtractBetween("no marks", "<x>", "</x>"), "");
    EXPECT_EQ(ExtractBetween("<x>open", "<x>", "</x>"), "");
    // The fifth argument makes the marker search ignore case; without it the upper-case tags are
    // not found.
    EXPECT_EQ(ExtractBetween("<X>i</X>", "<x>", "</x>", 0, true), "i");
    EXPECT_EQ(ExtractBetween("<X>i</X>", "<x>", "</x>"), "");

    EXPECT_EQ(TextAfterColon("User-Agent:  Test "), "Test");
    // Full-width blanks are trimmed along with ASCII blanks.
    EXPECT_EQ(TextAfterColon(Ansi("A:　宽　")), Ansi("宽"));
    EXPECT_EQ(TextAfterColon("no colon"), "");
    EXPECT_EQ(CookieName(" sid =1"), "sid");
    EXPECT_EQ(CookieName("flag"), "flag");
    // Later repeats are removed and first occurrences keep their order.
    EXPECT_EQ(RemoveDuplicateParts("a; b; a; c; b", "; "), "a; b; c");
    EXPECT_EQ(RemoveDuplicateParts("", "; "), "");
}

TEST(HttpTextTest, MergeCookiesKeepsNewPairsFirstAndDropsDeletedOnes) {
    struct Case {
        const char* stored;
        const char* fresh;
        const char* merged;
        const char* fresh_after;
    };
    // A fresh "deleted" value removes that name from the merged set, and fresh is rewritten joined
    // by ';' with no blanks. Duplicates already stored shrink to the first one.
    const Case cases[] = {
        {"sid=1; lang=en", "sid=deleted; t=9", "t=9; lang=en", "sid=deleted;t=9"},
        {"a=1;a=2", "", "a=1", ""},
        {"", "x=1; y=2", "x=1; y=2", "x=1;y=2"},
        {"a=1", "a=1", "a=1", "a=1"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string stored = c.stored;
        std::string fresh = c.fresh;
        EXPECT_EQ(MergeCookies(stored, fresh), c.merged) << c.stored << " + " << c.fresh;
        EXPECT_EQ(stored, c.merged);
        EXPECT_EQ(fresh, c.fresh_after);
    }
}

TEST(HttpTextTest, CookiesOfHeadersTakesEachSetCookieLine) {
    EXPECT_EQ(CookiesOfHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX: y\r\n\r\n"),
              "a=1; b=2");
    EXPECT_EQ(CookiesOfHeaders("HTTP/1.1 200 OK\r\n\r\n"), "");
    // A block of 5000 blanks, the form an overlong header block arrives in, yields no cookies.
    EXPECT_EQ(CookiesOfHeaders(std::string(5000, ' ')), "");
}

TEST(HttpTextTest, Utf8BytesToTextGivesAnsiUpToTheFirstZero) {
    EXPECT_EQ(Utf8BytesToText("\xE5\x91\xA8 ok", "UTF-8"), Ansi("周 ok"));
    // The conversion stops at the first zero byte.
    EXPECT_EQ(Utf8BytesToText(std::string("ab\0cd", 5), "utf-8"), "ab");
    EXPECT_EQ(Utf8BytesToText("\xF0\x9F\x8E\xB5", "UTF-8"), Ansi("🎵"));  // kept whole as four bytes
    EXPECT_EQ(Ansi("🎵").size(), 4u);
}

}  // namespace
