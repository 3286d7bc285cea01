/*
 * Drives the WinINet calls end to end against one local StandinServer that has a plain and a TLS
 * port. The tests check bodies, raw headers, status queries, errors, redirects, certificates,
 * cookies, POST bodies, the answer size cap and when libcurl is loaded. The suite creates the
 * server once, with a certificate folder in the temp directory named after the process id. Each
 * test starts from an emptied route table and request log with the time-out and trust hooks
 * cleared, and TearDown clears them again along with the libcurl name. Request runs one whole
 * open, connect, open, send, read, query and close sequence and gathers what it saw into a Result.
 */
#include "platform/inet/WinInet.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "StandinServer.h"
#include "platform/inet/HttpEngine.h"
#include "platform/inet/InetLimits.h"
#include "platform/kernel/Log.h"
#include "platform/testing/InetHooks.h"

namespace {

using orvo::test::StandinAnswer;

// What one Request saw: whether the send succeeded, GetLastError taken right after a failed send,
// the body as read, the raw CRLF header block, and the status both as a number and as text.
struct Result {
    bool sent = false;
    DWORD error = 0;
    std::string body;
    std::string headers;
    DWORD status = 0;
    std::string status_text;
};

class WinInetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps concurrent runs of the suite from sharing a certificate folder;
        // TearDownTestSuite removes the folder whole.
        cert_folder_ = std::filesystem::temp_directory_path() / ("orvo-inet-" + std::to_string(getpid()));
        server_ = new orvo::test::StandinServer();
        ASSERT_TRUE(server_->Start(cert_folder_.string()));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        std::filesystem::remove_all(cert_folder_);
    }
    void SetUp() override {
        // Tests count server_->Requests(), so each must start from an empty log; 0, 0 and "" are
        // the values the tests use to undo their own hook settings.
        ASSERT_TRUE(server_->Reset());
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
        orvo::testing::TrustCertificateFileForTesting("");
    }
    void TearDown() override {
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
        orvo::testing::TrustCertificateFileForTesting("");
        orvo::testing::UseCurlLibraryForTesting("");
    }

    // One whole request through the WinINet calls, read in chunks of `chunk` bytes.
    static Result Request(const std::string& verb, const std::string& path, DWORD flags = INTERNET_FLAG_RELOAD,
                          const std::string& headers = {}, int port = 0, const std::string& body = {},
                          DWORD chunk = 7) {
        Result r;
        HINTERNET root = InternetOpenA("Agent/1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        // A port of 0 selects the server's plain port.
        HINTERNET connection =
            InternetConnectA(root, "127.0.0.1", static_cast<INTERNET_PORT>(port ? port : server_->port()), nullptr,
                             nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request =
            HttpOpenRequestA(connection, verb.c_str(), path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0);
        EXPECT_NE(request, nullptr);
        // Headers go with their explicit length, and an empty body goes as a null pointer with
        // length 0.
        r.sent = HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                  body.empty() ? nullptr : const_cast<char*>(body.data()),
                                  static_cast<DWORD>(body.size())) != FALSE;
        // The error is read at once, before the read and query calls below can change the last
        // error.
        if (!r.sent) r.error = GetLastError();
        // The default chunk of 7 bytes makes every body take several reads; reading stops at the
        // first call that fails or returns 0 bytes.
        std::string buffer(chunk, '\0');
        DWORD read = 0;
        while (InternetReadFile(request, buffer.data(), chunk, &read) && read > 0) r.body.append(buffer.data(), read);
        char raw[4096];
        DWORD length = sizeof raw;
        // On success length holds the count written, so the headers are assigned by that count and
        // not by the buffer size.
        if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &length, nullptr)) r.headers.assign(raw, length);
        // The numeric status query writes a DWORD, so length must be that size; its result is
        // ignored because status stays 0 when the query fails.
        length = sizeof r.status;
        (void)HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &r.status, &length, nullptr);
        // Each query overwrites length, so it is reset to the buffer size before the text query.
        length = sizeof raw;
        if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, raw, &length, nullptr)) r.status_text.assign(raw, length);
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(root);
        return r;
    }

    // Shared by every test in the suite, created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static orvo::test::StandinServer* server_;
    static std::filesystem::path cert_folder_;
};

orvo::test::StandinServer* WinInetTest::server_ = nullptr;
std::filesystem::path WinInetTest::cert_folder_;

TEST_F(WinInetTest, BodyOfAnyStatusInChunksAndTheFinalHeaders) {
    StandinAnswer answer;
    answer.status = 404;
    answer.headers = {{"X-Thing", "1"}};
    answer.body = "not here, but a body all the same";
    ASSERT_TRUE(server_->Route("/missing", answer));
    // The header text has no trailing CRLF, yet both lines must reach the server.
    const Result r = Request("GET", "/missing?x=1", INTERNET_FLAG_RELOAD, "Accept: */*\r\nX-Test: a");
    ASSERT_TRUE(r.sent);
    EXPECT_EQ(r.body, answer.body);
    EXPECT_TRUE(r.headers.starts_with("HTTP/1.1 404")) << r.headers;
    EXPECT_EQ(r.status, 404u);
    EXPECT_EQ(r.status_text, "404");
    EXPECT_NE(r.headers.find("X-Thing: 1\r\n"), std::string::npos);
    // The raw header block runs from the status line through the blank line that ends it.
    EXPECT_TRUE(r.headers.ends_with("\r\n\r\n"));
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(orvo::test::RequestLine(requests[0]), "GET /missing?x=1 HTTP/1.1");
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "User-Agent"), "Agent/1");
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "X-Test"), "a");
    // No Accept-Encoding is added on the caller's behalf.
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "Accept-Encoding"), "");
}

bool CurlMapped() {
    // RTLD_NOLOAD only finds a libcurl.so.4 that is already mapped and never loads one; the
    // reference this takes is dropped at once.
    void* handle = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

TEST_F(WinInetTest, LibcurlIsLoadedByTheFirstRequestWhichIsAnswered) {
    // Run alone (as ctest runs each test), nothing before the first request has mapped libcurl.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(CurlMapped());
    }
    // An empty name selects the libcurl the build uses.
    orvo::testing::UseCurlLibraryForTesting("");
    StandinAnswer answer;
    answer.body = "first";
    ASSERT_TRUE(server_->Route("/first", answer));
    const Result r = Request("GET", "/first");
    ASSERT_TRUE(r.sent) << r.error;
    EXPECT_EQ(r.body, "first");
    EXPECT_TRUE(CurlMapped());
}

TEST_F(WinInetTest, ALibcurlThatCannotBeLoadedFailsEveryRequestAndSaysWhy) {
    // The process id keeps concurrent runs from reading each other's log, and any old file of that
    // name is removed first.
    const std::string log = "/tmp/orvo-inet-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(log.c_str());
    orvo::SetLogTarget(log);
    orvo::testing::UseCurlLibraryForTesting("libcurl.so.0-not-installed");
    StandinAnswer answer;
    answer.body = "unreached";
    ASSERT_TRUE(server_->Route("/unreached", answer));
    // Two failing attempts show that every request fails and let the check below prove the reason
    // is logged once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Result r = Request("GET", "/unreached");
        EXPECT_FALSE(r.sent);
        EXPECT_EQ(r.error, ERROR_INTERNET_INTERNAL_ERROR);
        EXPECT_TRUE(r.body.empty());
    }
    orvo::SetLogTarget("");
    std::stringstream lines;
    lines << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(lines.str().find("inet: no network: libcurl could not be loaded (libcurl.so.0-not-installed"),
              std::string::npos)
        << lines.str();
    // One line, however many requests fail.
    EXPECT_EQ(lines.str().find("no network", lines.str().find("no network") + 1), std::string::npos) << lines.str();
    // The server saw nothing, so the failure comes before any connection is made.
    EXPECT_TRUE(server_->Requests().empty());

    // The built libcurl answers again.
    orvo::testing::UseCurlLibraryForTesting("");
    const Result r = Request("GET", "/unreached");
    ASSERT_TRUE(r.sent) << r.error;
    EXPECT_EQ(r.body, "unreached");
}

TEST_F(WinInetTest, RawHeadersThatDoNotFitLeaveTheBufferUntouched) {
    ASSERT_TRUE(server_->Route("/h", StandinAnswer{}));
    HINTERNET root = InternetOpenA("A", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(root, "127.0.0.1", static_cast<INTERNET_PORT>(server_->port()), nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/h", "HTTP/1.1", nullptr, nullptr, 0, 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    // The too-small buffer is filled with spaces so that any partial write would show.
    std::string small(10, ' ');
    DWORD length = 10;
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, small.data(), &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, std::string(10, ' '));
    // After ERROR_INSUFFICIENT_BUFFER, length holds the size needed.
    EXPECT_GT(length, 10u);
    std::string fits(length, ' ');
    EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, fits.data(), &length, nullptr));
    // On success length leaves out the terminating zero, so it is one less than the size the
    // failed query asked for.
    EXPECT_EQ(fits.size(), length + 1);
    // read starts at 1, so the check below proves the call writes 0 at the end of an empty body.
    DWORD read = 1;
    char byte;
    EXPECT_TRUE(InternetReadFile(request, &byte, 1, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(InternetCloseHandle(request));
    // A second close of the same handle fails.
    EXPECT_FALSE(InternetCloseHandle(request));
    InternetCloseHandle(connection);
    InternetCloseHandle(root);
}

TEST_F(WinInetTest, RefusesBeforeSendingWhatCouldChangeTheRequest) {
    HINTERNET root = InternetOpenA("A", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Hosts with a space, a slash, an at sign, nothing at all, or CR LF are refused at connect
    // time with ERROR_INTERNET_INVALID_URL.
    for (const char* host : {"a b", "evil.com/x", "h@x", "", "h\r\nX: 1"}) {
        EXPECT_EQ(InternetConnectA(root, host, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr) << host;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    }
    HINTERNET connection = InternetConnectA(root, "127.0.0.1", static_cast<INTERNET_PORT>(server_->port()), nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // A path must start with "/" and carry no space, CR LF or DEL byte.
    for (const char* path : {"a", "/a b", "/a\r\nX: 1", "//x\x7f"}) {
        EXPECT_EQ(HttpOpenRequestA(connection, "GET", path, "HTTP/1.1", nullptr, nullptr, 0, 0), nullptr) << path;
    }
    EXPECT_EQ(HttpOpenRequestA(connection, "G T", "/", "HTTP/1.1", nullptr, nullptr, 0, 0), nullptr);
    InternetCloseHandle(connection);
    InternetCloseHandle(root);

    // A bare LF in the caller's header text fails the send, and the server log shows no request at
    // all.
    const Result r = Request("GET", "/", INTERNET_FLAG_RELOAD, "Referer: http://a/\nHost: evil");
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, ERROR_INTERNET_INVALID_URL);
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(WinInetTest, FailuresCarryTheirWinInetErrors) {
    // The second value is the whole-answer limit that LastFailure quotes as 400 ms.
    orvo::testing::SetInetTimeoutsForTesting(2000, 400);
    StandinAnswer never;
    never.never = true;
    ASSERT_TRUE(server_->Route("/never", never));
    Result r = Request("GET", "/never");
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, ERROR_INTERNET_TIMEOUT);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(orvo::inet::LastFailure(), "no whole answer within the 400 ms time-out");

    StandinAnswer slow;  // every piece in time, the whole too late
    slow.body = std::string(40, 'x');
    // Four pieces 250 ms apart need at least 750 ms in all, past the 400 ms limit, while no single
    // gap reaches it.
    slow.pieces = 4;
    slow.piece_delay_ms = 250;
    ASSERT_TRUE(server_->Route("/slow", slow));
    r = Request("GET", "/slow");
    EXPECT_EQ(r.error, ERROR_INTERNET_TIMEOUT);

    orvo::testing::SetInetTimeoutsForTesting(0, 0);
    // A port nothing listens on: the stand-in's own, bound and closed again by nobody; use port 1.
    r = Request("GET", "/", INTERNET_FLAG_RELOAD, {}, 1);
    EXPECT_EQ(r.error, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(WinInetTest, AnAnswerOverTheCapIsAFailureWithNothingKept) {
    StandinAnswer big;
    // One byte over kMaxAnswerBytes; a chunk of 1 << 20 keeps the read loop short.
    big.body = std::string(orvo::inet::kMaxAnswerBytes + 1, 'b');
    ASSERT_TRUE(server_->Route("/big", big));
    Result r = Request("GET", "/big", INTERNET_FLAG_RELOAD, {}, 0, {}, 1 << 20);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, ERROR_INTERNET_CONNECTION_ABORTED);
    // The body is empty because the answer is dropped whole, not cut at the cap.
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(orvo::inet::LastFailure(), "the answer went over the 16 MiB cap; nothing of it is kept");

    big.body.pop_back();  // exactly the cap is still an answer
    ASSERT_TRUE(server_->Route("/big", big));
    r = Request("GET", "/big", INTERNET_FLAG_RELOAD, {}, 0, {}, 1 << 20);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.body.size(), orvo::inet::kMaxAnswerBytes);
}

TEST_F(WinInetTest, RedirectsFollowTheFlagsAndTheSchemeRules) {
    StandinAnswer target;
    target.body = "arrived";
    ASSERT_TRUE(server_->Route("/target", target));
    StandinAnswer hop;
    hop.redirect = server_->Base() + "/target";
    ASSERT_TRUE(server_->Route("/hop", hop));

    // The redirect is followed by default, so the headers are those of the final 200 answer.
    Result r = Request("GET", "/hop");
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.body, "arrived");
    EXPECT_TRUE(r.headers.starts_with("HTTP/1.1 200"));

    // With INTERNET_FLAG_NO_AUTO_REDIRECT the 302 itself is the answer.
    r = Request("GET", "/hop", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_TRUE(r.sent);
    EXPECT_TRUE(r.headers.starts_with("HTTP/1.1 302"));

    struct Case {
        std::string location;
        DWORD flags;
        DWORD error;
    };
    // Each Location makes the send fail with its own error: http to https, a scheme other than
    // HTTP, and a route that redirects to itself.
    const Case refused[] = {
        {server_->TlsBase() + "/target", INTERNET_FLAG_RELOAD, ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR},
        {"ftp://127.0.0.1/x", INTERNET_FLAG_RELOAD, ERROR_HTTP_REDIRECT_FAILED},
        {"file:///etc/passwd", INTERNET_FLAG_RELOAD, ERROR_HTTP_REDIRECT_FAILED},
        {server_->Base() + "/loop", INTERNET_FLAG_RELOAD, ERROR_HTTP_REDIRECT_FAILED},
    };
    StandinAnswer loop;
    loop.redirect = server_->Base() + "/loop";
    // The /loop route redirects to itself, so following it never reaches an answer.
    ASSERT_TRUE(server_->Route("/loop", loop));
    for (const Case& c : refused) {
        hop.redirect = c.location;
        // Each case replaces the answer for /hop before the request.
        ASSERT_TRUE(server_->Route("/hop", hop));
        r = Request("GET", "/hop", c.flags);
        EXPECT_FALSE(r.sent) << c.location;
        EXPECT_EQ(r.error, c.error) << c.location;
    }
}

TEST_F(WinInetTest, ARedirectedPostDropsItsBodyAndItsLinesOnlyWhenTheMethodChanges) {
    StandinAnswer target;
    target.body = "arrived";
    ASSERT_TRUE(server_->Route("/target", target));
    struct Case {
        int code;
        const char* method;  // of the request that follows
        bool keeps_body;
    };
    // After 301, 302 and 303 the POST becomes a GET with no body, Content-Length or Content-Type.
    // After 307 and 308 the POST is repeated with all three.
    for (const Case c : {Case{301, "GET", false},
                         {302, "GET", false},
                         {303, "GET", false},
                         {307, "POST", true},
                         {308, "POST", true}}) {
        SCOPED_TRACE(c.code);
        // Clearing the log leaves only this case's POST and its follow-up, so the follow-up is
        // requests[1].
        ASSERT_TRUE(server_->ClearLog());
        StandinAnswer hop;
        hop.status = c.code;
        hop.redirect = server_->Base() + "/target";
        ASSERT_TRUE(server_->Route("/form", hop));
        orvo::testing::SetInetTimeoutsForTesting(2000, 5000);  // a follow-up that waits for a body fails
        const Result r =
            Request("POST", "/form", INTERNET_FLAG_RELOAD,
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 4\r\nX-Kept: 1", 0, "gm=x");
        EXPECT_TRUE(r.sent);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.body, "arrived");
        const auto requests = server_->Requests();
        ASSERT_EQ(requests.size(), 2u);
        const std::string& next = requests[1];
        EXPECT_EQ(orvo::test::RequestLine(next), std::string(c.method) + " /target HTTP/1.1");
        EXPECT_EQ(orvo::test::RequestBody(next), c.keeps_body ? "gm=x" : "");
        // Other caller headers are kept whether or not the method changes.
        EXPECT_EQ(orvo::test::HeaderValue(next, "X-Kept"), "1");
        bool length = false, type = false;
        for (const std::string& line : orvo::test::HeaderLines(next)) {
            length = length || line.starts_with("Content-Length:");
            type = type || line.starts_with("Content-Type:");
        }
        EXPECT_EQ(length, c.keeps_body);
        EXPECT_EQ(type, c.keeps_body);
        if (c.keeps_body) {
            EXPECT_EQ(orvo::test::HeaderValue(next, "Content-Length"), "4");
            EXPECT_EQ(orvo::test::HeaderValue(next, "Content-Type"), "application/x-www-form-urlencoded");
        }
    }
}

TEST_F(WinInetTest, CertificatesAreCheckedAndATrustedOneIsAnswered) {
    ASSERT_GT(server_->tls_port(), 0);
    StandinAnswer hello;
    hello.body = "secure hello";
    ASSERT_TRUE(server_->Route("/tls", hello));
    // Until its certificate is trusted, the server's certificate is refused with
    // ERROR_INTERNET_INVALID_CA.
    Result r = Request("GET", "/tls", INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, {}, server_->tls_port());
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, ERROR_INTERNET_INVALID_CA);

    // Trusting the file the server reports makes the same request succeed.
    orvo::testing::TrustCertificateFileForTesting(server_->certificate());
    r = Request("GET", "/tls", INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, {}, server_->tls_port());
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.body, "secure hello");

    // https to http is never followed.
    StandinAnswer down;
    down.redirect = server_->Base() + "/tls";
    ASSERT_TRUE(server_->Route("/down", down));
    r = Request("GET", "/down", INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, {}, server_->tls_port());
    EXPECT_EQ(r.error, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
}

TEST_F(WinInetTest, CookiesGoBackOnlyToTheirHostAndNotWithNoCookies) {
    StandinAnswer setter;
    setter.headers = {{"Set-Cookie", "fromanswer=1; path=/"}};
    ASSERT_TRUE(server_->Route("/set", setter));
    ASSERT_TRUE(server_->Route("/echo", StandinAnswer{}));
    ASSERT_TRUE(Request("GET", "/set").sent);
    // A cookie added for the server's own host and port joins the one that /set sent back.
    ASSERT_TRUE(InternetSetCookieA(("http://127.0.0.1:" + std::to_string(server_->port()) + "/").c_str(), "added",
                                   "2; path=/"));
    // A cookie for another host is stored but must not be sent here; a domain attribute naming
    // another host is refused, and so is a URL whose scheme is not HTTP.
    ASSERT_TRUE(InternetSetCookieA("http://other.test/", "foreign", "3"));
    EXPECT_FALSE(InternetSetCookieA("http://127.0.0.1/", "stolen", "4; domain=other.test"));
    EXPECT_FALSE(InternetSetCookieA("ftp://127.0.0.1/", "x", "1"));

    ASSERT_TRUE(Request("GET", "/echo").sent);
    ASSERT_TRUE(Request("GET", "/echo", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES).sent);
    const auto requests = server_->Requests();
    // The three requests are /set, /echo with cookies, and /echo with INTERNET_FLAG_NO_COOKIES,
    // which must carry no Cookie header.
    ASSERT_EQ(requests.size(), 3u);
    const std::string sent = orvo::test::HeaderValue(requests[1], "Cookie");
    EXPECT_NE(sent.find("fromanswer=1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("added=2"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("foreign"), std::string::npos) << sent;
    EXPECT_EQ(orvo::test::HeaderValue(requests[2], "Cookie"), "");
}

TEST_F(WinInetTest, PostSendsItsBodyWithItsLength) {
    ASSERT_TRUE(server_->Route("/form", StandinAnswer{}));
    // Content-Length comes from the body, and no Expect header is added.
    ASSERT_TRUE(Request("POST", "/form", INTERNET_FLAG_RELOAD, "Content-Type: x/y", 0, "gm=x").sent);
    // The second POST has no body, and no Content-Type may be added to it.
    ASSERT_TRUE(Request("POST", "/form", INTERNET_FLAG_RELOAD, "Accept: */*").sent);
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(orvo::test::RequestBody(requests[0]), "gm=x");
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "Content-Length"), "4");
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "Content-Type"), "x/y");
    EXPECT_EQ(orvo::test::HeaderValue(requests[0], "Expect"), "");
    EXPECT_EQ(orvo::test::HeaderValue(requests[1], "Content-Type"), "");  // none that the caller did not write
}

}  // namespace
