#pragma once
// Pictures for tests and benchmarks of the picture bound: headers that claim more than their bytes
// hold, and large but simple photos written row by row (a 48 M pixel JPEG costs one row of memory
// to make and a few hundred kB of bytes).

#include <cstdint>
#include <vector>

namespace orvo::testing {

using PictureBytes = std::vector<std::uint8_t>;

// The colours of the large pictures: the left half of every row is kLeftColour, the right half
// kRightColour (opaque 0xAARRGGBB).
inline constexpr std::uint32_t kLeftColour = 0xFFC03020u;
inline constexpr std::uint32_t kRightColour = 0xFF2040C0u;

// A baseline (or progressive) 4:2:0 JPEG of width x height, quality 90.
PictureBytes LargeJpeg(int width, int height, bool progressive = false);
// An opaque RGB PNG of width x height.
PictureBytes LargePng(int width, int height);

// A PNG whose header (with a valid checksum) claims width x height over the data of one pixel.
PictureBytes PngClaiming(std::uint32_t width, std::uint32_t height);
// A JPEG whose frame header claims width x height over the data of an 8 x 8 picture; with
// stray_byte, one byte that is no marker stands just before the frame header.
PictureBytes JpegClaiming(std::uint16_t width, std::uint16_t height, bool stray_byte = false);
// A 24-bit BMP header claiming width x height (negative: rows top-down) with no pixels after it.
PictureBytes BmpClaiming(std::int32_t width, std::int32_t height);
// A GIF with a two-colour palette whose logical screen is screen_width x screen_height and whose
// first frame, at (left, top), claims frame_width x frame_height and holds one pixel of data.
PictureBytes GifWithFrame(int screen_width, int screen_height, int left, int top, int frame_width, int frame_height);
// An .ico file whose one entry (directory size 256 x 256) is the given PNG.
PictureBytes IcoWrapping(const PictureBytes& png);

}  // namespace orvo::testing
