#pragma once
// Text and byte helpers shared by the format readers. Texts come out in the program's code page
// (GB18030 here); conversions of malformed input give replacement characters, never a failure.
// Threads: any; no shared state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::tags {

// The text of an ID3v2 frame body by its encoding byte: 0 and unknown values are code-page bytes up
// to the first zero byte; 1 is UTF-16 with a byte-order mark (empty without one); 2 is UTF-16BE;
// 3 is UTF-8. In UTF-16 text, zero units and byte-order marks add nothing.
std::string DecodeTagText(std::string_view bytes, int encoding);

// UTF-16LE units (a trailing odd byte ignored) up to the first zero unit, in the code page.
std::string TagUtf16ToText(std::string_view bytes);
// UTF-8 bytes -> UTF-16LE bytes followed by six zero bytes.
std::string TagUtf8ToUtf16(std::string_view bytes);
// UTF-8 (a leading byte-order mark dropped) up to the first zero byte, in the code page.
std::string TagUtf8ToText(std::string_view bytes);

// The image inside `bytes`: from the first occurrence of the signature of `kind` ("JPG", "JPE" and
// "JPEG" -> FF D8 FF, "BMP" -> "BM", "PNG" -> 89 "PNG", any other -> the kind's own letters) to the
// end (a part of `bytes`); all the bytes when the signature does not occur.
std::string_view CutPictureAtSignature(std::string_view bytes, std::string_view kind);
// Bytes read into a picture buffer, as a view for the readers that find the image inside them.
std::string_view BytesAsText(const std::vector<uint8_t>& bytes);
// Keeps of `bytes` only `part`, a view into them (empty: none), moved to the front of the same buffer:
// a picture of tens of megabytes is handed over without a second buffer.
void KeepOnlyPart(std::vector<uint8_t>& bytes, std::string_view part);

// Code-page text with ASCII letters upper-cased; two- and four-byte characters left alone.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// The bytes before the first zero byte (all of them when there is none).
std::string_view UpToZero(std::string_view bytes);
// Code-page text without leading and trailing ASCII spaces and full-width spaces (A1 A1).
std::string TrimTagText(std::string_view text);
// Code-page text without leading and trailing ASCII spaces only.
std::string_view TrimAsciiSpaces(std::string_view text);

}  // namespace orvo::tags
