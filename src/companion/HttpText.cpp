#include "companion/HttpText.h"

#include <vector>

#include "platform/kernel/CodePage.h"

namespace {

constexpr std::string_view kWideBlank = "\xA1\xA1";  // the full-width space in GB18030

std::string QuoteMark(std::string_view mark) {
    // A mark may spell a double quote as "#" followed by this word in the ANSI code page, and each
    // such spelling becomes one '"' before the search. The word is converted once, on the first
    // call.
    static const std::string word = "#" + orvo::cp::Utf8ToAnsi("引号");
    std::string out(mark);
    // The search goes on one byte after the replacement, which is past the inserted quote.
    for (size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + 1))
        out.replace(at, word.size(), "\"");
    return out;
}

// Splits at every separator; keeps empty parts, drops one empty last part when asked.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator, bool drop_empty_last) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(separator, pos);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(pos));
            break;
        }
        parts.emplace_back(text.substr(pos, at - pos));
        pos = at + separator.size();
    }
    // SplitAt("a;b;", ";", true) gives "a" and "b"; with false it gives "a", "b" and "". An empty
    // text always yields one empty part before that drop.
    if (drop_empty_last && !parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Steps by CharLength so that each comparison sees one whole character, not a byte pair
        // that straddles two characters.
        const size_t n = orvo::cp::CharLength(text, i);
        const std::string_view ch = text.substr(i, n);
        if (ch != " " && ch != kWideBlank) out.append(ch);
        i += n;
    }
    return out;
}

// Leading decimal digits as a number (0 when none), saturating at INT32 range.
int LeadingNumber(std::string_view text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

// After "https://" or "http://" at the start of the URL, or the whole URL without either.
std::string_view AfterScheme(std::string_view url) {
    if (FindNoCase(url, "https://") == 0) return url.substr(8);
    if (FindNoCase(url, "http://") == 0) return url.substr(7);
    return url;
}

// The host is looked for after the scheme: a short host such as "h" or "t" would otherwise be
// found inside "https://" itself and the path would start at its "//".
std::string PathAfterHost(std::string_view url, std::string_view host) {
    const size_t scheme = url.find("://");
    const size_t at = FindNoCase(url, host, scheme == std::string_view::npos ? 0 : scheme + 3);
    // An empty host would match at once, so it counts as not found; both cases give "/".
    if (at == std::string_view::npos || host.empty()) return "/";
    const size_t slash = url.find('/', at);
    return slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
}

}  // namespace

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

size_t FindNoCase(std::string_view text, std::string_view part, size_t from) {
    // An empty part matches at from itself; a from past the end gives npos.
    if (part.empty()) return from <= text.size() ? from : std::string_view::npos;
    for (size_t i = from; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && orvo::cp::LowerAscii(text[i + k]) == orvo::cp::LowerAscii(part[k])) ++k;
        if (k == part.size()) return i;
    }
    return std::string_view::npos;
}

std::string TrimBlanks(std::string_view text) {
    while (true) {
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(kWideBlank)) {
            text.remove_prefix(2);
        } else {
            break;
        }
    }
    while (true) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.size() >= 2 && text.ends_with(kWideBlank) && orvo::cp::CharLength(text, text.size() - 2) == 2) {
            text.remove_suffix(2);
        } else {
            break;
        }
    }
    return std::string(text);
}

std::string UrlHostName(std::string_view url, bool keep_port) {
    std::string text = orvo::cp::LowerAscii(url);
    if (!text.ends_with('/')) text += '/';
    std::string host;
    if (text.starts_with("https://")) {
        host = ExtractBetween(text, "https://", "/");
    } else {
        if (text.find("http://") == std::string::npos) text = "http://" + text;
        host = ExtractBetween(text, "http://", "/");
    }
    if (!keep_port) host = host.substr(0, host.find(':'));
    return host;
}

int UrlPort(std::string_view url) {
    const std::string host = UrlHostName(url, true);
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos) return LeadingNumber(std::string_view(host).substr(colon + 1));
    return orvo::cp::LowerAscii(url).starts_with("https") ? 443 : 80;
}

std::string UrlPath(std::string_view url) {
    return PathAfterHost(url, UrlHostName(url));
}

std::string HttpUrlHost(std::string_view url, bool keep_port) {
    std::string_view rest = AfterScheme(url);
    // No scheme is needed: "A.com:81/x" gives "a.com:81"; only the host is lowercased.
    std::string host(rest.substr(0, rest.find('/')));
    if (!keep_port) host = host.substr(0, host.find(':'));
    return orvo::cp::LowerAscii(host);
}

int HttpUrlPort(std::string_view url) {
    const std::string host = HttpUrlHost(url, true);
    const size_t colon = host.find(':');
    // Here the first colon counts, and a colon with no digits after it gives 0.
    if (colon != std::string::npos) return LeadingNumber(std::string_view(host).substr(colon + 1));
    return FindNoCase(url, "https://") == 0 ? 443 : 80;
}

std::string HttpUrlPath(std::string_view url) {
    return PathAfterHost(url, HttpUrlHost(url));
}

std::string ExtractBetween(std::string_view text, std::string_view start_mark, std::string_view end_mark,
                           size_t start_pos, bool ignore_case) {
    const std::string start = QuoteMark(start_mark);
    const std::string end = QuoteMark(end_mark);
    const size_t s = ignore_case ? FindNoCase(text, start, start_pos) : text.find(start, start_pos);
    // An empty start or end mark gives empty text even though the search itself succeeds.
    if (s == std::string_view::npos || start.empty()) return {};
    const size_t from = s + start.size();
    // The end mark is looked for only after the start mark, so ("x[a]y[b]", "[", "]") gives "a".
    const size_t e = ignore_case ? FindNoCase(text, end, from) : text.find(end, from);
    if (e == std::string_view::npos || end.empty()) return {};
    return std::string(text.substr(from, e - from));
}

std::string TextAfterColon(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {};
    // Only the first colon splits: "Host: a:81" gives "a:81".
    return TrimBlanks(text.substr(colon + 1));
}

std::string CookieName(std::string_view pair) {
    // A pair without '=' is its own name, trimmed.
    return TrimBlanks(pair.substr(0, pair.find('=')));
}

std::string RemoveDuplicateParts(std::string_view text, std::string_view separator) {
    // The first of each repeated part keeps its place: "a; b; a" with "; " gives "a; b".
    if (separator.empty()) return std::string(text);
    std::vector<std::string> kept;
    for (std::string& part : SplitAt(text, separator, false)) {
        bool seen = false;
        for (const std::string& k : kept) seen = seen || k == part;
        if (!seen) kept.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& k : kept) out += k + std::string(separator);
    // SplitAt returns at least one part, so out always ends in exactly one separator to cut off.
    out.resize(out.size() - separator.size());
    return out;
}

std::string MergeCookies(std::string& stored, std::string& fresh) {
    // Blanks go first so that names compare without padding, but spaces inside values go too; both
    // arguments are changed in place.
    stored = RemoveBlanks(stored);
    fresh = RemoveBlanks(fresh);
    // Fresh pairs come first and win over stored pairs of the same name: stored "a=1; b=2" and
    // fresh "a=3" give "a=3; b=2".
    std::vector<std::string> merged = fresh.empty() ? std::vector<std::string>{} : SplitAt(fresh, ";", true);
    const std::vector<std::string> old = stored.empty() ? std::vector<std::string>{} : SplitAt(stored, ";", true);
    for (const std::string& pair : old) {
        const std::string name = CookieName(pair);
        bool present = false;
        for (const std::string& m : merged) present = present || CookieName(m) == name;
        if (!present) merged.push_back(pair);
    }
    std::string text;
    for (const std::string& pair : merged) {
        // A fresh "a=deleted" has already hidden the stored a, and dropping it here removes a from
        // the result altogether.
        if (pair.size() >= 8 && pair.ends_with("=deleted")) continue;
        text += pair + "; ";
    }
    if (text.size() >= 2) text.resize(text.size() - 2);
    // This also removes exact repeats within the fresh text itself.
    stored = RemoveDuplicateParts(text, "; ");
    return stored;
}

std::string CookiesOfHeaders(std::string_view raw_headers) {
    std::string cookies;
    for (const std::string& line : SplitAt(raw_headers, "\r\n", false)) {
        // The line test is case-sensitive, but the label is then found case-blind.
        if (line.find("Set-Cookie") == std::string::npos) continue;
        std::string value;
        // Without a ';' the label is cut out rather than extracted: "Set-Cookie: a=1" and
        // "Set-Cookie: a=1; Path=/" both give "a=1".
        if (line.find(';') == std::string::npos) {
            std::string rest = line;
            for (size_t at = FindNoCase(rest, "Set-Cookie:"); at != std::string::npos;
                 at = FindNoCase(rest, "Set-Cookie:", at)) {
                rest.erase(at, 11);
            }
            value = TrimBlanks(rest);
        } else {
            value = TrimBlanks(ExtractBetween(line, "Set-Cookie:", ";"));
        }
        cookies += value + "; ";
    }
    if (cookies.size() >= 2) cookies.resize(cookies.size() - 2);
    return cookies;
}

std::string Utf8BytesToText(std::string_view bytes, std::string_view charset) {
    // Only a charset of exactly "utf-8", in any letter case, is converted. The result ends at its
    // first 0 byte.
    std::string text = orvo::cp::LowerAscii(charset) == "utf-8" ? orvo::cp::Utf8ToAnsi(bytes) : std::string(bytes);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}
