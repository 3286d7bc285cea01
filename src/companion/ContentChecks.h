#pragma once
// What every writer of a downloaded file checks before it saves anything, so that an error page or
// a text never takes the place of lyrics or a picture (a file that exists is never asked for again).
// Pure functions, any thread.

#include <string_view>

// Lyrics as the lyrics view reads a file: UTF-16 with a byte-order mark decoded; otherwise UTF-8
// when the bytes are valid UTF-8, else ANSI (GB18030) text; cut at the first 0 byte, CR removed,
// split at LF. True when at least one line holds a time tag: "[", an ASCII digit, later a ":" and
// after it a "]" (each an ASCII character, never part of a multi-byte one).
bool IsLyricsText(std::string_view bytes);

// At least 2 bytes, no SwapMarker inside (such a cache file could never be read back), and the bytes
// decode as a PNG, JPEG, BMP, GIF or ICO image within the layer's size caps.
bool IsPictureBytes(std::string_view bytes);
