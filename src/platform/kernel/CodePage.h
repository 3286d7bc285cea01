#pragma once
// Code-page conversion with the Windows names and results. The ANSI, OEM and 936 code pages are
// GB18030 here (a superset of 936 that can carry every Unicode character); 65001 is UTF-8.
// Safe to call from any thread: each thread keeps its own converters.

#include <string>
#include <string_view>

#include "platform/kernel/WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_GBK 936u
#define CP_GB18030 54936u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x1u
#define MB_ERR_INVALID_CHARS 0x8u
#define WC_NO_BEST_FIT_CHARS 0x400u
#define WC_ERR_INVALID_CHARS 0x80u

// cbMultiByte/cchWideChar of -1 means "zero-terminated, terminator counted". With an output size of
// 0 the required size is returned. Invalid input becomes U+FFFD (0 and ERROR_NO_UNICODE_TRANSLATION
// with MB_ERR_INVALID_CHARS); a too small buffer gives 0 and ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes, LPWSTR dst, int dst_units);

// Units that the code page cannot hold (lone surrogates) become the default character ("?" unless
// given) and set *used_default; UTF-8 writes U+FFFD for them, as Windows does.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_units, LPSTR dst, int dst_bytes,
                        LPCSTR default_char, BOOL* used_default);

int lstrlenA(LPCSTR s);
int lstrlenW(LPCWSTR s);

namespace orvo::cp {

// Byte length of the character that starts at s[pos] in GB18030 (1, 2 or 4; 1 for a broken sequence).
size_t CharLength(std::string_view s, size_t pos);

// Conversions for our own code: whole strings, invalid input replaced as above.
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// GB18030 text with the full-width forms A3 A1-A3 FE ("０".."９", "．", "Ａ" and the rest) read as
// their ASCII forms and the ideographic space (A1 A1) as a blank, as users type numbers; every other
// character as it is.
std::string HalfWidthForms(std::string_view ansi);

// The byte lowered when it is an ASCII capital "A".."Z", else as it is: the one ASCII lowering of the
// programs, for keys, names, schemes and hosts made of ASCII and compared without regard to case.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with the ASCII capitals lowered byte by byte and every other byte kept.
std::string LowerAscii(std::string_view text);
// Equal once the ASCII capitals of both are lowered.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Whether text begins with prefix, compared as EqualsIgnoringAsciiCase does ("HTTP://x" with "http://").
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace orvo::cp
