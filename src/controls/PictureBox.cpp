/*
 * Draws one owned image in one of two ways: stretched over the control's current size, or, for the
 * circle shape, as a tiled texture filling an ellipse with an optional 2-pixel ring. Create takes
 * the image over before anything else, SetImage swaps it, and OnDestroy releases it.
 */
#include "controls/PictureBox.h"

#include <utility>

PictureBox::~PictureBox() {
    Destroy();
}

bool PictureBox::Create(ObjectHandle parent, const RectRecord& rect, GpImage* image, std::optional<bool> visible,
                        std::int32_t shape, ARGB ring_colour) {
    // The image is wrapped before Control::Create, so when creation fails `taken` still disposes
    // of it on return.
    OwnedImage taken(image);
    if (!Control::Create(parent, rect, WideText{}, false, visible.value_or(true), false)) return false;
    m_creation_rect = rect;
    m_image = std::move(taken);
    m_shape = shape;
    m_ring_colour = ring_colour;
    Paint(false, false);
    return true;
}

void PictureBox::SetImage(GpImage* image, bool refresh) {
    m_image.reset(image);
    if (refresh) Refresh();
}

void PictureBox::Draw(GpGraphics* graphics) {
    if (m_shape == kPictureCircle) {
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        // Clearing to colour 0 leaves the corners outside the circle fully transparent.
        GdipGraphicsClear(graphics, 0);
        // The ellipse follows the creation rectangle, not the current size. For example, a 60 x 40
        // rectangle gives a 50 x 30 ellipse at (5, 5).
        const INT w = m_creation_rect.width - 10, h = m_creation_rect.height - 10;
        if (m_image) {
            GpTexture* brush = nullptr;
            if (GdipCreateTexture(m_image.get(), WrapModeTile, &brush) == Ok && brush) {
                GdipFillEllipseI(graphics, brush, 5, 5, w, h);
                GdipDeleteBrush(brush);
            }
        }
        if (m_ring_colour != 0) {
            GpPen* pen = nullptr;
            if (GdipCreatePen1(m_ring_colour, 2, UnitWorld, &pen) == Ok && pen) {
                GdipDrawArcI(graphics, pen, 5, 5, w, h, 0, 360);
                GdipDeletePen(pen);
            }
        }
        return;
    }
    if (m_image) GdipDrawImageRectI(graphics, m_image.get(), 0, 0, GetWidth(), GetHeight());
}

void PictureBox::OnDestroy() {
    m_image.reset();
}
