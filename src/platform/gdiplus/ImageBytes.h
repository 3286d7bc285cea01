#pragma once
// Images from and to bytes and files. Internal.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

namespace orvo::gdiplus {

// Decodes by content. UnknownImageFormat for bytes of no known format, OutOfMemory for damaged ones
// (GDI+'s answers), ValueOverflow for a picture over the codec's picture bound (logged by the codec).
GpStatus ImageFromBytes(const uint8_t* data, size_t size, GpBitmap** bitmap);
// Reads a whole file named by a UTF-16 Windows path; false when missing, unreadable or over the cap.
bool ReadImageFile(const WCHAR* filename, std::vector<uint8_t>* bytes, size_t cap);

}  // namespace orvo::gdiplus
