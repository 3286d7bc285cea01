#pragma once
// The few image conversions the skin build needs: PNG and JPEG decoding (to check what was
// rendered and what an archive holds), JPEG encoding of rendered pictures, and .ico files made of
// 32-bit BGRA bitmaps with their AND masks (the form every icon reader takes).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/Bytes.h"

namespace orvo::skinpack {

// Straight (not premultiplied) RGBA, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes);
// Opaque RGBA (alpha 255).
std::optional<RgbaImage> DecodeJpeg(std::span<const std::uint8_t> bytes);
// Transparent pixels are laid over black first. quality 1-100.
std::optional<orvo::Bytes> EncodeJpeg(const RgbaImage& image, int quality);

// One icon entry per image (1-256 pixels each side). Empty for no images or an image out of range.
orvo::Bytes BuildIco(std::span<const RgbaImage> images);
// The images of an .ico made of 32-bit bitmap entries; nullopt for anything else or damaged bytes.
std::optional<std::vector<RgbaImage>> DecodeIco(std::span<const std::uint8_t> bytes);

}  // namespace orvo::skinpack
