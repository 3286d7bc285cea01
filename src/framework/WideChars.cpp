/*
 * Converts between WideText's UTF-16 byte buffer and char16_t strings, two bytes per unit with the
 * low byte first.
 */
#include "framework/WideChars.h"

#include "platform/kernel/CodePage.h"

namespace orvo::text {

std::u16string WideChars(const WideText& text) {
    const orvo::Bytes bytes = text.GetBytes(true);
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        // Stops at the first zero unit; an odd trailing byte is already excluded by the loop
        // bound.
        if (unit == 0) break;
        units.push_back(unit);
    }
    return units;
}

WideText WideTextFromUnits(std::u16string_view units) {
    orvo::Bytes bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    WideText text;
    text.SetBytes(bytes);
    return text;
}

WideText WideTextFromUtf8(std::string_view utf8) {
    return WideTextFromUnits(orvo::cp::Utf8ToWide(utf8));
}

}  // namespace orvo::text
