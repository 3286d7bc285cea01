/*
 * Draws a button from up to three decoded bitmaps and picks one by a state that the mouse handlers
 * set: entering or releasing gives hover, pressing gives pressed, and leaving gives normal. Each
 * change of state calls Refresh, and Draw stretches the chosen bitmap over the control's whole
 * rectangle.
 */
#include "controls/ImageButton.h"

#include "framework/SkinResources.h"

ImageButton::~ImageButton() {
    Destroy();
}

bool ImageButton::Create(ObjectHandle parent, const RectRecord& rect, std::span<const std::uint8_t> normal_image,
                         std::span<const std::uint8_t> hover_image, bool visible, bool disabled) {
    // When the base creation fails, no bitmap is decoded and the state stays None.
    if (!Control::Create(parent, rect, WideText{}, true, visible, disabled)) return false;
    m_normal_image.reset(BytesToBitmap(normal_image));
    m_hover_image.reset(BytesToBitmap(hover_image));
    m_pressed_image.reset(BytesToBitmap(normal_image));
    m_image_state = ImageButtonState::Normal;
    Paint(false, false);
    return true;
}

void ImageButton::SetImages(std::span<const std::uint8_t> normal_image, std::span<const std::uint8_t> hover_image) {
    // An empty span keeps the current picture, so a caller can replace only the hover picture.
    if (!normal_image.empty()) m_normal_image.reset(BytesToBitmap(normal_image));
    if (!hover_image.empty()) m_hover_image.reset(BytesToBitmap(hover_image));
    Refresh();
}

void ImageButton::OnMouseEnter() {
    m_image_state = ImageButtonState::Hover;
    Refresh();
}

// Leaving also ends a press in progress: the normal picture is shown even while the button is
// still held.
void ImageButton::OnMouseLeave() {
    m_image_state = ImageButtonState::Normal;
    Refresh();
}

void ImageButton::OnLeftDown(PointRecord /*point*/) {
    m_image_state = ImageButtonState::Pressed;
    Refresh();
}

// A release goes to hover, not to normal.
void ImageButton::OnLeftUp(PointRecord /*point*/) {
    m_image_state = ImageButtonState::Hover;
    Refresh();
}

void ImageButton::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    GpBitmap* image = nullptr;
    switch (m_image_state) {
        case ImageButtonState::Normal:
            image = m_normal_image.get();
            break;
        case ImageButtonState::Hover:
            // A button made without hover bytes keeps its normal picture under the pointer rather
            // than vanishing.
            image = (m_hover_image ? m_hover_image : m_normal_image).get();
            break;
        case ImageButtonState::Pressed:
            image = m_pressed_image.get();
            break;
        case ImageButtonState::None:
            break;
    }
    // In the None state, or when the chosen bitmap is null, nothing is drawn.
    if (image) GdipDrawImageRectI(graphics, image, 0, 0, m_rect.width, m_rect.height);
}

void ImageButton::OnDestroy() {
    m_normal_image.reset();
    m_hover_image.reset();
    m_pressed_image.reset();
    m_image_state = ImageButtonState::None;
}
