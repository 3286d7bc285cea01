/*
 * Converts between code pages and UTF-16 with Windows-style results, plus small GB18030 and
 * ASCII-case helpers. UTF-8 is decoded and encoded by hand; every other code page goes through an
 * iconv descriptor that Converter caches per thread, page and direction and resets before each
 * use. Decode and Encode return whether the text converted cleanly and report separately whether
 * the page is supported at all. MultiByteToWideChar and WideCharToMultiByte check arguments,
 * convert the whole input into a temporary string and only then size-check and copy it out, so a
 * size query (output size 0) runs the full conversion.
 */
#include "platform/kernel/CodePage.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <vector>
#include <memory>
#include <string>
#include <utility>

#include <iconv.h>

// Threads: any. Each thread keeps its own iconv descriptors (they are not thread-safe), so no lock.

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Every ANSI, OEM, thread-ANSI, 936 and 54936 request is handled as one GB18030 page.
bool IsGb(UINT cp) {
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_GBK || cp == CP_GB18030;
}

// Pages not named here become "CP" plus the number (1252 gives "CP1252"); whether the local iconv
// knows that name decides whether the page is supported.
std::string IconvName(UINT cp) {
    if (IsGb(cp)) return "GB18030";
    if (cp == 20127) return "ASCII";
    if (cp == 28591) return "ISO-8859-1";
    return "CP" + std::to_string(cp);
}

// Cached entries for pages that iconv_open rejected hold null, so the deleter must skip them.
struct IconvCloser {
    void operator()(void* cd) const {
        if (cd) iconv_close(static_cast<iconv_t>(cd));
    }
};
using IconvPtr = std::unique_ptr<void, IconvCloser>;

enum class Direction { ToWide, FromWide };

// A cached descriptor for the code page and direction, reset to the initial state; nullptr when
// iconv lacks the code page.
iconv_t Converter(UINT cp, Direction direction) {
    struct Entry {
        UINT cp;
        Direction direction;
        IconvPtr cd;
    };
    // Lives per thread, so no lock is needed. It grows by one entry for each distinct page and
    // direction, and a failed open is cached as null too, so an unknown page is not reopened on
    // every call.
    thread_local std::vector<Entry> cache;
    // Folding the GB pages first makes 0, 1, 3, 936 and 54936 share one cached descriptor.
    if (IsGb(cp)) cp = CP_GB18030;
    for (Entry& e : cache) {
        if (e.cp == cp && e.direction == direction) {
            if (!e.cd) return nullptr;
            iconv_t cd = static_cast<iconv_t>(e.cd.get());
            // A call with all-null arguments returns the descriptor to its initial shift state, so
            // what a previous, possibly aborted, conversion left behind cannot affect this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            return cd;
        }
    }
    const std::string name = IconvName(cp);
    iconv_t cd =
        direction == Direction::ToWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    // iconv_open signals failure with (iconv_t)-1, which is stored as null so that callers and the
    // deleter only ever test for null.
    void* stored = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(cd);
    cache.push_back(Entry{cp, direction, IconvPtr(stored)});
    return static_cast<iconv_t>(stored);
}

// ---- decoding into UTF-16 -------------------------------------------------------------------

// Decodes UTF-8; each byte of a malformed sequence that cannot start a character becomes U+FFFD.
bool DecodeUtf8(std::string_view in, std::u16string& out) {
    bool clean = true;
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        // C0 and C1 are left out because they could only start overlong two-byte forms, and F5 and
        // above because they would exceed U+10FFFF; such leads keep len 0 and fail. Example: C3 A9
        // gives cp 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        // A sequence cut off by the end of the input fails here, before any continuation byte is
        // read.
        bool ok = len > 0 && n - i >= static_cast<size_t>(len);
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Rejects overlong forms and encoded surrogates: E0 80 80 builds cp 0, below min 0x800,
        // and becomes U+FFFD.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(kReplacement);
            clean = false;
            // Only the lead byte is consumed, so the continuation bytes that follow are tried next
            // and each becomes its own U+FFFD.
            ++i;
            continue;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200
        // = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return clean;
}

// Decodes with iconv; a byte that starts no valid character becomes U+FFFD and is stepped over.
bool DecodeIconv(UINT cp, std::string_view in, std::u16string& out) {
    iconv_t cd = Converter(cp, Direction::ToWide);
    if (!cd) return false;
    bool clean = true;
    // The iconv interface takes a non-const char** but only reads the input through it.
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    // E2BIG only means this buffer filled up; the loop drains it into out and calls iconv again
    // with the remaining input.
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        const int err = errno;
        // The target is UTF-16LE, so each pair of output bytes is one unit, low byte first.
        for (char* p = buffer; p + 1 < dst; p += 2) {
            out.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
        }
        if (rc == static_cast<size_t>(-1) && err != E2BIG) {
            // EILSEQ (invalid) or EINVAL (cut off at the end): replace one byte and go on.
            out.push_back(kReplacement);
            clean = false;
            ++src;
            --left;
            // Resets the shift state after the skipped byte, so decoding restarts cleanly at the
            // next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return clean;
}

// supported=false (iconv lacks the page) is kept apart from an unclean result, so callers can
// treat an unknown page as a bad argument rather than as bad text.
bool Decode(UINT cp, std::string_view in, std::u16string& out, bool& supported) {
    supported = true;
    if (cp == CP_UTF8) return DecodeUtf8(in, out);
    // This probe caches the descriptor; DecodeIconv then fetches it again and resets it.
    if (!Converter(cp, Direction::ToWide)) {
        supported = false;
        return false;
    }
    return DecodeIconv(cp, in, out);
}

// ---- encoding from UTF-16 -------------------------------------------------------------------

void AppendUtf8(uint32_t cp, std::string& out) {
    // Example: 0xE9 is below 0x800, giving C0|0x03 = C3 and 80|0x29 = A9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Calls emit(code point, units) for each character, with 0xFFFFFFFF for a lone surrogate.
template <typename Emit>
void WalkUtf16(std::u16string_view in, Emit emit) {
    for (size_t i = 0; i < in.size();) {
        const char16_t u = in[i];
        // A high surrogate counts as a pair only when a low surrogate follows it; D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            emit(0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00), 2);
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            emit(0xFFFFFFFFu, 1);
            ++i;
        } else {
            emit(u, 1);
            ++i;
        }
    }
}

bool Encode(UINT cp, std::u16string_view in, std::string& out, std::string_view default_char, bool& used_default,
            bool& supported) {
    supported = true;
    bool clean = true;
    if (cp == CP_UTF8) {
        WalkUtf16(in, [&](uint32_t c, size_t) {
            if (c == 0xFFFFFFFFu) {
                AppendUtf8(0xFFFD, out);
                clean = false;
            } else {
                AppendUtf8(c, out);
            }
        });
        return clean;
    }
    iconv_t cd = Converter(cp, Direction::FromWide);
    if (!cd) {
        supported = false;
        return false;
    }
    // The whole text goes through iconv in one pass; a character the code page cannot hold (or a
    // lone surrogate) makes iconv stop there, and it is replaced by the default character.
    std::string bytes(in.size() * 2, '\0');
    for (size_t i = 0; i < in.size(); ++i) {
        bytes[2 * i] = static_cast<char>(in[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(in[i] >> 8);
    }
    char* src = bytes.data();
    size_t left = bytes.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        const int err = errno;
        // Whatever converted before a stop is kept ahead of the default character, so the output
        // order follows the input.
        out.append(buffer, dst);
        if (rc != static_cast<size_t>(-1) || err == E2BIG) continue;
        // Step over the offending character: a surrogate pair as a whole, anything else one unit.
        const size_t at = static_cast<size_t>(src - bytes.data()) / 2;
        size_t units = 1;
        if (at + 1 < in.size() && in[at] >= 0xD800 && in[at] <= 0xDBFF && in[at + 1] >= 0xDC00 &&
            in[at + 1] <= 0xDFFF) {
            units = 2;
        }
        // Never skips more than remains; the floor of one unit makes sure every failed stop moves
        // forward.
        units = std::min(units, left / 2);
        if (units == 0) units = 1;
        out.append(default_char);
        used_default = true;
        clean = false;
        src += std::min(left, units * 2);
        left -= std::min(left, units * 2);
        // Resets the descriptor before the remaining text is converted.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
}

// Text in code page `cp`, with "?" for what it cannot carry.
std::string EncodeLossy(UINT cp, std::u16string_view wide) {
    std::string out;
    bool used = false;
    bool supported = true;
    Encode(cp, wide, out, "?", used, supported);
    return out;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes, LPWSTR dst, int dst_units) {
    // Empty input (src_bytes 0) counts as invalid, and so does a nonzero output size without a
    // buffer.
    if (!src || src_bytes == 0 || src_bytes < -1 || dst_units < 0 || (dst_units > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted too: "ab" gives len 3 and three units, the last one
    // zero.
    const size_t len = src_bytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_bytes);
    std::u16string out;
    out.reserve(len);
    bool supported = true;
    const bool clean = Decode(code_page, std::string_view(src, len), out, supported);
    if (!supported) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Unlike the WC flag below, this flag is honoured for every code page.
    if (!clean && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A size query returns the count without writing to dst.
    if (dst_units == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dst_units)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_units, LPSTR dst, int dst_bytes,
                        LPCSTR default_char, BOOL* used_default) {
    if (!src || src_units == 0 || src_units < -1 || dst_bytes < 0 || (dst_bytes > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For UTF-8 both a default character and used_default are refused outright.
    if (code_page == CP_UTF8 && (default_char || used_default)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t len = src_units == -1 ? static_cast<size_t>(lstrlenW(src)) + 1 : static_cast<size_t>(src_units);
    std::string out;
    out.reserve(len * 2);
    bool used = false;
    bool supported = true;
    const bool clean = Encode(code_page, std::u16string_view(src, len), out,
                              default_char ? std::string_view(default_char, 1) : "?", used, supported);
    if (!supported) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // WC_ERR_INVALID_CHARS is checked only for UTF-8; other pages always fall back to the default
    // character.
    if (!clean && (flags & WC_ERR_INVALID_CHARS) && code_page == CP_UTF8) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Written before the size check, so a size query or a too small buffer still reports it.
    if (used_default) *used_default = used ? TRUE : FALSE;
    if (dst_bytes == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dst_bytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

int lstrlenA(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

// Counts UTF-16 units up to the first zero unit; a null pointer gives 0.
int lstrlenW(LPCWSTR s) {
    if (!s) return 0;
    int n = 0;
    while (s[n]) ++n;
    return n;
}

namespace orvo::cp {

// Examples: 81 40 gives 2, 81 30 81 30 gives 4, and 81 30 followed by too few or wrong bytes gives
// 1, as does a lead byte in the last position.
size_t CharLength(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 0;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x81 || b0 > 0xFE || s.size() - pos < 2) return 1;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFE)) return 2;
    if (b1 >= 0x30 && b1 <= 0x39 && s.size() - pos >= 4) {
        const auto b2 = static_cast<unsigned char>(s[pos + 2]);
        const auto b3 = static_cast<unsigned char>(s[pos + 3]);
        if (b2 >= 0x81 && b2 <= 0xFE && b3 >= 0x30 && b3 <= 0x39) return 4;
    }
    return 1;
}

// supported is ignored, so if iconv lacks GB18030 the result is empty.
std::u16string AnsiToWide(std::string_view ansi) {
    std::u16string out;
    bool supported = true;
    Decode(CP_ACP, ansi, out, supported);
    return out;
}

std::string WideToAnsi(std::u16string_view wide) {
    return EncodeLossy(CP_ACP, wide);
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    DecodeUtf8(utf8, out);
    return out;
}

std::string WideToUtf8(std::u16string_view wide) {
    return EncodeLossy(CP_UTF8, wide);
}

std::string AnsiToUtf8(std::string_view ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

std::string Utf8ToAnsi(std::string_view utf8) {
    return WideToAnsi(Utf8ToWide(utf8));
}

// Walking with CharLength means only real two-byte characters are tested, so the trail byte of a
// four-byte sequence is never read as the lead of a full-width form.
std::string HalfWidthForms(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    size_t pos = 0;
    while (pos < ansi.size()) {
        const size_t length = CharLength(ansi, pos);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(ansi[pos]);
            const auto trail = static_cast<unsigned char>(ansi[pos + 1]);
            if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                // Example: A3 B1 gives 0xB1 - 0x80 = 0x31, the ASCII digit "1"; the range A1..FE
                // maps onto 0x21..0x7E.
                out += static_cast<char>(trail - 0x80);
                pos += 2;
                continue;
            }
            if (lead == 0xA1 && trail == 0xA1) {
                out += ' ';
                pos += 2;
                continue;
            }
        }
        // Every other character, including a broken one-byte sequence, is copied whole.
        out.append(ansi.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Lengths must match first; only ASCII capitals are folded, so all other bytes must be
    // identical.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace orvo::cp
