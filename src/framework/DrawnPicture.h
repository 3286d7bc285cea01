#pragma once
// A picture decoded for the size it is drawn at: the one decode of picture bytes that a caller then
// draws from, at a reduced size where the picture is larger than what is drawn (a JPEG through the
// JPEG library's scaling, any other picture reduced at once after its decode), so a photo of
// millions of pixels costs what its drawing shows.
// Threads: any (the GDI+ objects are made and released within each call or handed to the caller).

#include <cstdint>
#include <span>

#include "framework/OwnedBitmap.h"

struct DrawnPicture {
    OwnedBitmap bitmap;  // null: the bytes gave no picture (a refusal has its line from the decoder)
    // The picture's own size (pixels) before any reduction; the bitmap's is no larger.
    std::int32_t natural_width = 0;
    std::int32_t natural_height = 0;
};

// The bytes decoded once for drawing at width x height pixels: at no less than that size on either
// side where the picture is larger (OrvoGdipCreateBitmapFromBytesForSize), else at its own size;
// with either size 0, at its own size within the decoder's picture bound. Bytes that are no picture
// leave one line in the diagnostics log.
DrawnPicture DecodePictureForSize(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height);

// A fresh 32bppARGB (not premultiplied) bitmap of width x height with the image drawn over all of it
// with high-quality bicubic scaling, owned by the caller; blank when image is null; null when no
// bitmap of that size can be made.
GpBitmap* RedrawnBitmap(GpImage* image, std::int32_t width, std::int32_t height);
