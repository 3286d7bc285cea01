#pragma once
// The one reading of an http or https address for every request of the layer, and the checks that
// keep a piece of outside text from steering a request elsewhere: the scheme is read at the start
// only, the host must be a plain host name or an address literal, the port 1-65535, the path must
// start with "/", and no part may hold a blank or a control byte. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::inet {

// Where a request goes. `path` is everything from the first "/" after the host (query included).
struct HttpTarget {
    bool secure = false;
    std::string host;  // lower-case ASCII; an IPv6 literal keeps its brackets
    int port = 80;
    std::string path = "/";

    bool operator==(const HttpTarget&) const = default;
};

// "http://host[:port][/path]" or "https://...", scheme letters in any case; nullopt for any other
// scheme, a user part ("@" before the path), an empty or malformed host, a bad port, blanks or
// control bytes anywhere. The fragment ("#" on) is kept in the path; callers that drop it cut first.
std::optional<HttpTarget> ParseHttpUrl(std::string_view url);
// The absolute address of a target ("http://host/path", the port only when not the scheme's own).
std::string TargetUrl(const HttpTarget& target);

// A host name of letters, digits, "-", "_" and "." (no empty label), an IPv4 literal, or an IPv6
// literal in brackets.
bool IsPlainHost(std::string_view host);
// Starts with "/" and holds no blank or control byte.
bool IsPlainPath(std::string_view path);
// An HTTP method token (letters, digits and the token symbols, at most 32 bytes).
bool IsMethodToken(std::string_view method);

// Header text as the WinINet calls take it: lines separated by CR LF; empty lines dropped. nullopt
// when a line holds any other control byte (a lone CR or LF included) or has no "name:" part, so
// no text can add a line of its own or end the header block.
std::optional<std::vector<std::string>> SplitHeaderText(std::string_view text);

}  // namespace orvo::inet
