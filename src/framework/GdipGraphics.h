#pragma once
// A GDI+ graphics as an object; deleted with the object. See GdipObject.h for statuses and threads.

#include <optional>

#include "framework/Colour.h"
#include "framework/GdipObject.h"

class GdipGraphics : public GdipObject {
  public:
    GdipGraphics() = default;
    ~GdipGraphics() override;

    // False when there is no graphics; a second call frees nothing.
    virtual bool Delete();
    virtual bool Clear(ARGB colour);
    // A graphics on the image that the other wrapper holds (a GdipBitmap).
    virtual bool FromImage(const GdipObject& image);
    virtual bool SetSmoothingMode(GpSmoothingMode mode);
    virtual bool SetInterpolationMode(GpInterpolationMode mode);
    virtual bool SetCompositingQuality(GpCompositingQuality quality);
    virtual bool SetPixelOffsetMode(GpPixelOffsetMode mode);
    // The whole image, scaled into the rectangle.
    virtual bool DrawImageRectRect(const GdipObject& image, REAL x, REAL y, REAL width, REAL height,
                                   std::optional<GpUnit> unit = std::nullopt);

  private:
    GpGraphics* m_graphics = nullptr;
};
