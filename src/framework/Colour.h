#pragma once
// ARGB colours as GDI+ takes them: 0xAARRGGBB. Pure functions, any thread.

#include <cstdint>
#include <optional>

using ARGB = std::uint32_t;

// A colour in the form 0x00BBGGRR (red in the low byte; the top byte is ignored) with an alpha
// (255 when absent) -> 0xAARRGGBB.
constexpr ARGB ArgbColor(std::uint32_t bgr, std::optional<std::int32_t> alpha = std::nullopt) {
    const std::uint32_t r = bgr & 0xFF;
    const std::uint32_t g = (bgr >> 8) & 0xFF;
    const std::uint32_t b = (bgr >> 16) & 0xFF;
    const std::uint32_t a = static_cast<std::uint32_t>(alpha.value_or(255)) & 0xFF;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Each argument's low byte, packed as 0xAARRGGBB (256, 1, 2, 3 gives 0x00010203).
constexpr ARGB MakeArgb(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
    return ((static_cast<std::uint32_t>(alpha) & 0xFF) << 24) | ((static_cast<std::uint32_t>(red) & 0xFF) << 16) |
           ((static_cast<std::uint32_t>(green) & 0xFF) << 8) | (static_cast<std::uint32_t>(blue) & 0xFF);
}

constexpr std::int32_t ColourAlpha(ARGB colour) {
    return static_cast<std::int32_t>((colour >> 24) & 0xFF);
}
constexpr std::int32_t ColourRed(ARGB colour) {
    return static_cast<std::int32_t>((colour >> 16) & 0xFF);
}
constexpr std::int32_t ColourGreen(ARGB colour) {
    return static_cast<std::int32_t>((colour >> 8) & 0xFF);
}
constexpr std::int32_t ColourBlue(ARGB colour) {
    return static_cast<std::int32_t>(colour & 0xFF);
}
