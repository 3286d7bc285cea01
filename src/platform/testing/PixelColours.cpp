/*
 * Per-channel colour arithmetic on 0xAARRGGBB words. Straight divides each colour channel by alpha
 * with rounding. Near and NearRgb compare the bytes one by one against a tolerance. Over blends a
 * straight colour onto an opaque background.
 */
#include "platform/testing/PixelColours.h"

#include <algorithm>
#include <cstdlib>

namespace orvo::testing {

std::uint32_t Straight(std::uint32_t premultiplied) {
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0) return 0;
    // Adding a/2 before dividing rounds to the nearest value, and the result is clamped at 255.
    // E.g. a=128, c=64: (16320 + 64) / 128 = 128.
    const auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((premultiplied >> 16) & 0xFF) << 16) | (un((premultiplied >> 8) & 0xFF) << 8) |
           un(premultiplied & 0xFF);
}

bool Near(std::uint32_t pixel, std::uint32_t expected, int tolerance) {
    // The loop visits the four bytes from blue at shift 0 up to alpha at shift 24. The first byte
    // beyond the tolerance ends the check.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

bool NearRgb(std::uint32_t colour, std::uint32_t expected, int tolerance) {
    // Forcing both alpha bytes to 0xFF makes them equal, so only the three colour bytes can fail
    // Near.
    return Near(colour | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

std::uint32_t Over(std::uint32_t top, std::uint32_t bottom) {
    const std::uint32_t a = top >> 24;
    // This is a straight-alpha blend rounded by +127 before the division. E.g. a=128, t=255, b=0
    // gives (32640 + 127) / 255 = 128.
    const auto mix = [a](std::uint32_t t, std::uint32_t b) { return (t * a + b * (255 - a) + 127) / 255; };
    return 0xFF000000u | (mix((top >> 16) & 0xFF, (bottom >> 16) & 0xFF) << 16) |
           (mix((top >> 8) & 0xFF, (bottom >> 8) & 0xFF) << 8) | mix(top & 0xFF, bottom & 0xFF);
}

}  // namespace orvo::testing
