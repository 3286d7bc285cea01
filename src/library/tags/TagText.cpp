/*
 * Converts tag bytes into code-page text and offers small byte and text helpers for the format
 * readers. The UTF-16 runs are assembled unit by unit and passed to cp::WideToAnsi in one call.
 * UTF-8 goes through cp::Utf8ToAnsi. The picture helpers trim a byte buffer in place to a view
 * inside it. UpperAscii and TrimTagText step by cp::CharLength, while EqualsIgnoreAsciiCase and
 * TrimAsciiSpaces work byte by byte.
 */
#include "library/tags/TagText.h"

#include <algorithm>
#include <cstdint>

#include "platform/kernel/CodePage.h"

namespace orvo::tags {

namespace {

// The caller must ensure that i + 1 is inside bytes.
char16_t Unit(std::string_view bytes, size_t i, bool big_endian) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
}

// The whole run is converted at once so that surrogate pairs stay together. Zero units and
// byte-order marks in either order (U+FEFF, U+FFFE) add nothing.
std::string Utf16RunToText(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = Unit(bytes, i, big_endian);
        if (u == 0 || u == 0xFEFF || u == 0xFFFE) continue;
        units.push_back(u);
    }
    return cp::WideToAnsi(units);
}

bool IsAsciiSpaceAt(std::string_view text, size_t pos, size_t len) {
    return len == 1 && text[pos] == ' ';
}

bool IsFullWidthSpaceAt(std::string_view text, size_t pos, size_t len) {
    return len == 2 && static_cast<unsigned char>(text[pos]) == 0xA1 &&
           static_cast<unsigned char>(text[pos + 1]) == 0xA1;
}

}  // namespace

// Encoding 1 needs a byte-order mark to choose the byte order; without one the result is empty.
// Encoding 2 is big-endian with no mark needed, 3 is UTF-8, and any other value keeps the bytes up
// to the first zero unchanged.
std::string DecodeTagText(std::string_view bytes, int encoding) {
    switch (encoding) {
        case 1: {
            if (bytes.size() < 2) return {};
            const auto b0 = static_cast<unsigned char>(bytes[0]);
            const auto b1 = static_cast<unsigned char>(bytes[1]);
            if (b0 == 0xFF && b1 == 0xFE) return Utf16RunToText(bytes.substr(2), false);
            if (b0 == 0xFE && b1 == 0xFF) return Utf16RunToText(bytes.substr(2), true);
            return {};
        }
        case 2:
            return Utf16RunToText(bytes, true);
        case 3:
            return TagUtf8ToText(bytes);
        default:
            return std::string(UpToZero(bytes));
    }
}

// Little-endian, ending at the first zero unit; an odd last byte is ignored.
std::string TagUtf16ToText(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = Unit(bytes, i, false);
        if (u == 0) break;
        units.push_back(u);
    }
    return cp::WideToAnsi(units);
}

// Each unit is written low byte first, followed by six zero bytes, so "A" becomes 41 00 and then
// six zeros, 8 bytes in all.
std::string TagUtf8ToUtf16(std::string_view bytes) {
    const std::u16string units = cp::Utf8ToWide(bytes);
    std::string out;
    out.reserve(units.size() * 2 + 6);
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    out.append(6, '\0');
    return out;
}

std::string TagUtf8ToText(std::string_view bytes) {
    // A UTF-8 byte-order mark is dropped, and the text ends at the first zero byte.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return cp::Utf8ToAnsi(UpToZero(bytes));
}

std::string_view CutPictureAtSignature(std::string_view bytes, std::string_view kind) {
    const std::string upper = UpperAscii(kind);
    std::string_view signature = upper;
    // A kind with no signature listed here is searched for as its own upper-cased name.
    if (upper == "JPG" || upper == "JPE" || upper == "JPEG") {
        signature = "\xFF\xD8\xFF";
    } else if (upper == "BMP") {
        signature = "BM";
    } else if (upper == "PNG") {
        signature = "\x89PNG";
    }
    const size_t at = bytes.find(signature);
    // Bytes before the first signature are dropped; when no signature is found the bytes are kept
    // whole.
    return at == std::string_view::npos ? bytes : bytes.substr(at);
}

std::string_view BytesAsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void KeepOnlyPart(std::vector<uint8_t>& bytes, std::string_view part) {
    if (part.empty()) {
        bytes.clear();
        return;
    }
    // part must lie inside bytes. For 100 bytes with part at offset 16 and 50 long, the buffer is
    // cut to 66 and then its first 16 bytes are erased, leaving 50.
    const auto begin = static_cast<size_t>(part.data() - BytesAsText(bytes).data());
    bytes.resize(begin + part.size());
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(begin));
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        // Only one-byte characters are changed, so a trail byte in the a-z range is left alone.
        const size_t len = cp::CharLength(out, pos);
        if (len == 1 && out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 'a' + 'A');
        pos += len;
    }
    return out;
}

// Compares byte by byte, so lengths must be equal and bytes of two-byte characters are compared as
// they are.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string_view UpToZero(std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

std::string TrimTagText(std::string_view text) {
    // Walk whole characters so that the trail byte of a two-byte character is never taken for
    // the first half of a full-width space.
    size_t begin = text.size();
    // begin becomes the first character that is not a space and end the byte after the last one.
    // For "  ab " that is 2 and 4, giving "ab".
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t len = cp::CharLength(text, pos);
        if (!IsAsciiSpaceAt(text, pos, len) && !IsFullWidthSpaceAt(text, pos, len)) {
            begin = std::min(begin, pos);
            end = pos + len;
        }
        pos += len;
    }
    // Text made only of spaces, or empty text, leaves begin at the size and end at 0, so the
    // result is empty.
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Only the byte ' ' is removed; the result is a view into the input text.
std::string_view TrimAsciiSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace orvo::tags
