#pragma once
// Images from and to bytes. Internal.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::gdiplus {

// A picture's own size (pixels) before any reduction.
struct NaturalSize {
    int width = 0;
    int height = 0;
};

// Decodes by content. UnknownImageFormat for bytes of no known format, OutOfMemory for damaged ones
// (GDI+'s answers), ValueOverflow for a picture over the codec's picture bound or over what a decode
// may cost (logged by the codec). With a drawn size, decoded for it (codec::DecodeImage); the
// picture's own size goes to *natural when given.
GpStatus ImageFromBytes(const uint8_t* data, size_t size, GpBitmap** bitmap, codec::DrawnSize drawn = {},
                        NaturalSize* natural = nullptr);

}  // namespace orvo::gdiplus
