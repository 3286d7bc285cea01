#pragma once
// The packed client's request and reply as one memory record: values back to back, a text as its
// bytes and one 0 byte, a byte buffer as a 32-bit little-endian length and the bytes.
//   request: "Request", URL, method, proxy, user name, password, extra headers, body (buffer)
//   reply:   "Request_OK", raw response headers, body (buffer)
// Readers check every length against the record, so a short or damaged record reads as nothing.
// Pure functions, any thread; each packed request owns its record.

#include <optional>
#include <string>
#include <string_view>

struct HttpRequestRecord {
    std::string url;
    std::string method;  // empty: GET
    std::string proxy;   // empty: none
    std::string user;    // empty: none
    std::string password;
    std::string extra_headers;  // lines each ending in CR LF
    std::string body;

    bool operator==(const HttpRequestRecord&) const = default;
};

struct HttpReplyRecord {
    std::string headers;
    std::string body;

    bool operator==(const HttpReplyRecord&) const = default;
};

inline constexpr std::string_view kRequestTag = "Request";
inline constexpr std::string_view kReplyTag = "Request_OK";

std::string WriteRequestRecord(const HttpRequestRecord& request);
// nullopt when the record does not start with the tag "Request" or is cut short.
std::optional<HttpRequestRecord> ReadRequestRecord(std::string_view record);
std::string WriteReplyRecord(const HttpReplyRecord& reply);
// nullopt when the record does not start with the tag "Request_OK" or is cut short.
std::optional<HttpReplyRecord> ReadReplyRecord(std::string_view record);
