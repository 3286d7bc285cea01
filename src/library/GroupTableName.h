#pragma once
// Group table names: a group's display name (its code page 936 bytes) enciphered into capital letters,
// which always form a valid SQL identifier, and the way back. Every step, offsets included, is part of
// the stored format: the table names in users' databases must decipher byte for byte.
// Threads: any. The only shared thing is the salt's random source, which each thread keeps for itself.

#include <cstdint>
#include <string>
#include <string_view>

// The group-name key every caller passes. It is a format constant, not a secret: it only scrambles.
inline constexpr std::string_view kGroupNameKey = "qv#5938";

// The table name for a display name: repeat_count rounds, each with a fresh salt (one round is the
// stored format). Empty for an empty display name.
std::string GroupTableName(std::string_view display_name, std::string_view key, int32_t repeat_count = 1);

// One round: two random salt letters A-Z, then two letters A-P per byte of text.
std::string GroupNameCipherRound(std::string_view text, std::string_view key);
// The same with the salt given (two letters), so that results can be checked against fixed vectors.
std::string GroupNameCipherRound(std::string_view text, std::string_view key, std::string_view salt);

// "AA" for 0x00 ... "PP" for 0xFF, high nibble first.
std::string EncodeByteAsLetters(uint8_t value);

// The display name of a table name (code page 936 bytes); empty for an empty table name. A name that
// this cipher did not make, or another key, gives meaningless bytes, never a failure.
std::string GroupNameFromTable(std::string_view table_name, std::string_view key, int32_t repeat_count = 1);

// One round back. The salt is the first two characters exactly as they stand (case kept).
std::string DecipherGroupNameRound(std::string_view text, std::string_view key);

// The letters read as base-16 digits, A (or a) = 0 ... Z = 25, any other character -2; the low 32 bits
// of the sum. result_text is always overwritten: the value in decimal when as_text, else empty.
int32_t LettersToNumber(std::string_view letters, std::string& result_text, bool as_text);

namespace orvo::library {

// True when name has the shape of a table name the cipher makes: two salt letters A-Z, then at least
// one pair of letters A-P (either case, as SQLite may list them). Only such names are put into SQL as
// group tables.
bool IsGroupTableName(std::string_view name);

}  // namespace orvo::library
