/*
 * Wraps one GDI+ graphics context made on an image wrapper's handle. Setters and drawing pass
 * m_graphics to the flat calls and store their statuses.
 */
#include "framework/GdipGraphics.h"

namespace {

bool Stored(GpStatus status) {
    GdipLastStatus = status;
    return status == Ok;
}

}  // namespace

GdipGraphics::~GdipGraphics() {
    GdipGraphics::Delete();
}

bool GdipGraphics::Delete() {
    if (!m_graphics) return false;
    const bool ok = Stored(GdipDeleteGraphics(m_graphics));
    m_graphics = nullptr;
    SetHandle(nullptr);
    return ok;
}

bool GdipGraphics::Clear(ARGB colour) {
    return Stored(GdipGraphicsClear(m_graphics, colour));
}

bool GdipGraphics::FromImage(const GdipObject& image) {
    GpGraphics* graphics = nullptr;
    // The new context is obtained before the old one is deleted, so a failure keeps the previous
    // context in use.
    const bool ok = Stored(GdipGetImageGraphicsContext(static_cast<GpImage*>(image.Handle()), &graphics));
    if (ok) {
        Delete();
        // Delete stored its own status, so this reset makes the stored status describe the
        // successful get.
        GdipLastStatus = Ok;
        m_graphics = graphics;
        SetHandle(graphics);
    }
    return ok;
}

bool GdipGraphics::SetSmoothingMode(GpSmoothingMode mode) {
    return Stored(GdipSetSmoothingMode(m_graphics, mode));
}

bool GdipGraphics::SetInterpolationMode(GpInterpolationMode mode) {
    return Stored(GdipSetInterpolationMode(m_graphics, mode));
}

bool GdipGraphics::SetCompositingQuality(GpCompositingQuality quality) {
    return Stored(GdipSetCompositingQuality(m_graphics, quality));
}

bool GdipGraphics::SetPixelOffsetMode(GpPixelOffsetMode mode) {
    return Stored(GdipSetPixelOffsetMode(m_graphics, mode));
}

bool GdipGraphics::DrawImageRectRect(const GdipObject& image, REAL x, REAL y, REAL width, REAL height,
                                     std::optional<GpUnit> unit) {
    auto* gp_image = static_cast<GpImage*>(image.Handle());
    UINT image_width = 0;
    UINT image_height = 0;
    // These two statuses are not stored. The sizes make the source rectangle the whole image, so a
    // 100 by 50 image drawn at width 200 and height 100 is scaled by two.
    GdipGetImageWidth(gp_image, &image_width);
    GdipGetImageHeight(gp_image, &image_height);
    return Stored(GdipDrawImageRectRect(m_graphics, gp_image, x, y, width, height, 0.0f, 0.0f,
                                        static_cast<REAL>(image_width), static_cast<REAL>(image_height),
                                        unit.value_or(UnitPixel), nullptr, nullptr, nullptr));
}
