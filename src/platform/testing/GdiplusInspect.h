#pragma once
// Testing hook: read what the GDI+ layer holds behind a handle (a graphics' modes and transform, a font,
// a string format's alignment, an image's formats, a path's points). Same thread as the
// drawing. Every reader is false for a bad handle.

#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"

namespace orvo::testing {

struct GraphicsFacts {
    GpSmoothingMode smoothing = SmoothingModeNone;
    GpInterpolationMode interpolation = InterpolationModeBilinear;
    REAL world[6] = {1, 0, 0, 1, 0, 0};  // m11, m12, m21, m22, dx, dy
};
bool ReadGraphics(GpGraphics* graphics, GraphicsFacts* out);

struct FontFacts {
    REAL size = 0;
    GpUnit unit = UnitWorld;
    INT style = FontStyleRegular;
};
bool ReadFont(GpFont* font, FontFacts* out);
// The name the family was asked for.
bool ReadFamilyName(const GpFontFamily* family, std::u16string* out);
bool ReadStringFormatAlign(const GpStringFormat* format, GpStringAlignment* align, GpStringAlignment* line_align);

// raw_format may be null.
bool ReadImageFormat(GpImage* image, PixelFormat* format, GUID* raw_format = nullptr);
bool ReadPathPoints(GpPath* path, std::vector<GpPointF>* out);

}  // namespace orvo::testing
