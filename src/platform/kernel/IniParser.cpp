#include "platform/kernel/IniDocument.h"

#include "platform/kernel/CodePage.h"

// Parsing and writing of INI bytes. Threads: any; no shared state.

namespace orvo::ini {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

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

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        const size_t length = orvo::cp::CharLength(a, i);
        if (length == 1) {
            if (Fold(a[i]) != Fold(b[i])) return false;
        } else if (a.substr(i, length) != b.substr(i, length)) {
            return false;
        }
        i += length;
    }
    return true;
}

IniDocument ParseIni(std::string_view bytes) {
    IniDocument document;
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        std::string_view raw = bytes.substr(0, newline);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        document.lines().push_back(Classify(raw));
        if (newline == std::string_view::npos) break;
        bytes.remove_prefix(newline + 1);
    }
    return document;
}

std::string SerializeIni(const IniDocument& document) {
    size_t size = 0;
    for (const Line& line : document.lines()) size += line.text.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const Line& line : document.lines()) {
        bytes += line.text;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace orvo::ini
