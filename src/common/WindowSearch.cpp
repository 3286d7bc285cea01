/*
 * Finds a top-level window of a given class whose title contains a text, ignoring the case of
 * ASCII letters. Titles and texts are GB18030 bytes, walked character by character so that a trail
 * byte is never taken for a letter or a match start.
 */
#include "common/WindowSearch.h"

#include "platform/win/Window.h"

namespace {

// Bytes of the character that starts at `at`: GB18030 has one, two and four-byte characters.
size_t CharacterBytes(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x81 || lead == 0xFF || at + 1 >= text.size()) return 1;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // A second byte in 0x30..0x39 marks a four-byte character; one cut short at the end counts as
    // the bytes left, so callers never step past the end.
    if (second >= 0x30 && second <= 0x39) return at + 3 < text.size() ? 4 : text.size() - at;
    return 2;
}

}  // namespace

std::string LowerAsciiLetters(std::string_view text) {
    std::string out(text);
    for (size_t at = 0; at < out.size();) {
        const size_t n = CharacterBytes(out, at);
        // Only one-byte characters are lowered, because GB18030 trail bytes can fall in 'A'..'Z'
        // and must stay as they are.
        if (n == 1 && out[at] >= 'A' && out[at] <= 'Z') out[at] = static_cast<char>(out[at] - 'A' + 'a');
        at += n;
    }
    return out;
}

bool ContainsTitlePart(std::string_view title, std::string_view part) {
    if (part.empty()) return true;
    for (size_t at = 0; at < title.size(); at += CharacterBytes(title, at)) {
        if (title.size() - at >= part.size() && title.compare(at, part.size(), part) == 0) return true;
    }
    return false;
}

std::string GetWindowTitle(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return {};
    std::string title(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, title.data(), length + 1);
    // The title may shrink between the two calls; the resize keeps only what was copied.
    title.resize(static_cast<size_t>(std::max(copied, 0)));
    return title;
}

HWND FindWindowByTitlePart(std::string_view title_part, std::string_view window_class) {
    const std::string part = LowerAsciiLetters(title_part);
    const std::string class_name(window_class);
    HWND previous = nullptr;
    for (;;) {
        HWND window = FindWindowExA(nullptr, previous, class_name.c_str(), nullptr);
        if (!window) return nullptr;
        if (ContainsTitlePart(LowerAsciiLetters(GetWindowTitle(window)), part)) return window;
        previous = window;
    }
}
