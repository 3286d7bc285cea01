// The companion's picture check against what the main window makes of the same bytes: the bytes stored
// swapped in a cache file, read back and decoded for the window's disc. The check answers Shown exactly
// when the window gets a picture, and a picture the window gets is within the picture bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "companion/ContentChecks.h"
#include "framework/SkinResources.h"
#include "framework/SwapMarker.h"
#include "platform/gdiplus/codec/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const PictureCheck check = CheckPictureBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(std::span<const std::uint8_t>(data, size));
    const orvo::Bytes picture = orvo::skin::UnswapMarkedBytes(stored);
    GpBitmap* shown = picture.empty() ? nullptr : BytesToBitmap(picture);
    if ((check == PictureCheck::Shown) != (shown != nullptr)) std::abort();
    if (shown) {
        UINT width = 0, height = 0;
        GdipGetImageWidth(shown, &width);
        GdipGetImageHeight(shown, &height);
        if (!orvo::codec::PictureSizeAllowed(width, height)) std::abort();
        GdipDisposeImage(shown);
    }
    return 0;
}
