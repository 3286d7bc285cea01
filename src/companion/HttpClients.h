#pragma once
// The companion's web clients. All are synchronous: they block the calling thread until the whole
// answer is read (or the layer's time-out ends it) and return the answer's body bytes, whatever the
// status; the clients whose answers are saved also tell the status, for their callers to judge. A failure shows only as
// an empty answer (255 zero bytes for HttpRequestSimple). Texts are ANSI (GB18030) bytes; byte buffers are std::string.
// Threads: any. HttpRequestSimple handles the calling thread's window messages between reads.
// The only shared state is the layer's cookie store; each packed request owns its record.

#include <string>
#include <string_view>

#include "companion/HttpRequestRecord.h"

inline constexpr std::string_view kAgentMsie9 = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
inline constexpr std::string_view kAgentMsie6 = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr std::string_view kLongAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// method 1: POST, anything else GET; a body is sent whenever method is not 0 (body_bytes, or the
// bytes of body_text when body_bytes is empty; body_bytes then holds them). `cookies` given (even
// empty): the layer's cookie store is off for this request, the text goes as a "Cookie:" line when
// not empty and is merged with the answer's cookies (MergeCookies). `extra_headers` is completed in
// place with the default lines it lacks. The answer's raw headers (5000 blanks when they do not fit)
// and its cookie pairs come back through the out arguments; `status`, when given, receives the final
// answer's HTTP status (0 when no answer came).
std::string HttpRequest(std::string_view url, int method = 0, std::string_view body_text = {},
                        std::string* cookies = nullptr, std::string* returned_cookies = nullptr,
                        std::string* extra_headers = nullptr, std::string* returned_headers = nullptr,
                        bool no_redirect = false, std::string* body_bytes = nullptr, std::string_view proxy = {},
                        int* status = nullptr);

// HttpRequestSimple's answer read as text up to its first 0 byte.
std::string HttpGetText(std::string_view url, std::string_view method = {}, std::string_view proxy = {},
                        std::string* extra_headers = nullptr, std::string_view body = {},
                        std::string* returned_headers = nullptr);
// Method "" or "GET" (no body) or "POST" (any letter case); the answer's Set-Cookie lines go into
// the layer's cookie store. 255 zero bytes for every failure and for any other method.
std::string HttpRequestSimple(std::string_view url, std::string_view method = {}, std::string_view proxy = {},
                              std::string* extra_headers = nullptr, std::string_view body = {},
                              std::string* returned_headers = nullptr);
inline constexpr size_t kSimpleFailureBytes = 255;

// The request travels to HttpRequestWorker as a record of its own and the reply comes back the same
// way; the answer's body, or empty bytes when the worker wrote no reply. The reply's header text
// (1024 blanks when it did not fit) goes to returned_headers when given. The answer's HTTP status
// travels beside the record (whose layout has no place for it) into `status` when given; 0 when the
// worker wrote no reply.
std::string HttpRequestPacked(std::string_view url, std::string_view method = {}, std::string_view proxy = {},
                              std::string_view user = {}, std::string_view password = {},
                              std::string_view extra_headers = {}, std::string_view body = {},
                              std::string* returned_headers = nullptr, int* status = nullptr);
// Reads the request record, empties it, runs the request and writes the reply record into it;
// false (the record left empty, or untouched when it is not a request) on any failure. `status`
// receives the answer's HTTP status when given (0 on failure).
bool HttpRequestWorker(std::string& record, int* status = nullptr);

// A synchronous GET with no request header of its own; the body, or empty bytes on any failure.
std::string ComHttpGet(std::string_view url);
// The plain GET of the system's general routines: one request, HTTP/1.0, "Accept: */*", the
// MSIE 6.0 agent, the address from "#" on left out; the body, or empty bytes on any failure.
std::string PlainHttpGet(std::string_view url);
