#pragma once
// The layer's one request engine: an HTTP exchange in, the final answer's status, raw headers and
// body out, over libcurl with the limits of InetLimits.h. The WinINet subset (WinInet.h) and the
// clients' synchronous GETs run through it. Each call opens its own connection and closes it.
// Threads: any; blocks the calling thread until the answer is complete or the request failed.

#include <optional>
#include <string>
#include <vector>

#include "platform/inet/HttpUrl.h"
#include "platform/kernel/WinTypes.h"

namespace orvo::inet {

enum class HttpVersion { Http10, Http11 };

struct HttpExchange {
    std::string method = "GET";
    HttpTarget target;
    // Request header lines ("Name: value"), sent as given and in this order after the Host line.
    std::vector<std::string> header_lines;
    std::optional<std::string> body;  // sent (with its Content-Length) when present
    HttpVersion version = HttpVersion::Http11;
    std::string agent;  // the User-Agent line; empty: none
    // "host:port", or "http=host:port" as WinINet's proxy lists give it; empty: a direct connection
    // (the environment's proxy variables are never used).
    std::string proxy;
    std::string user;
    std::string password;
    bool use_cookie_store = true;  // send the store's cookies for the host and store the answer's
    bool follow_redirects = true;
    bool allow_http_to_https = false;  // a redirect from http to https is followed only with this
};

struct HttpAnswer {
    // 0, or the WinINet error of the failure (ERROR_INTERNET_TIMEOUT, ..._NAME_NOT_RESOLVED,
    // ..._CANNOT_CONNECT, ..._INVALID_URL, ..._INVALID_CA, ..._SECURITY_CHANNEL_ERROR,
    // ..._HTTP_TO_HTTPS_ON_REDIR, ..._HTTPS_TO_HTTP_ON_REDIR, ERROR_HTTP_REDIRECT_FAILED,
    // ..._CONNECTION_ABORTED for a broken or over-long answer).
    DWORD error = 0;
    int status = 0;
    // The final response's status line and header lines, each ending in CR LF, then one CR LF.
    std::string raw_headers;
    std::string body;  // whatever the status; empty on failure

    bool ok() const { return error == 0; }
};

// Runs the exchange; redirects are followed (at most kMaxRedirects, http and https only, never from
// https to http) when the exchange asks for it. A failure leaves one line in the log.
HttpAnswer PerformHttp(const HttpExchange& exchange);
// Why the calling thread's last failed exchange failed, in words for the log: the limit it met by
// name ("the answer went over the 16 MiB cap...", "no whole answer within the 30000 ms time-out"),
// or libcurl's words for other faults; "" before the thread's first failure.
std::string LastFailure();

}  // namespace orvo::inet
