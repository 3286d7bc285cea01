/*
 * Checks the parsing behind outgoing HTTP requests. ParseHttpUrl turns an http or https URL into
 * an HttpTarget (secure flag, host, port, path) or refuses it, SplitHeaderText breaks caller
 * header text into lines, and TargetUrl writes a target back as a URL.
 */
#include "platform/inet/HttpUrl.h"

#include <gtest/gtest.h>

namespace {

using orvo::inet::HttpTarget;
using orvo::inet::ParseHttpUrl;

TEST(HttpUrlTest, ReadsSchemeHostPortAndPath) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://Host:8080", false, "host", 8080, "/"},
        {"https://host/a?b=1", true, "host", 443, "/a?b=1"},
        {"HTTPS://a/?u=http://b/", true, "a", 443, "/?u=http://b/"},
        {"http://127.0.0.1:1/x", false, "127.0.0.1", 1, "/x"},
        {"http://h?q=1", false, "h", 80, "/?q=1"},
        {"http://[::1]:8080/p", false, "[::1]", 8080, "/p"},
        {"http://a.b-c_d.e:65535", false, "a.b-c_d.e", 65535, "/"},
    };
    for (const Case& c : cases) {
        const auto target = ParseHttpUrl(c.url);
        ASSERT_TRUE(target) << c.url;
        EXPECT_EQ(*target, (HttpTarget{c.secure, c.host, c.port, c.path})) << c.url;
    }
}

TEST(HttpUrlTest, RefusesWhatCouldSteerARequestElsewhere) {
    // Each URL here must give an empty result: another scheme or none, an empty host, user info, a
    // port of 0, above 65535 or not numeric, a space or control byte in host or path, an empty
    // label, a percent sign in the host, or an unclosed bracket.
    for (const char* url : {"ftp://host/", "file:///etc/passwd", "host/path", "//host/", "http://", "http://:80/",
                            "http://user@evil/", "http://a@b:80/", "http://host:0/", "http://host:65536/",
                            "http://host:8x/", "http://ho st/", "http://host/a b", "http://host/\r\nX: y",
                            "http://host/\x01", "http://a..b/", "http://ho%2Fst/", "http://[::1/"}) {
        EXPECT_FALSE(ParseHttpUrl(url)) << url;
    }
}

TEST(HttpUrlTest, HeaderTextSplitsAtCrLfAndRefusesOtherControlBytes) {
    // The blank line in the middle and the trailing CRLF are dropped rather than ending the text.
    const auto lines = orvo::inet::SplitHeaderText("Accept: */*\r\nReferer: http://a/\r\n\r\nX-A: 1\r\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"Accept: */*", "Referer: http://a/", "X-A: 1"}));
    // A bare LF or CR, a tab or other control byte, a missing colon, an empty name or a space in
    // the name refuses the whole text.
    for (const char* text : {"A: 1\nB: 2", "A: 1\rB: 2", "A: \x01", "A: 1\tB", "no colon", ": empty name", "A b: 1"}) {
        EXPECT_FALSE(orvo::inet::SplitHeaderText(text)) << text;
    }
}

TEST(HttpUrlTest, TargetUrlWritesThePortOnlyWhenNotTheSchemesOwn) {
    // The port is written only when it differs from the scheme's default, so https with port 80
    // keeps ":80".
    EXPECT_EQ(orvo::inet::TargetUrl({false, "h", 80, "/a"}), "http://h/a");
    EXPECT_EQ(orvo::inet::TargetUrl({true, "h", 443, "/"}), "https://h/");
    EXPECT_EQ(orvo::inet::TargetUrl({true, "h", 80, "/"}), "https://h:80/");
}

}  // namespace
