#pragma once
// How a lyrics file's text and time tags read, for both programs: the player's lyrics view shows the lines
// whose tags read here, and the companion saves a downloaded answer only when a tag of it reads
// here, so a file it saves always shows. Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// A lyrics file longer than this (bytes) is not read: it gives no lines.
inline constexpr std::size_t kMaxLyricsBytes = 4u * 1024u * 1024u;

// The UTF-8 test that decides how a file's text is decoded (else it is code-page text): one-, two-,
// three- and four-byte shapes (lead 0xF0-0xF4) with their continuation bytes; a shape cut by the end
// of the data passes; 0x80-0xBF as a lead and 0xF5-0xFF reject. Overlong forms and surrogates are not
// looked for; plain ASCII passes.
[[nodiscard]] bool LyricsBytesAreUtf8(std::span<const std::uint8_t> bytes);

// The leading number of a tag's name or value, after full-width characters are read as their
// half-width forms and leading blanks are skipped. Integers saturate to the 32-bit range; no digits
// give 0. The decimal form reads sign, digits, fraction and exponent; too large gives infinity.
[[nodiscard]] std::int32_t LyricsTagInteger(std::string_view text);
[[nodiscard]] double LyricsTagDecimal(std::string_view text);

// The time of a tag "[name:value]" (minutes, then seconds) in ms: minutes x 60 plus the
// single-precision seconds, times 1000, truncated; nullopt when that is not a finite 32-bit count.
[[nodiscard]] std::optional<std::int32_t> LyricsTagTime(std::string_view name, std::string_view value);
