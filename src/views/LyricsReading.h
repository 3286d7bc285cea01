#pragma once
// The reading of a lyrics file's bytes into timed lines: the decoding (UTF-16 with a byte-order
// mark, UTF-8, else code-page text), the tag scan of every line (times read by LyricsTagTime; a
// line's text loses the word-time tags "<mm:ss.xx>" of the extended form) and the stable sort by
// time. No window behind it: the lyrics view, its tests and the fuzz target call it directly. Pure functions,
// any thread. Malformed input never fails: it yields fewer lines, within the caps below.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/LyricsTimeTag.h"
#include "views/LyricLine.h"

// Time tags beyond this many in one reading are dropped.
inline constexpr std::size_t kMaxLyricLines = 20000;
// A line's text is cut to this many bytes, on a character boundary.
inline constexpr std::size_t kMaxLyricTextBytes = 1000;

struct LyricsReading {
    std::vector<LyricLine> lines;        // ascending by time; equal times in file order
    std::optional<std::int32_t> offset;  // the value of the last [offset:] tag, when there was one
};

[[nodiscard]] LyricsReading ReadLyricsBytes(std::span<const std::uint8_t> bytes);

// UTF-8 -> UTF-16 through the code-page layer (invalid shapes become U+FFFD).
[[nodiscard]] std::u16string LyricsUtf8ToUtf16(std::span<const std::uint8_t> bytes);
// UTF-16 -> ANSI text; units without a form (lone surrogates) become the default character.
[[nodiscard]] std::string LyricsUtf16ToText(std::u16string_view text);

// Applies a reading to an existing list: the stable sort of lines already held plus the new ones.
void SortLyricLines(std::vector<LyricLine>& lines);
