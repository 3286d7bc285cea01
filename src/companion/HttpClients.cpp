/*
 * Sends HTTP requests through several clients, each with its own rules. HttpRequest builds its own
 * header text and manages cookies through its parameters. HttpRequestSimple and HttpRequestWorker
 * share OpenRootMsie6, SendSimple and StoreCookiesOfHeaders; the first pumps the calling thread's
 * messages while it reads, and the second reads its request from a packed record and writes its
 * reply back into it, which HttpRequestPacked wraps. ComHttpGet and PlainHttpGet go through
 * orvo::inet::PerformHttp instead. Each WinINet request keeps its handles in an InetHandles, so
 * every early return closes whatever was opened.
 */
#include "companion/HttpClients.h"

#include <memory>
#include <optional>

#include "companion/HttpText.h"
#include "platform/inet/HttpEngine.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/Message.h"

namespace {

// The three WinINet handles of one request, closed together however the request ends.
struct InetHandles {
    HINTERNET root = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;

    InetHandles() = default;
    // Copying is deleted so that no two objects close the same handles.
    InetHandles(const InetHandles&) = delete;
    InetHandles& operator=(const InetHandles&) = delete;
    // Closes the request first and the root last, each handle before the one it was opened from. A
    // handle still null because an earlier step failed is skipped.
    ~InetHandles() {
        for (HINTERNET h : {request, connection, root}) {
            if (h != nullptr) (void)InternetCloseHandle(h);
        }
    }
};

// The failed send's error for the log; a time-out and a broken or over-long answer with the layer's
// words, which name the limit met. Read before anything else sets the thread's last error.
std::string SendFailure() {
    const DWORD error = GetLastError();
    std::string text = "error " + std::to_string(error);
    // Only these two errors get the layer's text added; any other error logs only "error " and its
    // number.
    if (error == ERROR_INTERNET_TIMEOUT || error == ERROR_INTERNET_CONNECTION_ABORTED) {
        text += ": " + orvo::inet::LastFailure();
    }
    return text;
}

// The calling thread's pending window messages, as a window of that thread expects between reads.
void HandlePendingMessages() {
    MSG msg{};
    // Removes each queued message of any window of this thread and dispatches it, until the queue
    // is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the loop that waits for it
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Appends the answer in chunks of `chunk` bytes until a read fails or returns 0 bytes, so a
// failure mid-answer returns what had arrived: three full reads of 1024 and then a failure give
// 3072 bytes. With handle_messages, the thread's messages are pumped before every read, so windows
// of a calling UI thread keep responding during a long download.
std::string ReadBody(HINTERNET request, DWORD chunk, bool handle_messages) {
    std::string body;
    std::string buffer(chunk, '\0');
    while (true) {
        if (handle_messages) HandlePendingMessages();
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), chunk, &read) || read == 0) break;
        body.append(buffer.data(), read);
    }
    return body;
}

// The raw headers as they fit into a buffer of `size` blanks: the text up to its 0 byte, or all
// the blanks when the headers did not fit.
std::string QueryRawHeaders(HINTERNET request, DWORD size) {
    std::string buffer(size, ' ');
    // `length` goes in as the buffer's size and is not read afterwards; the end of the text is
    // found by the 0 byte instead.
    DWORD length = size;
    (void)HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr);
    const size_t zero = buffer.find('\0');
    if (zero != std::string::npos) buffer.resize(zero);
    return buffer;
}

// The proxy rule of the simple and packed clients.
HINTERNET OpenRootMsie6(std::string_view proxy) {
    // Spaces are removed only to test for an empty proxy. "  " opens a direct root, while any
    // other text is used below unchanged, spaces included.
    std::string compact;
    for (char c : proxy) {
        if (c != ' ') compact.push_back(c);
    }
    if (TrimBlanks(compact).empty()) {
        return InternetOpenA(std::string(kAgentMsie6).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    }
    // In WinINet's proxy list, the "http=" prefix applies the proxy to http requests only:
    // "host:8080" becomes "http=host:8080".
    const std::string named = "http=" + std::string(proxy);
    return InternetOpenA(std::string(kAgentMsie6).c_str(), INTERNET_OPEN_TYPE_PROXY, named.c_str(), nullptr, 0);
}

// The default lines of the simple and packed clients, each + CR LF, where the text lacks them.
void CompleteSimpleHeaders(std::string& headers, std::string_view url) {
    // Each test ignores case but needs the space after the colon, so "accept: x" counts while
    // "Accept:x" gets a second line. Added lines start right after the caller's text, so that text
    // must be empty or end with CR LF.
    if (FindNoCase(headers, "Accept: ") == std::string::npos) headers += std::string(kLongAcceptLine) + "\r\n";
    if (FindNoCase(headers, "Referer: ") == std::string::npos) headers += "Referer: " + std::string(url) + "\r\n";
    if (FindNoCase(headers, "Accept-Language: ") == std::string::npos) headers += "Accept-Language: zh-cn\r\n";
}

enum class SimpleMethod { Get, Post, Other };

// Case is ignored and an empty method counts as GET: "", "get" and "GET" give Get, "Post" gives
// Post, and "PUT" gives Other.
SimpleMethod MethodOf(std::string_view method) {
    const std::string upper = UpperAscii(method);
    if (upper.empty() || upper == "GET") return SimpleMethod::Get;
    if (upper == "POST") return SimpleMethod::Post;
    return SimpleMethod::Other;
}

// The verb the request line carries: GET and POST in capitals however the caller wrote them (the
// client treats "post" as a POST, so the server must see one).
std::string VerbOf(std::string_view method) {
    switch (MethodOf(method)) {
        case SimpleMethod::Get:
            return "GET";
        case SimpleMethod::Post:
            return "POST";
        case SimpleMethod::Other:
            break;
    }
    // Other keeps the caller's spelling; SendSimple refuses such a method before anything is sent.
    return std::string(method);
}

// Steps shared by the simple client and the worker: headers completed, the request sent.
// false when the method is neither GET nor POST or the request failed.
bool SendSimple(HINTERNET request, std::string_view url, std::string_view method, std::string& headers,
                std::string_view body) {
    // The headers are completed before the method is checked, so even a refused method leaves the
    // caller's text with the default lines added.
    CompleteSimpleHeaders(headers, url);
    switch (MethodOf(method)) {
        case SimpleMethod::Get:
            return HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0) != FALSE;
        case SimpleMethod::Post:
            // A POST with a body gets a form Content-Type unless one is present, plus a
            // Content-Length of the body's byte count: "a=1&b=2" adds "Content-Length: 7". An
            // empty body adds neither line and sends nothing after the headers.
            if (!body.empty()) {
                if (FindNoCase(headers, "Content-Type: ") == std::string::npos) {
                    headers += "Content-Type: application/x-www-form-urlencoded\r\n";
                }
                headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            }
            return HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                    const_cast<char*>(body.data()), static_cast<DWORD>(body.size())) != FALSE;
        case SimpleMethod::Other:
            // Nothing is sent; the callers test MethodOf again so that this case logs no error.
            return false;
    }
    return false;
}

// The answer's Set-Cookie lines into the layer's store for the host, as WinINet's callers do.
void StoreCookiesOfHeaders(std::string_view headers, std::string_view host, bool handle_messages) {
    // A quick test over all headers before they are split into lines.
    if (FindNoCase(headers, "Set-Cookie: ") == std::string_view::npos) return;
    const std::string origin = "http://" + std::string(host) + "/";
    size_t pos = 0;
    while (pos < headers.size()) {
        size_t end = headers.find('\n', pos);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The name starts 12 bytes into the line, just past "Set-Cookie: ". For example,
        // "Set-Cookie: sid=ab; path=/" stores the name "sid" with the data "ab; path=/". Without
        // "=", the whole rest is the name and the data is empty; lines shorter than 12 bytes are
        // skipped.
        if (FindNoCase(line, "Set-Cookie: ") == std::string_view::npos || line.size() < 12) continue;
        const std::string_view rest = line.substr(12);
        const size_t eq = rest.find('=');
        const std::string name(rest.substr(0, eq));
        const std::string data(eq == std::string_view::npos ? std::string_view{} : rest.substr(eq + 1));
        if (!InternetSetCookieA(origin.c_str(), name.c_str(), data.c_str())) {
            OrvoLog("web", "cookie of %s not stored", std::string(host).c_str());
        }
        // With handle_messages, the thread's messages are pumped after each cookie, as between
        // reads.
        if (handle_messages) HandlePendingMessages();
    }
}

// A port the connection can take, or 0 (refused: nothing is sent) outside 1-65535.
INTERNET_PORT CheckedPort(int port) {
    // A port such as 0, -1 or 70000 is refused with a log line, and each caller returns its
    // failure value before connecting.
    if (port < 1 || port > 65535) {
        OrvoLog("web", "port %d refused; nothing requested", port);
        return 0;
    }
    return static_cast<INTERNET_PORT>(port);
}

DWORD SecureFlagFor(std::string_view url) {
    return FindNoCase(url, "https://") == 0 ? INTERNET_FLAG_SECURE : 0;
}

std::string SimpleFailure() {
    // A failure of the simple client is kSimpleFailureBytes zero bytes rather than an empty
    // string; HttpGetText cuts at the first zero and so turns it into "".
    return std::string(kSimpleFailureBytes, '\0');
}

// The final answer's HTTP status; 0 when the request was not answered.
int QueryStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD length = sizeof status;
    // HTTP_QUERY_FLAG_NUMBER makes the layer write the status as a DWORD rather than as text. A
    // failed query gives 0, like an unanswered request.
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) return 0;
    return static_cast<int>(status);
}

}  // namespace

std::string HttpRequest(std::string_view url, int method, std::string_view body_text, std::string* cookies,
                        std::string* returned_cookies, std::string* extra_headers, std::string* returned_headers,
                        bool no_redirect, std::string* body_bytes, std::string_view proxy, int* status) {
    // Set to 0 first, so every early return reports no status; those returns give "" and leave the
    // other outputs unchanged.
    if (status != nullptr) *status = 0;
    std::string local_headers;
    // When extra_headers is given, the completed header text is written back into the caller's
    // string.
    std::string& headers = extra_headers != nullptr ? *extra_headers : local_headers;
    // Only 1 is POST; any other value puts GET in the request line.
    const char* verb = method == 1 ? "POST" : "GET";
    const bool secure = orvo::cp::LowerAscii(url).starts_with("https");

    std::string agent(kAgentMsie9);
    // A User-Agent line in the caller's headers replaces the default agent. Its value is the
    // trimmed text between "User-Agent:" and the next CR LF; when that is empty, TextAfterColon of
    // the headers is used instead.
    if (FindNoCase(headers, "User-Agent:") != std::string::npos) {
        agent = TrimBlanks(ExtractBetween(headers, "User-Agent:", "\r\n"));
        if (agent.empty()) agent = TextAfterColon(headers);
    }

    InetHandles h;
    if (proxy.empty()) {
        h.root = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    } else {
        // An https request hands the proxy text over as it is, for every scheme; an http request
        // prefixes "http=".
        const std::string named = secure ? std::string(proxy) : "http=" + std::string(proxy);
        h.root = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, named.c_str(), "", 0);
    }
    if (h.root == nullptr) return {};
    const std::string host = UrlHostName(url);
    const INTERNET_PORT port = CheckedPort(UrlPort(url));
    if (port == 0) return {};
    h.connection = InternetConnectA(h.root, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (h.connection == nullptr) return {};
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    // With a cookie string given, the caller holds the cookies. WinINet's store is left out, the
    // string goes into a Cookie header below, and new cookies are merged back into it after the
    // answer.
    if (cookies != nullptr) flags |= INTERNET_FLAG_NO_COOKIES;
    if (no_redirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    // http addresses keep the layer from stopping on a redirect to https; https addresses add TLS.
    flags |= secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    const std::string path = UrlPath(url);
    h.request = HttpOpenRequestA(h.connection, verb, path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0);
    if (h.request == nullptr) return {};

    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (headers.find("Accept:") == std::string::npos) {
        headers += "\r\nAccept: */*";
    }
    if (headers.find("Referer:") == std::string::npos) headers += "\r\nReferer: " + std::string(url);
    if (headers.find("Accept-Language:") == std::string::npos) headers += "\r\nAccept-Language: zh-cn";
    if (headers.find("Content-Type:") == std::string::npos) {
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (cookies != nullptr && !cookies->empty()) headers += "\r\nCookie: " + *cookies;

    bool sent = false;
    if (method != 0) {
        std::string local_body;
        // body_bytes wins over body_text when it is given and not empty. When it is empty, it is
        // filled from body_text, and the caller's string keeps that copy.
        std::string& body = body_bytes != nullptr ? *body_bytes : local_body;
        if (body.empty()) body = std::string(body_text);
        sent = HttpSendRequestA(h.request, headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                                static_cast<DWORD>(body.size())) != FALSE;
    } else {
        sent = HttpSendRequestA(h.request, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0) != FALSE;
    }
    if (!sent) OrvoLog("web", "request to %s failed (%s)", host.c_str(), SendFailure().c_str());
    // The answer and headers are still read after a failed send; only the status is left at 0.
    std::string answer = ReadBody(h.request, 1024, false);
    if (status != nullptr && sent) *status = QueryStatus(h.request);

    // Up to 5000 bytes of headers are read. Every "Set-Cookie" in any case is rewritten in this
    // spelling, so "set-cookie: a=1" reaches CookiesOfHeaders as "Set-Cookie: a=1". The search
    // resumes 10 bytes on, past the word just replaced.
    std::string raw = QueryRawHeaders(h.request, 5000);
    for (size_t at = FindNoCase(raw, "Set-Cookie"); at != std::string::npos;
         at = FindNoCase(raw, "Set-Cookie", at + 10)) {
        raw.replace(at, 10, "Set-Cookie");
    }
    std::string fresh = CookiesOfHeaders(raw);
    // The fresh cookies are merged into the caller's string, so that string can be passed to the
    // next request.
    if (cookies != nullptr) MergeCookies(*cookies, fresh);
    if (returned_cookies != nullptr) *returned_cookies = fresh;
    if (returned_headers != nullptr) *returned_headers = raw;
    return answer;
}

std::string HttpGetText(std::string_view url, std::string_view method, std::string_view proxy,
                        std::string* extra_headers, std::string_view body, std::string* returned_headers) {
    std::string bytes = HttpRequestSimple(url, method, proxy, extra_headers, body, returned_headers);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    return bytes;
}

std::string HttpRequestSimple(std::string_view url, std::string_view method, std::string_view proxy,
                              std::string* extra_headers, std::string_view body, std::string* returned_headers) {
    std::string local_headers;
    std::string& headers = extra_headers != nullptr ? *extra_headers : local_headers;
    const std::string path = UrlPath(url);
    const std::string host = HttpUrlHost(url);
    InetHandles h;
    h.root = OpenRootMsie6(proxy);
    if (h.root == nullptr) return SimpleFailure();
    const INTERNET_PORT port = CheckedPort(HttpUrlPort(url));
    if (port == 0) return SimpleFailure();
    // Connects with empty user and password strings; TLS is added only for an https address.
    h.connection = InternetConnectA(h.root, host.c_str(), port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    if (h.connection == nullptr) return SimpleFailure();
    const std::string verb = VerbOf(method);
    h.request = HttpOpenRequestA(h.connection, verb.c_str(), path.c_str(), "HTTP/1.1", nullptr, nullptr,
                                 INTERNET_FLAG_RELOAD | SecureFlagFor(url), 0);
    if (h.request == nullptr) return SimpleFailure();
    // Any failure returns SimpleFailure; only a refused method goes unlogged.
    if (!SendSimple(h.request, url, method, headers, body)) {
        if (MethodOf(method) != SimpleMethod::Other) {
            OrvoLog("web", "request to %s failed (%s)", host.c_str(), SendFailure().c_str());
        }
        return SimpleFailure();
    }
    // Reads in 2048-byte chunks and stores cookies with messages pumped both times, so a UI thread
    // can call this. Only 1024 bytes of headers are kept.
    std::string answer = ReadBody(h.request, 2048, true);
    const std::string raw = QueryRawHeaders(h.request, 1024);
    if (returned_headers != nullptr) *returned_headers = raw;
    StoreCookiesOfHeaders(raw, host, true);
    return answer;
}

std::string HttpRequestPacked(std::string_view url, std::string_view method, std::string_view proxy,
                              std::string_view user, std::string_view password, std::string_view extra_headers,
                              std::string_view body, std::string* returned_headers, int* status) {
    HttpRequestRecord request;
    request.url = url;
    request.method = method;
    request.proxy = proxy;
    request.user = user;
    request.password = password;
    request.extra_headers = extra_headers;
    request.body = body;
    // The request is packed into a record that HttpRequestWorker turns into the reply in place, so
    // this client takes the worker's path.
    std::string record = WriteRequestRecord(request);
    (void)HttpRequestWorker(record, status);
    // A record that reads as no reply gives "" and empty returned headers.
    const std::optional<HttpReplyRecord> reply = ReadReplyRecord(record);
    if (returned_headers != nullptr) *returned_headers = reply ? reply->headers : std::string();
    return reply ? reply->body : std::string();
}

bool HttpRequestWorker(std::string& record, int* status) {
    if (status != nullptr) *status = 0;
    const std::optional<HttpRequestRecord> request = ReadRequestRecord(record);
    if (!request) return false;
    // Cleared once parsed, so a failure at any later step leaves the record empty; only a
    // completed request writes a reply into it.
    record.clear();
    const std::string& url = request->url;
    const std::string host = HttpUrlHost(url);
    InetHandles h;
    h.root = OpenRootMsie6(request->proxy);
    if (h.root == nullptr) return false;
    // A blank user or password is passed as null, so "  " sends no credentials.
    const bool has_user = !TrimBlanks(request->user).empty();
    const bool has_password = !TrimBlanks(request->password).empty();
    const INTERNET_PORT port = CheckedPort(HttpUrlPort(url));
    if (port == 0) return false;
    h.connection = InternetConnectA(h.root, host.c_str(), port, has_user ? request->user.c_str() : nullptr,
                                    has_password ? request->password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (h.connection == nullptr) return false;
    const std::string verb = VerbOf(request->method);
    const std::string path = HttpUrlPath(url);
    h.request = HttpOpenRequestA(h.connection, verb.c_str(), path.c_str(), "HTTP/1.1", nullptr, nullptr,
                                 INTERNET_FLAG_RELOAD | SecureFlagFor(url), 0);
    if (h.request == nullptr) return false;
    std::string headers = request->extra_headers;
    if (!SendSimple(h.request, url, request->method, headers, request->body)) {
        if (MethodOf(request->method) != SimpleMethod::Other) {
            OrvoLog("web", "request to %s failed (%s)", host.c_str(), SendFailure().c_str());
        }
        return false;
    }
    HttpReplyRecord reply;
    // Read in 512-byte chunks with no message pump.
    reply.body = ReadBody(h.request, 512, false);
    reply.headers = QueryRawHeaders(h.request, 1024);
    if (status != nullptr) *status = QueryStatus(h.request);
    record = WriteReplyRecord(reply);
    // Cookies go into WinINet's store after the reply is packed, without pumping messages.
    StoreCookiesOfHeaders(reply.headers, host, false);
    return true;
}

std::string ComHttpGet(std::string_view url) {
    const std::optional<orvo::inet::HttpTarget> target = orvo::inet::ParseHttpUrl(url.substr(0, url.find('#')));
    if (!target) {
        OrvoLog("web", "not an http or https address; nothing requested");
        return {};
    }
    orvo::inet::HttpExchange exchange;
    exchange.target = *target;
    exchange.use_cookie_store = false;
    // The cookie store is left out, and a redirect from http to https is allowed.
    exchange.allow_http_to_https = true;
    orvo::inet::HttpAnswer answer = orvo::inet::PerformHttp(exchange);
    // Only an answer that is ok() yields its body; any other gives "", the same as no answer.
    return answer.ok() ? std::move(answer.body) : std::string();
}

std::string PlainHttpGet(std::string_view url) {
    const std::optional<orvo::inet::HttpTarget> target = orvo::inet::ParseHttpUrl(url.substr(0, url.find('#')));
    if (!target) {
        OrvoLog("web", "not an http or https address; nothing requested");
        return {};
    }
    orvo::inet::HttpExchange exchange;
    exchange.target = *target;
    // Uses HTTP/1.0, a single Accept line and the older agent, and follows no redirects: a
    // redirect answer is not followed, and its body counts only if ok() accepts it.
    exchange.version = orvo::inet::HttpVersion::Http10;
    exchange.header_lines = {"Accept: */*"};
    exchange.agent = kAgentMsie6;
    exchange.use_cookie_store = false;
    exchange.follow_redirects = false;
    orvo::inet::HttpAnswer answer = orvo::inet::PerformHttp(exchange);
    return answer.ok() ? std::move(answer.body) : std::string();
}
