// PictureHeaderSize on arbitrary bytes: the walk over a JPEG's segments must stay inside the bytes
// whatever their lengths claim, and a size read is one of a picture (both sides 1 or more).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const auto dimensions = PictureHeaderSize(std::span<const std::uint8_t>(data, size));
    if (dimensions && (dimensions->width < 1 || dimensions->height < 1)) std::abort();
    return 0;
}
