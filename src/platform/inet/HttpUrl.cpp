/*
 * Checks the parts of an HTTP request and converts between URLs and HttpTarget: host names, paths,
 * method tokens and header text. ParseHttpUrl splits off the scheme, authority and rest, then
 * takes a port after the last colon outside an IPv6 literal. It checks the host with IsPlainHost
 * and lowercases it. TargetUrl rebuilds a URL and leaves out the scheme's default port.
 * SplitHeaderText turns CR LF separated text into header lines, refusing control bytes and any
 * line without a name.
 */
#include "platform/inet/HttpUrl.h"

#include <cctype>
#include <cstdint>

#include "platform/kernel/CodePage.h"

namespace orvo::inet {
namespace {

bool IsControlOrBlank(unsigned char c) {
    // Space counts as blank, so it is refused together with control bytes.
    return c <= 0x20 || c == 0x7F;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only the brackets and the character set are checked: "[::1]" passes, while "[1]" and "[g::1]"
// fail.
bool IsIpv6Literal(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isxdigit(u) || c == ':' || c == '.')) return false;
    }
    return true;
}

}  // namespace

bool IsPlainHost(std::string_view host) {
    // 253 is the limit for a whole name; 63, checked below, is the limit for each label.
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') return IsIpv6Literal(host);
    size_t label = 0;
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            // An empty label rejects a leading dot or "..". A trailing dot fails the final check,
            // so "example.com." is refused.
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!(IsAsciiAlnum(u) || c == '-' || c == '_')) return false;
        if (++label > 63) return false;
    }
    return label > 0;
}

bool IsPlainPath(std::string_view path) {
    // The path must start with '/'. It may carry the query, but no spaces or control bytes.
    if (path.empty() || path.front() != '/') return false;
    for (char c : path) {
        if (IsControlOrBlank(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool IsMethodToken(std::string_view method) {
    if (method.empty() || method.size() > 32) return false;
    // Letters, digits and these symbols are the characters of an HTTP token, so "M-SEARCH" passes
    // and "GET /" fails.
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    for (char c : method) {
        if (!IsAsciiAlnum(static_cast<unsigned char>(c)) && kSymbols.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<HttpTarget> ParseHttpUrl(std::string_view url) {
    HttpTarget target;
    if (orvo::cp::StartsWithIgnoringAsciiCase(url, "https://")) {
        target.secure = true;
        target.port = 443;
        url.remove_prefix(8);
    } else if (orvo::cp::StartsWithIgnoringAsciiCase(url, "http://")) {
        url.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // The whole remainder is checked before splitting, so a space anywhere refuses the URL.
    for (char c : url) {
        if (IsControlOrBlank(static_cast<unsigned char>(c))) return std::nullopt;
    }
    const size_t end = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view{} : url.substr(end);
    // User information before an '@' is refused outright.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority;
    // The port follows the last ":" that is not inside an IPv6 literal.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // In "[::1]:8080" the colon at 5 follows the bracket at 4, giving port 8080. In "[::1]" the
    // last colon, at 3, lies inside the brackets, so no port is taken.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        const std::string_view digits = authority.substr(colon + 1);
        // At most five digits keeps the arithmetic small; "99999" then fails the range check, and
        // "host:" with no digits is refused.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        int32_t port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return std::nullopt;
        target.port = port;
    }
    if (!IsPlainHost(host)) return std::nullopt;
    target.host.reserve(host.size());
    for (char c : host) target.host.push_back(orvo::cp::LowerAscii(c));
    if (rest.empty()) {
        target.path = "/";
    } else if (rest.front() == '/') {
        target.path = std::string(rest);
    } else {
        target.path = "/" + std::string(rest);  // "http://h?q" asks for "/?q"
    }
    return target;
}

std::string TargetUrl(const HttpTarget& target) {
    std::string url = target.secure ? "https://" : "http://";
    url += target.host;
    // https on 443 gives no port, while https on 80 gives ":80".
    if (target.port != (target.secure ? 443 : 80)) url += ":" + std::to_string(target.port);
    url += target.path;
    return url;
}

std::optional<std::vector<std::string>> SplitHeaderText(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Using <= lets a last line without CR LF be read. For "A: 1\r\n", the second pass sees an
    // empty line at 6, then pos becomes 8 and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 2;
        // Blank lines are skipped, so "\r\n\r\n" yields an empty list rather than nullopt.
        if (line.empty()) continue;
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) return std::nullopt;
        }
        const size_t colon = line.find(':');
        // A leading colon (": x") or no colon at all refuses the whole text.
        if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
        // The name may not hold blanks, so "Bad Name: x" is refused; the value may hold spaces.
        for (char c : line.substr(0, colon)) {
            if (IsControlOrBlank(static_cast<unsigned char>(c))) return std::nullopt;
        }
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace orvo::inet
