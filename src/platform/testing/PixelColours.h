#pragma once
// Colour arithmetic that pixel probes share: what a premultiplied pixel shows, "about equal" per
// channel, and one colour laid over another. Colours are 0xAARRGGBB words; pure functions, any thread.

#include <cstdint>

namespace orvo::testing {

// The straight colour of a premultiplied pixel (0 where it is fully transparent).
std::uint32_t Straight(std::uint32_t premultiplied);
// True when no channel, alpha included, differs by more than `tolerance`.
bool Near(std::uint32_t pixel, std::uint32_t expected, int tolerance);
// True when no colour channel differs by more than `tolerance`; alpha is not compared.
bool NearRgb(std::uint32_t colour, std::uint32_t expected, int tolerance);
// The colour of `top` (with its alpha) laid over an opaque `bottom`, as 0xFFRRGGBB.
std::uint32_t Over(std::uint32_t top, std::uint32_t bottom);

}  // namespace orvo::testing
