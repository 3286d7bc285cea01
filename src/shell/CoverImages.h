#pragma once
// The pictures of the cover lookup: the blurred window background made from a cover, and the
// encoding of a GDI+ image through the encoder that GDI+ lists for a format.
// Threads: any (GDI+ objects are made and released within each call, or are the caller's); the cover
// lookup blurs on its preparing thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/Bytes.h"
#include "platform/gdiplus/Gdiplus.h"

// The JPEG format identifier as GDI+ lists it.
inline constexpr std::string_view kJpegFormatText = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";

// One GDI+ image encoder: its CLSID as 16 raw bytes and its format identifier as the braced GUID
// text in UTF-16LE with the terminator (78 bytes).
struct ImageEncoderRecord {
    std::array<std::uint8_t, 16> clsid{};
    orvo::Bytes format_text;
};

// The picture shrunk to W/50 x H/60 and stretched back over (0, 0, 700, 1000) of itself, as JPEG
// bytes. A picture under 50 x 60 comes back unblurred, re-encoded. Empty bytes when the picture does
// not decode or no JPEG encoder is listed.
orvo::Bytes MakeBlurredBackground(std::span<const std::uint8_t> picture);
// The same blur on a decoded picture, in place: a picture of natural_width x natural_height pixels
// of its own held at the bitmap's size (a reduction of it), the small bitmap and the rectangle it is
// stretched over taken in the picture's own pixels, so that it looks as the blur of the whole.
void BlurCoverPicture(GpBitmap* picture, INT natural_width, INT natural_height);
// The image encoded by the encoder of the format (GUID text, ANSI); empty when none is listed.
orvo::Bytes ImageToBytes(GpImage* image, std::string_view format_text);
// The CLSID bytes of the first listed encoder whose format text equals the given one byte for byte.
std::optional<std::array<std::uint8_t, 16>> EncoderClsidByMime(std::string_view format_text);
// Fills `records` with GDI+'s encoders; their number.
std::int32_t ListImageEncoders(std::vector<ImageEncoderRecord>& records);
// The GUID's text (StringFromGUID2) as 78 bytes of UTF-16LE with the terminator.
orvo::Bytes GuidToText(std::span<const std::uint8_t, 16> guid);
