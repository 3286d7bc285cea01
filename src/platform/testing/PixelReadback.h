#pragma once
// Testing hook: read back the pixels of any DC, GDI bitmap or GDI+ image (and set a GDI+ image's), and
// write them to a PNG file to look at what was drawn. Pixels are 0xAARRGGBB words as stored
// (premultiplied). Same thread as the drawing.

#include <cstdint>
#include <string>

#include "platform/kernel/WinTypes.h"
#include "platform/testing/Pixels.h"

struct GpImage;

namespace orvo::testing {

// False for a bad handle or a DC with nothing to draw into.
bool ReadDcPixels(HDC hdc, Pixels* out);
bool ReadBitmapPixels(HBITMAP bitmap, Pixels* out);
// Opaque (RGB) images read back with alpha 255.
bool ReadImagePixels(GpImage* image, Pixels* out);
// One pixel of an image as straight (not premultiplied) 0xAARRGGBB, alpha 255 for an opaque image;
// false for a bad handle or a point outside the image.
bool ReadImagePixel(GpImage* image, int x, int y, uint32_t* out);
// Replaces every pixel of an image with premultiplied words as stored (an opaque image keeps only the
// colour); false for a bad handle or pixels of another size.
bool WriteImagePixels(GpImage* image, const Pixels& pixels);

// Writes straight RGBA PNG; false when the file cannot be written.
bool WritePng(const Pixels& pixels, const std::string& native_path);

// When the environment variable ORVO_LOOK_DIR names a folder, writes <folder>/<name>.png so that a
// developer can look at what a test drew; does nothing otherwise.
void SaveForLooking(const Pixels& pixels, const std::string& name);

}  // namespace orvo::testing
