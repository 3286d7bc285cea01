/*
 * Turns raw INI bytes into an IniDocument and back. ParseIni strips a leading UTF-8 mark, splits
 * the rest at LF and drops one CR before it. In a marked file, each line that passes IsUtf8 is
 * converted to ANSI before Classify sorts it into a header, a key or another line. Lines that fail
 * the check are kept as raw bytes and flagged verbatim. SerializeIni reverses this: it writes the
 * mark, then each line's stored text, converted back to UTF-8 unless verbatim, and ends every line
 * with CRLF.
 */
#include "platform/kernel/IniDocument.h"

#include "platform/kernel/CodePage.h"

// Parsing and writing of INI bytes. Threads: any; no shared state.

namespace orvo::ini {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Removes only one pair, and only when both ends hold the same quote. "\"a\"" gives a, "'a\""
// stays as it is, and a lone quote is kept because two bytes are required.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    // ASCII bytes are skipped one at a time. Other leads give a sequence length of 2 to 4, or
    // fail: C0, C1, bare continuation bytes and F5 upward are rejected.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        // These bounds apply only to the second byte; later continuation bytes must lie in 80..BF.
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of A0 or more, which rejects overlong forms. ED allows at
            // most 9F, which rejects the surrogate range.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs 90 or more, which rejects overlong forms. F4 allows at most 8F, which stops
            // at U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the line fails instead of reading past it.
        if (length > text.size() - i) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

// For example, "[ Main ] x" gives the Section "Main". A line starting with "[" that has no "]"
// takes the rest of the line as its name. Otherwise, the first "=" splits the name from the value,
// so " k = \"v\" " gives key "k" and value "v". A line with neither becomes Other, with only its
// text.
Line Classify(std::string_view raw) {
    Line line;
    line.text = std::string(raw);
    const std::string_view text = TrimBlanks(raw);
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        line.kind = LineKind::Section;
        line.name = std::string(TrimBlanks(text.substr(1, close == std::string_view::npos ? text.npos : close - 1)));
        return line;
    }
    const size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = std::string(TrimBlanks(text.substr(0, equals)));
        line.value = std::string(Unquote(TrimBlanks(text.substr(equals + 1))));
    }
    return line;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Sizes are compared first, so b[i] and b.substr stay in bounds. Character lengths are measured on
// a alone: single bytes compare without ASCII case, and longer characters compare byte for byte.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        const size_t length = orvo::cp::CharLength(a, i);
        if (length == 1) {
            if (orvo::cp::LowerAscii(a[i]) != orvo::cp::LowerAscii(b[i])) return false;
        } else if (a.substr(i, length) != b.substr(i, length)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Empty input gives a document with no lines. Input of "a\n" gives one line, not a trailing empty
// one, because the loop ends once the bytes run out.
IniDocument ParseIni(std::string_view bytes) {
    IniDocument document;
    if (bytes.starts_with(kUtf8Mark)) {
        document.set_form(TextForm::kUtf8WithMark);
        bytes.remove_prefix(kUtf8Mark.size());
    }
    const bool utf8 = document.form() == TextForm::kUtf8WithMark;
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        std::string_view raw = bytes.substr(0, newline);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (utf8 && IsUtf8(raw)) {
            document.lines().push_back(Classify(orvo::cp::Utf8ToAnsi(raw)));
        } else {
            document.lines().push_back(Classify(raw));
            // Set only in marked files; there it makes SerializeIni write the line's own bytes
            // rather than convert them.
            document.lines().back().verbatim = utf8;
        }
        if (newline == std::string_view::npos) break;
        bytes.remove_prefix(newline + 1);
    }
    return document;
}

std::string SerializeIni(const IniDocument& document) {
    const bool utf8 = document.form() == TextForm::kUtf8WithMark;
    size_t size = utf8 ? kUtf8Mark.size() : 0;
    // The estimate only feeds reserve; converted lines may be longer or shorter.
    for (const Line& line : document.lines()) size += line.text.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    if (utf8) bytes += kUtf8Mark;
    for (const Line& line : document.lines()) {
        bytes += utf8 && !line.verbatim ? orvo::cp::AnsiToUtf8(line.text) : line.text;
        bytes += "\r\n";
    }
    return bytes;
}

// Applies the same cut, trim and unquote as parsing. For example, "  'x' \r\ny" reads back as x.
std::string ValueAsRead(std::string_view written) {
    return std::string(Unquote(TrimBlanks(written.substr(0, written.find_first_of("\r\n")))));
}

}  // namespace orvo::ini
