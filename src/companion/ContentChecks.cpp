#include "companion/ContentChecks.h"

#include <cstdint>
#include <string>

#include "framework/SwapMarker.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"

namespace {

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            min = 0x10000;
        } else {
            return false;
        }
        uint32_t cp = c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// UTF-16 of the given order (after its mark) as UTF-8; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b)));
    }
    return orvo::cp::WideToUtf8(wide);
}

// Time tag in one line: "[", a digit, later ":" and after it "]", over single-byte characters only
// (utf8: every byte of a multi-byte character is 0x80 or above, so a byte scan is exact).
bool LineHasTimeTag(std::string_view line, bool utf8) {
    enum { Want_open, Want_digit, Want_colon, Want_close } state = Want_open;
    for (size_t i = 0; i < line.size();) {
        const size_t n = utf8 ? 1 : orvo::cp::CharLength(line, i);
        const char c = line[i];
        i += n;
        if (n != 1) {
            if (state == Want_digit) state = Want_open;
            continue;
        }
        switch (state) {
            case Want_open:
                if (c == '[') state = Want_digit;
                break;
            case Want_digit:
                state = (c >= '0' && c <= '9') ? Want_colon : (c == '[' ? Want_digit : Want_open);
                break;
            case Want_colon:
                if (c == ':') state = Want_close;
                break;
            case Want_close:
                if (c == ']') return true;
                break;
        }
    }
    return false;
}

}  // namespace

bool IsLyricsText(std::string_view bytes) {
    std::string text;
    bool utf8 = true;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        text = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF');
    } else {
        text = std::string(bytes);
        utf8 = IsValidUtf8(text);
    }
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        std::erase(line, '\r');
        if (LineHasTimeTag(line, utf8)) return true;
        pos = end + 1;
    }
    return false;
}

bool IsPictureBytes(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.find(SwapMarker) != std::string_view::npos) return false;
    orvo::codec::Image image;
    return orvo::codec::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image);
}
