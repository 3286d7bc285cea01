/*
 * Turns arbitrary ANSI names into file names for the cache folders and builds the full cache
 * paths. SafeCacheName walks the name one character at a time, replaces forbidden or invalid bytes
 * and leading dots with "_", and stops before the UTF-8 size would pass kMaxCacheNameUtf8Bytes.
 * Utf8LengthOf measures each multibyte character by converting it to UTF-16.
 */
#include "framework/CacheFiles.h"

#include "platform/kernel/CodePage.h"

namespace {

bool IsForbiddenSingleByte(unsigned char b) {
    return b == '\\' || b == '/' || b == ':' || b < 0x20 || b == 0x7F || b >= 0x80;
}

// The UTF-8 length of one valid GB18030 character, or 0 when the bytes are not one.
std::size_t Utf8LengthOf(std::string_view character) {
    WCHAR wide[2] = {};
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, character.data(),
                                          static_cast<int>(character.size()), wide, 2);
    if (units == 1) {
        const auto u = static_cast<unsigned>(wide[0]);
        if (u >= 0xD800 && u <= 0xDFFF) return 0;
        // One UTF-16 unit below U+0800 takes 2 UTF-8 bytes and any other takes 3; a lone surrogate
        // is not a character.
        return u < 0x800 ? 2 : 3;
    }
    // Two units are a surrogate pair, which takes 4 UTF-8 bytes.
    return units == 2 ? 4 : 0;
}

}  // namespace

std::string SafeCacheName(std::string_view name) {
    if (name.empty()) return "_";
    std::string out;
    std::size_t utf8_bytes = 0;
    bool leading = true;
    std::size_t pos = 0;
    while (pos < name.size()) {
        std::size_t length = orvo::cp::CharLength(name, pos);
        std::string_view piece = name.substr(pos, length);
        std::size_t piece_utf8 = 1;
        if (length == 1) {
            const auto b = static_cast<unsigned char>(name[pos]);
            if (IsForbiddenSingleByte(b) || (leading && b == '.')) piece = "_";
        } else {
            piece_utf8 = Utf8LengthOf(piece);
            if (piece_utf8 == 0) {
                // Not a character: only its first byte is given up; the rest is read again.
                length = 1;
                piece = "_";
                piece_utf8 = 1;
            }
        }
        // leading stays true only while every byte read so far has been "."; for example, "..a"
        // becomes "__a" but "a.b" keeps its dot.
        leading = leading && name[pos] == '.';
        // The walk stops before a piece that would pass the limit, so the result always ends on a
        // character boundary.
        if (utf8_bytes + piece_utf8 > kMaxCacheNameUtf8Bytes) break;
        utf8_bytes += piece_utf8;
        out += piece;
        pos += length;
    }
    return out;
}

std::string CacheFilePath(std::string_view program_folder, CacheKind kind, std::string_view name) {
    std::string path(program_folder);
    path += kind == CacheKind::Picture ? "\\Album\\" : "\\Lrc\\";
    path += SafeCacheName(name);
    path += kind == CacheKind::Picture ? ".orvo" : ".lrc";
    return path;
}

std::string PictureUnderCheckPath(std::string_view program_folder, std::string_view name) {
    std::string path(program_folder);
    // The "." before the safe name makes the file hidden, which no output of SafeCacheName can be,
    // since leading dots are replaced.
    path += "\\Album\\.";
    path += SafeCacheName(name);
    path += ".orvo";
    path += kPictureUnderCheckSuffix;
    return path;
}
