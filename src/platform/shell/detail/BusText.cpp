/*
 * Prepares text for the session bus. CutAnsi shortens a code-page text at its first zero byte or
 * at a byte limit without splitting a character. ValidUtf8 turns any bytes into valid UTF-8 that
 * holds no zero. EscapeMarkup replaces the three characters that a markup reader treats specially.
 */
#include "platform/shell/detail/BusText.h"

#include <cstring>

#include "platform/kernel/CodePage.h"

namespace orvo::shell {
namespace {

// Bytes of the GB18030 character at s[pos]: 1, 2 or 4; 0 when the text ends inside it.
size_t CharBytes(std::string_view s, size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x81 || b == 0xFF) return 1;
    if (pos + 1 >= s.size()) return 0;
    const auto b2 = static_cast<unsigned char>(s[pos + 1]);
    // A second byte from '0' to '9' marks the four-byte form; otherwise a lead byte takes exactly
    // one more byte.
    if (b2 >= 0x30 && b2 <= 0x39) return pos + 3 < s.size() ? 4 : 0;
    return 2;
}

}  // namespace

std::string CutAnsi(std::string_view ansi, size_t max_bytes) {
    const size_t zero = ansi.find('\0');
    if (zero != std::string_view::npos) ansi = ansi.substr(0, zero);
    size_t end = 0;
    while (end < ansi.size()) {
        const size_t n = CharBytes(ansi, end);
        // A character that the text ends inside, or one that would pass the limit, ends the cut:
        // with max_bytes 3, "a" followed by two 2-byte characters keeps 3 bytes.
        if (n == 0 || end + n > max_bytes) break;
        end += n;
    }
    return std::string(ansi.substr(0, end));
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            n = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            cp = b & 0x07;
        }
        bool ok = n > 0 && i + n <= bytes.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok) {
            // Rejects overlong forms, values past U+10FFFF and surrogates: E0 80 80 decodes to 0,
            // which is under the 0x800 minimum.
            const uint32_t min = n == 2 ? 0x80 : n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
            if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        }
        if (ok && cp == 0) ok = false;  // a zero cannot travel in a bus string
        if (ok) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // Only the lead byte is consumed, so each stray byte of a broken sequence gets its own
            // U+FFFD: a text ending in E2 82 gives two of them.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string EscapeMarkup(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace orvo::shell
