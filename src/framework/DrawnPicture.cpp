/*
 * Decodes picture bytes once through the GDI+ extension decoder, asking for the drawn size so
 * large pictures come back reduced, and hands the bitmap to an OwnedBitmap together with the
 * picture's natural size. RedrawnBitmap rescales an existing image into a fresh caller-owned
 * bitmap.
 */
#include "framework/DrawnPicture.h"

#include "platform/kernel/Log.h"

DrawnPicture DecodePictureForSize(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height) {
    DrawnPicture picture;
    // Empty bytes fail like any undecodable picture.
    static constexpr BYTE kNoBytes = 0;
    GpBitmap* decoded = nullptr;
    UINT natural_width = 0;
    UINT natural_height = 0;
    // Both sides must be positive to ask for a size: 0 x 200 or -1 x 50 asks for the picture at
    // its own size.
    const bool sized = width > 0 && height > 0;
    const GpStatus status = OrvoGdipCreateBitmapFromBytesForSize(
        bytes.empty() ? &kNoBytes : bytes.data(), bytes.size(), sized ? static_cast<UINT>(width) : 0,
        sized ? static_cast<UINT>(height) : 0, &decoded, &natural_width, &natural_height);
    // A picture refused for its size or its cost (ValueOverflow) has its line from the decoder.
    if (status != Ok && status != ValueOverflow) {
        OrvoLog("image", "%zu bytes do not decode as a picture (status %d)", bytes.size(), status);
    }
    // On any failure the result keeps a null bitmap and a natural size of 0 x 0.
    if (status != Ok) return picture;
    picture.bitmap.reset(decoded);
    picture.natural_width = static_cast<std::int32_t>(natural_width);
    picture.natural_height = static_cast<std::int32_t>(natural_height);
    return picture;
}

GpBitmap* RedrawnBitmap(GpImage* image, std::int32_t width, std::int32_t height) {
    GpBitmap* bitmap = nullptr;
    // Stride 0 and no pixel buffer let GDI+ allocate and own the pixel memory.
    GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    if (!bitmap || !image) return bitmap;
    GpGraphics* graphics = nullptr;
    // Without a graphics context the blank bitmap is still returned.
    if (GdipGetImageGraphicsContext(bitmap, &graphics) == Ok) {
        GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
        GdipDrawImageRect(graphics, image, 0.0f, 0.0f, static_cast<REAL>(width), static_cast<REAL>(height));
        GdipDeleteGraphics(graphics);
    }
    return bitmap;
}
