#include "companion/HttpClients.h"

#include <gtest/gtest.h>

#include "WebTestEnv.h"
#include "companion/HttpText.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/InetHooks.h"

namespace {

using orvo::test::HeaderLines;
using orvo::test::HeaderValue;
using orvo::test::RequestBody;
using orvo::test::RequestLine;
using orvo::test::StandinAnswer;

class HttpClientsTest : public orvo::test::StandinServerTest {
  protected:
    // The base SetUp runs before the timeouts are touched, so the shared server is in place first.
    void SetUp() override {
        StandinServerTest::SetUp();
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
    }

    // server_ belongs to the base fixture; the path is appended to its base address as given.
    static std::string Url(const std::string& path) { return server_->Base() + path; }

    // The header lines a client wrote itself: all but the transport's Host and Connection lines.
    static std::vector<std::string> OwnLines(const std::string& raw) {
        std::vector<std::string> out;
        for (const std::string& line : HeaderLines(raw)) {
            // Only a line's start is compared, so any Host or Connection line is dropped whatever
            // its value, and the remaining lines keep their order.
            if (!line.starts_with("Host:") && !line.starts_with("Connection:")) out.push_back(line);
        }
        return out;
    }
};

// With no headers argument HttpRequest writes five lines in a fixed order. With one, it puts the
// caller's text first and writes the whole block back into that string.
TEST_F(HttpClientsTest, HttpRequestSendsItsDefaultLinesInOrderAlsoForAGet) {
    StandinAnswer answer;
    answer.body = "body";
    ASSERT_TRUE(server_->Route("/lrc", answer));
    const std::string url = Url("/lrc?id=1");
    std::string returned_headers;
    // The seventh argument receives the reply's raw header text, which begins with the status
    // line.
    EXPECT_EQ(HttpRequest(url, 0, {}, nullptr, nullptr, nullptr, &returned_headers), "body");
    EXPECT_TRUE(returned_headers.starts_with("HTTP/1.1 200")) << returned_headers;
    // The caller's User-Agent takes the place of the default one; the other four defaults follow
    // it, and the Referer is the request URL itself.
    std::string headers = "User-Agent: Test";
    EXPECT_EQ(HttpRequest(url, 0, {}, nullptr, nullptr, &headers), "body");
    EXPECT_EQ(headers, "User-Agent: Test\r\nAccept: */*\r\nReferer: " + url +
                           "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");

    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /lrc?id=1 HTTP/1.1");
    EXPECT_EQ(OwnLines(requests[0]),
              (std::vector<std::string>{"User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", "Accept: */*",
                                        "Referer: " + url, "Accept-Language: zh-cn",
                                        "Content-Type: application/x-www-form-urlencoded"}));
    // Only the second request carries the caller's User-Agent line.
    EXPECT_EQ(HeaderValue(requests[1], "User-Agent"), "Test");
}

TEST_F(HttpClientsTest, HttpRequestWithCookiesKeepsThemItselfAndMergesTheAnswers) {
    StandinAnswer setter;
    setter.headers = {{"Set-Cookie", "sid=new; path=/"}, {"Set-Cookie", "t=9"}};
    ASSERT_TRUE(server_->Route("/c", setter));
    std::string cookies;  // given, empty: no Cookie line, the store is off
    std::string returned;
    (void)HttpRequest(Url("/c"), 0, {}, &cookies, &returned);
    EXPECT_EQ(returned, "sid=new;t=9");
    EXPECT_EQ(cookies, "sid=new; t=9");

    cookies = "sid=1; lang=en";
    (void)HttpRequest(Url("/c"), 1, "a=b", &cookies, &returned);
    EXPECT_EQ(cookies, "sid=new; t=9; lang=en");

    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(HeaderValue(requests[0], "Cookie"), "");
    EXPECT_EQ(HeaderValue(requests[1], "Cookie"), "sid=1; lang=en");
    EXPECT_EQ(RequestLine(requests[1]), "POST /c HTTP/1.1");
    EXPECT_EQ(RequestBody(requests[1]), "a=b");

    // A header block that does not fit the client's 5000 bytes gives no cookies.
    setter.headers.push_back({"X-Pad", std::string(5100, 'p')});
    ASSERT_TRUE(server_->Route("/c", setter));
    std::string raw;
    cookies.clear();
    (void)HttpRequest(Url("/c"), 0, {}, &cookies, &returned, nullptr, &raw);
    EXPECT_EQ(raw, std::string(5000, ' '));
    EXPECT_EQ(returned, "");
}

TEST_F(HttpClientsTest, SimpleAndPackedClientsPostWithTypeAndLength) {
    ASSERT_TRUE(server_->Route("/souge1.asp", StandinAnswer{}));
    const std::string url = Url("/souge1.asp");
    (void)HttpGetText(url, "POST", {}, nullptr, "gm=x");
    (void)HttpRequestPacked(url, "post", {}, {}, {}, {}, "gm=x");
    (void)HttpRequestPacked(url, "POST");  // an empty body adds neither line
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Only the first two requests had a body; the third is checked on its own below.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(OwnLines(requests[i]),
                  (std::vector<std::string>{"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
                                            std::string(kLongAcceptLine), "Referer: " + url, "Accept-Language: zh-cn",
                                            "Content-Type: application/x-www-form-urlencoded", "Content-Length: 4"}))
            << i;
        EXPECT_EQ(RequestBody(requests[i]), "gm=x");
    }
    // The empty-bodied POST carries no Content-Type value, and its Content-Length reads 0.
    EXPECT_EQ(HeaderValue(requests[2], "Content-Type"), "");
    EXPECT_EQ(HeaderValue(requests[2], "Content-Length"), "0");
}

TEST_F(HttpClientsTest, FailuresGiveTheClientsEmptyAnswers) {
    // Unsupported methods are refused without sending. The simple client returns
    // kSimpleFailureBytes zero bytes; the other clients return an empty string.
    EXPECT_EQ(HttpRequestSimple(Url("/x"), "PUT"), std::string(kSimpleFailureBytes, '\0'));
    EXPECT_EQ(HttpGetText(Url("/x"), "PUT"), "");
    EXPECT_EQ(HttpRequestPacked(Url("/x"), "DELETE"), "");
    EXPECT_TRUE(server_->Requests().empty());

    // Port 1 on the loopback address is used as a port with nothing listening, so these calls fail
    // at connect.
    const std::string closed = "http://127.0.0.1:1/x";
    EXPECT_EQ(HttpRequestSimple(closed), std::string(kSimpleFailureBytes, '\0'));
    std::string headers = "unchanged";
    // A failed packed request still overwrites the caller's header string, leaving it empty.
    EXPECT_EQ(HttpRequestPacked(closed, {}, {}, {}, {}, {}, {}, &headers), "");
    EXPECT_EQ(headers, "");
    EXPECT_EQ(HttpRequest(closed), "");
    EXPECT_EQ(ComHttpGet(closed), "");
    EXPECT_EQ(PlainHttpGet(closed), "");
    // Other schemes and hosts that are no plain names are refused before anything is sent.
    EXPECT_EQ(PlainHttpGet("ftp://127.0.0.1/x"), "");
    EXPECT_EQ(HttpGetText("http://a b/"), "");
    // An address carrying CR LF and one with a port above 65535 are both refused before any
    // request is written.
    EXPECT_EQ(HttpRequest(Url("/x") + "\r\nX-Injected: 1"), "");
    EXPECT_EQ(HttpRequest("http://127.0.0.1:70000/x"), "");
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(HttpClientsTest, SimpleAndPackedClientsShareTheCookieStore) {
    StandinAnswer setter;
    setter.headers = {{"Set-Cookie", "shared=abc; path=/"}};
    ASSERT_TRUE(server_->Route("/set", setter));
    ASSERT_TRUE(server_->Route("/echo", StandinAnswer{}));
    (void)HttpGetText(Url("/set"));
    (void)HttpRequestPacked(Url("/echo"));
    (void)HttpRequest(Url("/echo"), 0, {}, nullptr);  // no cookies argument: the store is used
    std::string own;
    (void)HttpRequest(Url("/echo"), 0, {}, &own);  // with one: the store is not used
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(HeaderValue(requests[1], "Cookie").find("shared=abc"), std::string::npos);
    EXPECT_NE(HeaderValue(requests[2], "Cookie").find("shared=abc"), std::string::npos);
    // A caller's own cookie string, even an empty one, keeps the store out, so no Cookie line is
    // sent.
    EXPECT_EQ(HeaderValue(requests[3], "Cookie"), "");

    // The packed reply's header text is cut to 1024 blanks when longer.
    setter.headers.push_back({"X-Pad", std::string(1100, 'p')});
    ASSERT_TRUE(server_->Route("/set", setter));
    std::string raw;
    (void)HttpRequestPacked(Url("/set"), {}, {}, {}, {}, {}, {}, &raw);
    EXPECT_EQ(raw, std::string(1024, ' '));
}

TEST_F(HttpClientsTest, PlainGetAndComGetSendOnlyTheirOwnLines) {
    StandinAnswer picture;
    // The body holds a zero byte, so a match shows both clients return binary bodies whole, past
    // that byte.
    picture.body = std::string("\x89PNG\0bytes", 10);
    ASSERT_TRUE(server_->Route("/pic", picture));
    // The plain client sends HTTP/1.0, drops the fragment but keeps the query, and writes only
    // User-Agent and Accept.
    EXPECT_EQ(PlainHttpGet(Url("/pic/480/a.jpg?x=1#frag")), picture.body);
    EXPECT_EQ(ComHttpGet(Url("/pic?q")), picture.body);
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /pic/480/a.jpg?x=1 HTTP/1.0");
    EXPECT_EQ(
        OwnLines(requests[0]),
        (std::vector<std::string>{"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*"}));
    // The COM client sends HTTP/1.1 and writes no User-Agent or Referer of its own.
    EXPECT_EQ(RequestLine(requests[1]), "GET /pic?q HTTP/1.1");
    EXPECT_EQ(HeaderValue(requests[1], "User-Agent"), "");
    EXPECT_EQ(HeaderValue(requests[1], "Referer"), "");
}

TEST_F(HttpClientsTest, TheSimpleClientHandlesWindowMessagesWhileItReads) {
    StandinAnswer slow;
    slow.body = "late";
    slow.delay_ms = 50;
    ASSERT_TRUE(server_->Route("/slow", slow));
    bool in_call = false;
    bool ran_during_call = false;
    // The task is posted before the call and copies in_call when it runs. It can see true only if
    // the client pumps the UI queue while it waits for the answer delayed by 50 ms.
    UiTaskQueue::Post([&] { ran_during_call = in_call; });
    in_call = true;
    EXPECT_EQ(HttpGetText(Url("/slow")), "late");
    in_call = false;
    EXPECT_TRUE(ran_during_call);
}

TEST_F(HttpClientsTest, ATimeOutEndsAHeldAnswer) {
    // These timeouts replace the zeros from SetUp. A held answer never completes by itself, so
    // each client has to give up and return empty.
    orvo::testing::SetInetTimeoutsForTesting(2000, 300);
    StandinAnswer held;
    held.hold = "h";
    ASSERT_TRUE(server_->Route("/held", held));
    EXPECT_EQ(HttpRequest(Url("/held")), "");
    EXPECT_EQ(HttpGetText(Url("/held")), "");
    EXPECT_EQ(HttpRequestPacked(Url("/held")), "");
    EXPECT_EQ(ComHttpGet(Url("/held")), "");
    // The held answer is released once every client has returned.
    ASSERT_TRUE(server_->Release("h"));
}

}  // namespace
