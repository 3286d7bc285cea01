/*
 * Prepares search text for requests and picks values out of answer text. NormaliseSearchText drops
 * every character found in a set built once from SearchSymbolList, stepping by the code page's
 * character length so multi-byte characters are compared whole. The encoders turn ANSI text into
 * UTF-16 little-endian bytes, upper-case hex, UTF-8 or percent escapes, and LyricsRequestCode
 * folds an id and bytes into one signed number. The splitting helpers cut text at marks for
 * AttributeValue and PickBetween style extraction.
 */
#include "companion/SearchText.h"

#include <unordered_set>

#include "companion/HttpText.h"
#include "platform/kernel/CodePage.h"

namespace {

// The two-byte symbols in list order (the run from "≈" to "√" stands twice, as the service's list
// has it).
constexpr std::string_view kWideSymbolsUtf8 =
    "。，、；：？！…—·ˉ¨‘’“”々～‖∶＂＇｀｜〃〔〕〈〉《》「」『』．〖〗【】（）［］｛｝"
    "≈≡≠＝≤≥＜＞≮≯∷±＋－×÷／∫∮∝∞∧∨∑∏∪∩∈∵∴⊥∥∠⌒⊙≌∽√"
    "≈≡≠＝≤≥＜＞≮≯∷±＋－×÷／∫∮∝∞∧∨∑∏∪∩∈∵∴⊥∥∠⌒⊙≌∽√"
    "§№☆★○●◎◇◆□℃‰■△▲※→←↑↓〓¤°＃＆＠＼︿＿￣―♂♀ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ"
    "⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩"
    "⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇"
    "┌┍┎┏┐┑┒┓─┄┈└┕┖┗┘┙┚┛━┅┉├┝┞┟┠┡┢┣│┆┊┤┥┦┧┨┩┪┫┃┇┋┬┭┮┯┰┱┲┳┴┵┶┷┸┹┺┻┼┽┾┿╀╁╂╃╄╅╆╇╈╉╊╋";

constexpr std::string_view kAsciiSymbols = "`~!@#$%^&*()-_=+,<.>/?;:\"[{]}\\|";

// The keys are whole characters; the repeated run of the list only repeats keys, and the two
// blanks are added beyond the list.
const std::unordered_set<std::string>& SymbolSet() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> made;
        for (std::string& ch : SplitIntoCharacters(SearchSymbolList())) made.insert(std::move(ch));
        made.insert(" ");
        made.insert("\xA1\xA1");  // the full-width blank
        return made;
    }();
    return set;
}

// Only the low four bits are used, with upper-case letters.
char HexDigit(unsigned v) {
    return "0123456789ABCDEF"[v & 0xF];
}

// A locale-free ASCII test, so no byte of 0x80 or above ever counts.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

const std::string& SearchSymbolList() {
    static const std::string list = std::string(kAsciiSymbols) + orvo::cp::Utf8ToAnsi(kWideSymbolsUtf8);
    return list;
}

std::vector<std::string> SplitIntoCharacters(std::string_view text) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const size_t n = orvo::cp::CharLength(text, i);
        chars.emplace_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

std::string NormaliseSearchText(std::string& text) {
    // Removing whole characters leaves the others' boundaries where they were, so one pass over
    // the characters removes what the list's removals one after another would.
    const auto& symbols = SymbolSet();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = orvo::cp::CharLength(text, i);
        const std::string ch = text.substr(i, n);
        // For example, with the comma in the set, "A,B" becomes "AB".
        if (!symbols.contains(ch)) out += ch;
        i += n;
    }
    // The argument is rewritten as well as returned.
    text = out;
    return out;
}

std::string ToUtf16Bytes(std::string_view text) {
    const std::u16string wide = orvo::cp::AnsiToWide(text);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t unit : wide) {
        // Each unit is written low byte first: 0x1234 gives 0x34, then 0x12.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string BytesToHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Each byte becomes two digits, high nibble first; 0xAF gives "AF".
        hex.push_back(HexDigit(u >> 4));
        hex.push_back(HexDigit(u));
    }
    return hex;
}

std::string ToUtf8Text(std::string_view text) {
    return orvo::cp::AnsiToUtf8(text);
}

std::string PercentEncodeBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters and digits pass; everything else, including space, '-', '.' and '~',
        // becomes %XX, so space gives %20 and byte 0xE4 gives %E4.
        if (IsAsciiAlnum(u)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(HexDigit(u >> 4));
            out.push_back(HexDigit(u));
        }
    }
    return out;
}

std::string UrlEncodeUtf8(std::string_view text) {
    return PercentEncodeBytes(ToUtf8Text(text));
}

int32_t LyricsRequestCode(uint32_t id, std::span<const uint8_t> bytes) {
    uint32_t h = 0x4F52564Cu ^ id;
    for (uint8_t b : bytes) {
        // Each byte is sign-extended before the XOR, so 0x80 acts as 0xFFFFFF80 and flips the high
        // bits as well; the product wraps modulo 2^32.
        const auto extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
        h = (h ^ extended) * 0x01000193u;
    }
    // Folds the high half into the low half before the result is read as signed.
    h ^= h >> 16;
    return static_cast<int32_t>(h);
}

uint32_t LeadingIdNumber(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        // Reads digits up to the first non-digit: "123abc" gives 123, while an empty text or a
        // leading non-digit gives 0; values beyond 32 bits wrap.
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return value;
}

std::vector<std::string> SplitAtMark(std::string_view text, std::string_view mark) {
    std::vector<std::string> parts;
    // An empty mark returns the whole text as the only part.
    if (mark.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(mark, pos);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(pos, at - pos));
        pos = at + mark.size();
    }
    // The tail after the last mark is always added, so n marks give n + 1 parts; "a,,b" split at
    // "," gives "a", "" and "b".
    parts.emplace_back(text.substr(pos));
    return parts;
}

std::vector<std::string> SplitBetweenMarkers(std::string_view text, std::string_view start_mark,
                                             std::string_view end_mark) {
    std::vector<std::string> pieces;
    const std::vector<std::string> parts = SplitAtMark(text, start_mark);
    // The part before the first start mark is skipped; each later part is cut at its first end
    // mark, kept whole when it has none, and dropped when the result is empty.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string piece = end_mark.empty() ? part : part.substr(0, part.find(end_mark));
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string AttributeValue(std::string_view piece, std::string_view key) {
    const size_t at = piece.find(key);
    // Only the first occurrence of the key counts, and the value runs to the next double quote;
    // for example, `href="x.lrc"` with the key `href="` gives x.lrc.
    if (at == std::string_view::npos || key.empty()) return {};
    const size_t from = at + key.size();
    const size_t quote = piece.find('"', from);
    if (quote == std::string_view::npos) return {};
    return std::string(piece.substr(from, quote - from));
}

std::string PickBetween(std::string_view text, std::string_view start_mark, std::string_view end_mark) {
    const size_t at = text.find(start_mark);
    // Empty marks give an empty result, and only the first start mark is considered.
    if (at == std::string_view::npos || start_mark.empty() || end_mark.empty()) return {};
    const size_t from = at + start_mark.size();
    const size_t end = text.find(end_mark, from);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(from, end - from));
}

std::string RemoveAllNoCase(std::string_view text, std::string_view mark) {
    std::string out(text);
    if (mark.empty()) return out;
    // The search resumes at the erase point, so a match formed with text before it stays; "aabb"
    // with the mark "ab" leaves "ab".
    for (size_t at = FindNoCase(out, mark); at != std::string::npos; at = FindNoCase(out, mark, at)) {
        out.erase(at, mark.size());
    }
    return out;
}
