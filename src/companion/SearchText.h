#pragma once
// Texts of the lyrics and picture searches: the search form of a title or artist, the encodings the
// services take, the request code of the lyrics index, and the cutting of their answers. Texts are
// ANSI (GB18030) byte strings, stepped character by character (1, 2 or 4 bytes), so the second byte
// of a two-byte character or the digits inside a four-byte one are never taken for ASCII.
// Pure functions, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The 334 characters NormaliseSearchText removes (637 bytes in the ANSI code page): 31 ASCII
// symbols, then 303 two-byte ones.
const std::string& SearchSymbolList();

// The text's characters in order.
std::vector<std::string> SplitIntoCharacters(std::string_view text);
// Removes every blank (ASCII and full-width), then every character of the symbol list; letters,
// digits, the apostrophe and their case stay. The result is stored back and returned.
std::string NormaliseSearchText(std::string& text);

// UTF-16LE bytes of the text, without a terminating unit.
std::string ToUtf16Bytes(std::string_view text);
// Every byte as two upper-case hexadecimal digits.
std::string BytesToHex(std::string_view bytes);
// The text in UTF-8.
std::string ToUtf8Text(std::string_view text);
// The UTF-8 form with every byte but ASCII letters and digits as "%" and two upper-case hex digits:
// "周 Z" gives "%E5%91%A8%20Z".
std::string UrlEncodeUtf8(std::string_view text);
// The same percent-encoding over the bytes as they are (form bodies keep the ANSI bytes).
std::string PercentEncodeBytes(std::string_view bytes);

// The code the lyrics index checks before it hands out a file, over 32-bit wrap-around arithmetic:
// h = 0x4F52564C ^ id; for each byte b (signed, sign-extended): h = (h ^ b) * 0x01000193;
// h ^= h >> 16; the result is h as a signed number.
int32_t LyricsRequestCode(uint32_t id, std::span<const uint8_t> bytes);
// The number the text's leading decimal digits make, modulo 2^32 (0 when there are none).
uint32_t LeadingIdNumber(std::string_view text);

// Split at every start mark; for each part after the first, the text before the first end mark
// (the whole part without one); parts that give nothing are skipped.
std::vector<std::string> SplitBetweenMarkers(std::string_view text, std::string_view start_mark,
                                             std::string_view end_mark);
// The text after the first key up to the next double quote; "" when either is missing.
std::string AttributeValue(std::string_view piece, std::string_view key);
// The text after the first start mark up to the next end mark; "" when either is missing.
std::string PickBetween(std::string_view text, std::string_view start_mark, std::string_view end_mark);
// Splits at every mark (all parts kept, empty ones too).
std::vector<std::string> SplitAtMark(std::string_view text, std::string_view mark);
// Removes every occurrence of the mark, ASCII letter case ignored.
std::string RemoveAllNoCase(std::string_view text, std::string_view mark);
