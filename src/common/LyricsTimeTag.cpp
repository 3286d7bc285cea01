/*
 * Reads the parts of a lyrics file that decide what shows: a shape-only UTF-8 test over the raw
 * bytes, and two number readers. The number readers first turn full-width characters into
 * half-width ones, then take the leading integer or decimal and stop at the first character that
 * does not fit. LyricsTagTime joins the two readers into milliseconds and is the only one that can
 * refuse.
 */
#include "common/LyricsTimeTag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/kernel/CodePage.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    return pos;
}

}  // namespace

bool LyricsBytesAreUtf8(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Checks the count bytes after the lead at i; it is called only after the length test below,
    // so i + count stays inside the data.
    auto continued = [&](std::size_t count) {
        for (std::size_t k = 1; k <= count; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        return true;
    };
    while (i < n) {
        const std::uint8_t b = bytes[i];
        std::size_t extra = 0;
        if (b < 0x80) {
            extra = 0;
        } else if (b < 0xC0) {
            return false;
        } else if (b < 0xE0) {
            extra = 1;
        } else if (b < 0xF0) {
            extra = 2;
        } else if (b <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        // n - i counts the lead too: a lead 0xE2 with two bytes left has extra 2 and n - i 2, so
        // it passes here.
        if (n - i <= extra) return true;  // cut by the end of the data
        if (!continued(extra)) return false;
        i += extra + 1;
    }
    return true;
}

std::int32_t LyricsTagInteger(std::string_view raw) {
    const std::string text = orvo::cp::HalfWidthForms(raw);
    std::size_t pos = SkipBlanks(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    std::int64_t value = 0;
    // One past INT32_MAX, so "-2147483648" keeps its full size and lands on INT32_MIN, while
    // longer digit runs stop growing here instead of overflowing the 64-bit sum.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = std::min(kLimit, value * 10 + (text[pos] - '0'));
        ++pos;
    }
    if (negative) value = -value;
    // For example "3000000000" stops at kLimit, and the clamp gives INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

double LyricsTagDecimal(std::string_view raw) {
    const std::string text = orvo::cp::HalfWidthForms(raw);
    std::size_t pos = SkipBlanks(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t start = pos;
    bool nonzero_whole = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        if (text[pos] != '0') nonzero_whole = true;
    }
    std::size_t digits = pos - start;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fraction = ++pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos;
        digits += pos - fraction;
    }
    // A bare sign, a lone "." or text with no digits reads 0.
    if (digits == 0) return 0.0;
    std::size_t end = pos;
    bool negative_exponent = false;
    // An exponent counts only when digits follow it, so "1.5e" reads 1.5, and its sign cannot
    // steer the out-of-range choice.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t e = pos + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) negative_exponent = text[e++] == '-';
        const std::size_t exponent_digits = e;
        while (e < text.size() && IsDigit(text[e])) ++e;
        if (e > exponent_digits)
            end = e;
        else
            negative_exponent = false;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
    (void)ptr;
    // from_chars reports out of range in both directions; a negative exponent or an all-zero whole
    // part is taken as too small, so "1e-400" gives 0 and "1e400" gives infinity.
    if (ec == std::errc::result_out_of_range) {
        value = (negative_exponent || !nonzero_whole) ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> LyricsTagTime(std::string_view name, std::string_view value) {
    const double seconds_wide = LyricsTagDecimal(value);
    // Values no float can hold are refused before the cast, whose result would otherwise be
    // undefined.
    if (!std::isfinite(seconds_wide) || std::fabs(seconds_wide) > std::numeric_limits<float>::max()) return {};
    const double seconds = static_cast<double>(static_cast<float>(seconds_wide));
    const double minutes = static_cast<double>(LyricsTagInteger(name));
    // With name "1" and value "2.5": (60 + 2.5) * 1000 = 62500 ms; a negative minute count gives a
    // negative time.
    const double time = std::trunc((minutes * 60.0 + seconds) * 1000.0);
    if (!std::isfinite(time) || time < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        time > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return {};
    }
    return static_cast<std::int32_t>(time);
}
