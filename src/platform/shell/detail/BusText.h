#pragma once
// Texts on their way to the bus: libdbus refuses invalid UTF-8 (and may abort on it), so every text
// of the system's code page is converted with substitution first.
// Threads: any.

#include <string>
#include <string_view>

namespace orvo::shell {

// The bytes up to `max_bytes` (and before any zero) of an ANSI text, ending on a whole character.
std::string CutAnsi(std::string_view ansi, size_t max_bytes);
// Any bytes as valid UTF-8: invalid sequences become U+FFFD.
std::string ValidUtf8(std::string_view bytes);
// "&", "<" and ">" as entities, for notification bodies that the server reads as markup.
std::string EscapeMarkup(std::string_view utf8);

}  // namespace orvo::shell
