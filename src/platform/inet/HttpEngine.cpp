/*
 * Runs one HTTP exchange over libcurl and follows redirects itself, so each hop can be checked.
 * PerformHttp validates the target and method, fixes one deadline from TotalTimeoutMs and loops.
 * Each pass hands PerformOnce the time left. PerformOnce sets up a fresh easy handle, collects
 * headers and body into Collected through OnHeader and OnBody, and reports any redirect URL.
 * Between hops, the scheme rules and kMaxRedirects decide whether to go on, and TurnIntoGetAfter
 * rewrites the method. A failure sets the answer's WinINet error and the thread-local text
 * returned by LastFailure.
 */
#include "platform/inet/HttpEngine.h"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <memory>

#include "platform/inet/CookieStore.h"
#include "platform/inet/CurlLibrary.h"
#include "platform/inet/InetLimits.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/Log.h"

namespace orvo::inet {
namespace {

using detail::CurlApi;

// The deleters carry the bound cleanup functions, because libcurl is reached only through the
// loaded table.
struct EasyDeleter {
    decltype(CurlApi::easy_cleanup) cleanup;
    void operator()(CURL* easy) const { cleanup(easy); }
};
struct ListDeleter {
    decltype(CurlApi::slist_free_all) free_all;
    void operator()(curl_slist* list) const { free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What one transfer collects; the callbacks run on the calling thread.
struct Collected {
    std::string headers;  // the latest response's block (an interim 1xx or proxy block is replaced)
    std::string body;
    bool over_cap = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than given stops the transfer. For example, a 16-byte chunk arriving
    // 10 bytes under the cap trips this, and the body gathered so far is dropped.
    if (collected->body.size() + bytes > kMaxAnswerBytes) {
        collected->over_cap = true;
        collected->body.clear();
        return 0;  // CURLE_WRITE_ERROR ends the transfer
    }
    collected->body.append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    // Each status line starts a new block. After "HTTP/1.1 100 Continue" or a proxy's CONNECT
    // answer, only the final response's lines remain.
    if (line.starts_with("HTTP/")) collected->headers.clear();
    // Header bytes beyond the cap are dropped without failing; returning the full count keeps the
    // transfer going.
    if (collected->headers.size() + bytes <= kMaxAnswerBytes) collected->headers.append(line);
    return bytes;
}

// This thread's last failure in words (LastFailure).
thread_local std::string t_last_failure;

// Why a transfer failed, naming the limit it met: the answer cap, the connect time-out or the time-out
// of the whole exchange.
std::string FailureText(const CurlApi& curl, CURL* easy, CURLcode code, bool over_cap) {
    if (over_cap) {
        return "the answer went over the " + std::to_string(kMaxAnswerBytes >> 20) + " MiB cap; nothing of it is kept";
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // CURLINFO_CONNECT_TIME_T is in microseconds. It stays 0 when no connection was completed,
        // which tells a connect time-out from one during the exchange.
        curl_off_t connected_us = 0;
        (void)curl.easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected_us);
        if (connected_us == 0) {
            return "no connection within the " + std::to_string(ConnectTimeoutMs()) + " ms connect time-out";
        }
        return "no whole answer within the " + std::to_string(TotalTimeoutMs()) + " ms time-out";
    }
    return curl.easy_strerror(code);
}

DWORD ErrorOf(CURLcode code, bool over_cap) {
    // Checked first because the body cap ends the transfer with a write error, which says nothing
    // about the cause on its own.
    if (over_cap) return ERROR_INTERNET_CONNECTION_ABORTED;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return ERROR_INTERNET_INVALID_CA;
        case CURLE_SSL_CONNECT_ERROR:
            return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        default:
            return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// The proxy as libcurl takes it: "http=host:port" and "host:port" both name an HTTP proxy.
std::string CurlProxy(std::string_view proxy) {
    if (proxy.starts_with("http=")) proxy.remove_prefix(5);
    return "http://" + std::string(proxy);
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header line that describes the request's body ("Content-Length", "Content-Type" and the other
// "Content-" lines, "Transfer-Encoding"): it goes when the body goes.
bool DescribesBody(std::string_view line) {
    // The name is everything before the first colon, or the whole line when there is none.
    // "content-length: 5" matches; "Contents: x" does not, since it differs at the ninth
    // character.
    const std::string_view name = line.substr(0, line.find(':'));
    return (name.size() >= 8 && strncasecmp(name.data(), "Content-", 8) == 0) ||
           (name.size() == 17 && strncasecmp(name.data(), "Transfer-Encoding", 17) == 0);
}

// 303 (but a HEAD), and 301 or 302 after a POST, continue as a GET without the body and without the
// lines that describe it (as browsers and WinINet do: a GET that announced a body would leave the
// server waiting for it). 307 and 308 repeat the method with its body and lines.
void TurnIntoGetAfter(int status, HttpExchange& next) {
    // For example, a 302 after POST turns into GET, a 302 after PUT keeps PUT, and a 303 after
    // HEAD stays HEAD.
    const bool to_get =
        (status == 303 && next.method != "HEAD") || ((status == 301 || status == 302) && next.method == "POST");
    if (!to_get) return;
    next.method = "GET";
    next.body.reset();
    std::erase_if(next.header_lines, [](const std::string& line) { return DescribesBody(line); });
}

// One request without following redirects. `budget_ms` is what is left of the total time-out.
HttpAnswer PerformOnce(const CurlApi& curl, const HttpExchange& exchange, long budget_ms, std::string* redirect_url) {
    // Starts with error 0 and status 0; the failure paths below only set error.
    HttpAnswer answer;
    EasyHandle easy(curl.easy_init(), EasyDeleter{curl.easy_cleanup});
    if (!easy) {
        answer.error = ERROR_INTERNET_INTERNAL_ERROR;
        return answer;
    }
    CURL* h = easy.get();
    Collected collected;
    // The URL is rebuilt from the validated target rather than taken from caller text.
    const std::string url = TargetUrl(exchange.target);
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only http and https may be used, for the first request as well as anything libcurl would
    // reach.
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Stops libcurl from using signals for its time-outs, which it needs in a multithreaded
    // process.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Redirects go back to PerformHttp's loop so each hop's scheme and count can be checked.
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs());
    // The budget comes from the whole chain's deadline, so all hops share one time-out.
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, budget_ms);
    curl.easy_setopt(h, CURLOPT_HTTP_VERSION,
                     exchange.version == HttpVersion::Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // The connection is closed after the transfer and never reused by a later exchange.
    curl.easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &collected);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &collected);
    // Certificates and host names are checked as libcurl does by default; a test may add a file.
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Read for each request, so a test can change the file between requests.
    const std::string extra_ca = ExtraTrustedCertificateFile();
    if (!extra_ca.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, extra_ca.c_str());
    if (exchange.proxy.empty()) {
        curl.easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
    } else {
        const std::string proxy = CurlProxy(exchange.proxy);
        curl.easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    }
    if (!exchange.agent.empty()) curl.easy_setopt(h, CURLOPT_USERAGENT, exchange.agent.c_str());
    if (!exchange.user.empty()) {
        curl.easy_setopt(h, CURLOPT_USERNAME, exchange.user.c_str());
        curl.easy_setopt(h, CURLOPT_PASSWORD, exchange.password.c_str());
    }
    if (exchange.use_cookie_store) {
        // Without a store the request goes out without cookies rather than failing.
        if (CURLSH* share = detail::CookieShare()) {
            curl.easy_setopt(h, CURLOPT_SHARE, share);
            curl.easy_setopt(h, CURLOPT_COOKIEFILE, "");
        }
    }

    curl_slist* lines = nullptr;
    bool has_content_type = false;
    for (const std::string& line : exchange.header_lines) {
        lines = curl.slist_append(lines, line.c_str());
        // Detects the caller's own Content-Type line without regard to case, using its
        // 13-character "Content-Type:" prefix.
        if (line.size() >= 13 && strncasecmp(line.c_str(), "Content-Type:", 13) == 0) has_content_type = true;
    }
    // libcurl would add lines of its own to a body: none that the caller did not write.
    if (!has_content_type) lines = curl.slist_append(lines, "Content-Type:");
    // An empty "Expect:" removes libcurl's "Expect: 100-continue" for larger bodies, so the body
    // is sent at once.
    lines = curl.slist_append(lines, "Expect:");
    // Owns the list until the function returns, which outlasts easy_perform, the call that reads
    // it.
    HeaderList header_list(lines, ListDeleter{curl.slist_free_all});
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());

    if (exchange.body) {
        // The size is given explicitly, so a body with NUL bytes is sent whole. libcurl reads the
        // data in place during easy_perform, and exchange outlives that call.
        curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
        curl.easy_setopt(h, CURLOPT_POSTFIELDS, exchange.body->data());
        // A body with another method, such as PUT, is still sent, but the request line names that
        // method.
        if (exchange.method != "POST") curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
    } else if (exchange.method == "GET") {
        curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (exchange.method == "HEAD") {
        // HEAD goes through NOBODY, so libcurl does not wait for a body after the headers.
        curl.easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // A bodiless method other than GET or HEAD, such as DELETE, is sent as given.
        curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
    }

    const CURLcode code = curl.easy_perform(h);
    // On failure, whatever was collected is discarded and status stays 0.
    if (code != CURLE_OK) {
        answer.error = ErrorOf(code, collected.over_cap);
        t_last_failure = FailureText(curl, h, code, collected.over_cap);
        OrvoLog("inet", "%s %s failed: %s", exchange.method.c_str(), url.c_str(), t_last_failure.c_str());
        return answer;
    }
    long status = 0;
    // An HTTP error status such as 404 is still a successful exchange with error 0.
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    answer.raw_headers = std::move(collected.headers);
    answer.body = std::move(collected.body);
    // Only 301, 302, 303, 307 and 308 yield a redirect URL; a 300 or 304 comes back as the final
    // answer.
    if (IsRedirectStatus(status)) {
        char* location = nullptr;
        // libcurl resolves the Location against the request URL, so relative locations arrive
        // absolute. The string belongs to the handle and is copied out before cleanup.
        if (curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
            *redirect_url = location;
        }
    }
    return answer;
}

}  // namespace

std::string LastFailure() {
    // Returns a copy of this thread's text, so other threads' failures never show here.
    return t_last_failure;
}

HttpAnswer PerformHttp(const HttpExchange& exchange) {
    HttpAnswer failed;
    const detail::CurlApi* curl = detail::Curl();
    if (curl == nullptr) {
        failed.error = ERROR_INTERNET_INTERNAL_ERROR;
        t_last_failure = "no libcurl";
        return failed;
    }
    // The port range is checked here as well, because a caller may build HttpTarget without
    // ParseHttpUrl.
    if (!IsPlainHost(exchange.target.host) || exchange.target.port < 1 || exchange.target.port > 65535 ||
        !IsPlainPath(exchange.target.path) || !IsMethodToken(exchange.method)) {
        t_last_failure = "refused: not a plain host, port, path or method";
        OrvoLog("inet", "request %s", t_last_failure.c_str());
        failed.error = ERROR_INTERNET_INVALID_URL;
        return failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TotalTimeoutMs());
    HttpExchange current = exchange;
    for (int redirects = 0;; ++redirects) {
        // The time left is recomputed for each hop. With 30000 ms in total and 12000 ms spent on
        // the first hop, the second gets about 18000 ms.
        const long left =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) {
            failed.error = ERROR_INTERNET_TIMEOUT;
            t_last_failure =
                "no whole answer within the " + std::to_string(TotalTimeoutMs()) + " ms time-out (redirects included)";
            OrvoLog("inet", "%s: %s", TargetUrl(current.target).c_str(), t_last_failure.c_str());
            return failed;
        }
        std::string location;
        HttpAnswer answer = PerformOnce(*curl, current, left, &location);
        // With following turned off, the 3xx answer and its headers go back to the caller
        // unchanged.
        if (!answer.ok() || location.empty() || !current.follow_redirects) return answer;

        // The fragment is stripped before parsing. A Location that is not http or https, or that
        // carries credentials, fails to parse and counts as a failed redirect.
        const std::optional<HttpTarget> next = ParseHttpUrl(location.substr(0, location.find('#')));
        // redirects counts hops already followed from 0. With kMaxRedirects at N, N hops are
        // followed and the next one is refused.
        if (!next || redirects + 1 > kMaxRedirects) {
            failed.error = ERROR_HTTP_REDIRECT_FAILED;
        } else if (current.target.secure && !next->secure) {
            failed.error = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
        } else if (!current.target.secure && next->secure && !current.allow_http_to_https) {
            failed.error = ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR;
        }
        if (failed.error != 0) {
            t_last_failure = "redirect not followed (error " + std::to_string(failed.error) + ")";
            OrvoLog("inet", "%s: %s", TargetUrl(current.target).c_str(), t_last_failure.c_str());
            return failed;
        }
        // This hop's status decides the next method before the target moves. Header lines, user
        // and password carry over to the new host unchanged.
        TurnIntoGetAfter(answer.status, current);
        current.target = *next;
    }
}

}  // namespace orvo::inet
