#include "framework/FilePathNames.h"

#include "platform/kernel/CodePage.h"

namespace {

// The byte offset of the last character c in s[0, limit), stepping by characters; npos when none.
size_t LastCharacter(std::string_view s, size_t limit, bool (*matches)(char)) {
    size_t found = std::string_view::npos;
    size_t pos = 0;
    while (pos < limit) {
        if (matches(s[pos])) found = pos;
        const size_t step = orvo::cp::CharLength(s, pos);
        pos += step == 0 ? 1 : step;
    }
    return found;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
bool IsDot(char c) {
    return c == '.';
}

// The dot that ends the name proper: the last "." before the final byte, or npos.
size_t ExtensionDot(std::string_view name) {
    if (name.size() < 2) return std::string_view::npos;
    return LastCharacter(name, name.size() - 1, IsDot);
}

}  // namespace

std::string FileNameOfPath(std::string_view path) {
    const size_t sep = LastCharacter(path, path.size(), IsSeparator);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string FileExtension(std::string_view name) {
    const size_t dot = ExtensionDot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

std::string FileNameWithoutExtension(std::string_view name) {
    const size_t dot = ExtensionDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string LyricsPathBesideSong(std::string_view song_path) {
    if (song_path.empty() || song_path.find("://") != std::string_view::npos) return {};
    const bool absolute =
        IsSeparator(song_path.front()) || (song_path.size() > 2 && song_path[1] == ':' && IsSeparator(song_path[2]));
    if (!absolute) return {};
    const size_t sep = LastCharacter(song_path, song_path.size(), IsSeparator);
    const std::string_view folder = song_path.substr(0, sep + 1);
    const std::string_view name = song_path.substr(sep + 1);
    if (name.empty()) return {};
    const size_t dot = LastCharacter(name, name.size(), IsDot);
    // A leading dot names a hidden file, not an extension.
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    return std::string(folder) + std::string(stem) + ".lrc";
}
