#include "views/LyricsReading.h"

#include <algorithm>

#include "platform/kernel/CodePage.h"

namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;

// The length of the character at s[pos]: single bytes below 0x80 without asking the code page.
std::size_t StepAt(std::string_view s, std::size_t pos) {
    return static_cast<unsigned char>(s[pos]) < 0x80 ? 1 : orvo::cp::CharLength(s, pos);
}

// The first character c at or after `from` (a character boundary), stepping over whole characters.
std::size_t FindCharacter(std::string_view s, char c, std::size_t from) {
    std::size_t pos = from;
    while (pos < s.size()) {
        if (s[pos] == c) return pos;
        pos += StepAt(s, pos);
    }
    return npos;
}

// The last character c of the text, stepping over whole characters.
std::size_t FindLastCharacter(std::string_view s, char c) {
    std::size_t found = npos;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] == c) found = pos;
        pos += StepAt(s, pos);
    }
    return found;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view CutOnCharacter(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t next = pos + orvo::cp::CharLength(s, pos);
        if (next > limit) break;
        pos = next;
    }
    return s.substr(0, pos);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::u16string DecodeUtf16(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = big_endian ? bytes[i] : bytes[i + 1];
        const unsigned lo = big_endian ? bytes[i + 1] : bytes[i];
        out += static_cast<char16_t>((hi << 8) | lo);
    }
    return out;
}

// The text the scan reads: UTF-16 with a mark, UTF-8, else the code-page bytes up to a zero byte.
std::string DecodeLyricsText(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return LyricsUtf16ToText(DecodeUtf16(bytes, false));
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return LyricsUtf16ToText(DecodeUtf16(bytes, true));
    if (LyricsBytesAreUtf8(bytes)) return LyricsUtf16ToText(LyricsUtf8ToUtf16(bytes));
    const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(zero - bytes.begin()));
}

bool IsOffsetName(std::string_view name) {
    return orvo::cp::LowerAscii(name) == "offset";
}

// The length of a word-time tag "<mm:ss.xx>" at s[pos] (minutes and seconds of ASCII digits, an
// optional fraction after "." or ":"), or 0 when none starts there.
std::size_t WordTagLengthAt(std::string_view s, std::size_t pos) {
    std::size_t at = pos;
    if (at >= s.size() || s[at] != '<') return 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < s.size() && IsDigit(s[at])) ++at;
        return at > from;
    };
    ++at;
    if (!digits() || at >= s.size() || s[at] != ':') return 0;
    ++at;
    if (!digits()) return 0;
    if (at < s.size() && (s[at] == '.' || s[at] == ':')) {
        ++at;
        if (!digits()) return 0;
    }
    return at < s.size() && s[at] == '>' ? at + 1 - pos : 0;
}

// The words of a line of the extended lyrics form without their word-time tags: the line keeps its
// own time, the words are not timed separately.
std::string WithoutWordTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const std::size_t tag = WordTagLengthAt(text, pos); tag > 0) {
            pos += tag;
            continue;
        }
        const std::size_t length = StepAt(text, pos);
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// The tags of one line, left to right; each search starts after the "]" just used, and a tag
// without its ":" or "]" ends the line's scan.
void ScanLine(std::string_view line, LyricsReading& reading) {
    std::size_t p = FindCharacter(line, '[', 0);
    std::optional<std::string> text;
    while (p != npos) {
        const std::size_t c = FindCharacter(line, ':', p);
        if (c == npos) return;
        const std::size_t k = FindCharacter(line, ']', c + 1);
        if (k == npos) return;
        const std::string_view name = line.substr(p + 1, c - p - 1);
        const std::string_view value = line.substr(c + 1, k - c - 1);
        if (IsOffsetName(name)) {
            reading.offset = LyricsTagInteger(value);
        } else if (!name.empty() && IsDigit(name[0])) {
            const auto time = LyricsTagTime(name, value);
            if (time && reading.lines.size() < kMaxLyricLines) {
                if (!text) {
                    const std::size_t last = FindLastCharacter(line, ']');
                    text = std::string(CutOnCharacter(WithoutWordTags(line.substr(last + 1)), kMaxLyricTextBytes));
                }
                reading.lines.push_back(LyricLine{*time, *text});
            }
        }
        p = FindCharacter(line, '[', k + 1);
    }
}

}  // namespace

std::u16string LyricsUtf8ToUtf16(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    const auto* src = reinterpret_cast<LPCSTR>(bytes.data());
    const int src_bytes = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, src, src_bytes, nullptr, 0);
    if (units <= 0) return {};
    std::u16string out(static_cast<std::size_t>(units), u'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, src, src_bytes, out.data(), units);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::string LyricsUtf16ToText(std::u16string_view text) {
    if (text.empty()) return {};
    const int units = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_GBK, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    const int written = WideCharToMultiByte(CP_GBK, 0, text.data(), units, out.data(), size, nullptr, nullptr);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

void SortLyricLines(std::vector<LyricLine>& lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
}

LyricsReading ReadLyricsBytes(std::span<const std::uint8_t> bytes) {
    LyricsReading reading;
    if (bytes.empty() || bytes.size() > kMaxLyricsBytes) return reading;
    std::string text = DecodeLyricsText(bytes);
    std::erase(text, '\r');
    const std::string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == npos) end = all.size();
        ScanLine(all.substr(start, end - start), reading);
        start = end + 1;
    }
    SortLyricLines(reading.lines);
    return reading;
}
