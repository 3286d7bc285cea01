// Button: how each style draws.
#include "controls/Button.h"

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kSeparatorColour = 0xFF808080;
// The menu icon is drawn at 16 by 16 pixels, 8 pixels from the left, and menu text starts at 34
// pixels, clear of the icon.
constexpr std::int32_t kMenuIconLeft = 8;   // pixels
constexpr std::int32_t kMenuIconSize = 16;  // pixels
constexpr float kMenuTextLeft = 34.0f;      // pixels
// List rows and page tabs both start their text at 30 pixels. Page tabs also draw their images
// there and shift the text right by the first image's width.
constexpr std::int32_t kRowTextLeft = 30;   // pixels, list rows and page tabs

RectF Box(float x, float y, float width, float height) {
    return RectF{x, y, width, height};
}

void Text(GpGraphics* graphics, const FontSet& set, const WideText& caption, const RectF& rect) {
    DrawSkinText(graphics, set, caption, rect, true);
}

}  // namespace

// Each style draws in the control's own coordinates, with the origin at the top left and the size
// taken from m_rect.
void Button::PaintStyled(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption) {
    // The styles are tested in this order; the first match draws.
    switch (m_style) {
        case ButtonStyle::Flat:
            PaintFlat(graphics, paint_state, set, caption);
            return;
        case ButtonStyle::Boxed:
            PaintBoxed(graphics, paint_state, set, caption);
            return;
        // A 1-pixel grey line is drawn 1 pixel below the top, running from x = 1 to two pixels
        // short of the width, with no fill and no text.
        case ButtonStyle::MenuSeparator:
            DrawStyledLine(graphics, kSeparatorColour, 1, 1, static_cast<float>(m_rect.width - 2), 1, 1.0f);
            return;
        case ButtonStyle::MenuItem:
            PaintMenuItem(graphics, paint_state, set, caption);
            return;
        // Greyed menu rows draw only the caption at the menu text offset, with no fill and no
        // icon, whatever the paint state.
        case ButtonStyle::MenuGreyed:
            Text(graphics, set, caption,
                 Box(kMenuTextLeft, 0, static_cast<float>(m_rect.width), static_cast<float>(m_rect.height)));
            return;
        case ButtonStyle::GlassTile:
            PaintGlassTile(graphics, set, caption);
            return;
        case ButtonStyle::ListRow:
            PaintListRow(graphics, caption);
            return;
        case ButtonStyle::PageTab:
            PaintPageTab(graphics, caption);
            return;
        case ButtonStyle::IconText:
            PaintIconText(graphics, caption);
            return;
        case ButtonStyle::Icon:
            PaintIcon(graphics);
            return;
        // Style numbers outside the enumeration draw nothing.
        default:
            return;
    }
}

void Button::PaintFlat(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    ARGB colour = m_fill_colour;
    // Disabled and Hover replace the fill colour, while Normal and Pressed keep m_fill_colour, so
    // a press looks like the plain state.
    if (paint_state == ButtonPaintState::Disabled) colour = kButtonDisabledFill;
    if (paint_state == ButtonPaintState::Hover) colour = m_hover_colour;
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    FillRoundRect(graphics, colour, 0, 0, w, h, m_corner_radius);
    Text(graphics, set, caption, Box(0, 0, static_cast<float>(w), static_cast<float>(h)));
}

void Button::PaintBoxed(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption) {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;
    ARGB text_colour = 0;  // disabled: nothing at all is drawn
    // Normal fills with white text, Hover adds a 1-pixel white frame, and Pressed inverts to a
    // white fill with black text.
    switch (paint_state) {
        case ButtonPaintState::Normal:
            GdipCreateSolidFill(m_fill_colour, &brush);
            text_colour = kWhite;
            break;
        case ButtonPaintState::Hover:
            GdipCreateSolidFill(m_fill_colour, &brush);
            GdipCreatePen1(kWhite, 1.0f, UnitPixel, &pen);
            text_colour = kWhite;
            break;
        case ButtonPaintState::Pressed:
            GdipCreateSolidFill(kWhite, &brush);
            text_colour = kBlack;
            break;
        default:
            break;
    }
    if (brush) GdipFillRectangle(graphics, brush, 0, 0, static_cast<REAL>(w), static_cast<REAL>(h));
    // The frame is 1 pixel smaller than the control so that its right and bottom edges fall inside
    // it. For example, a 100 by 30 button gets a frame from 0,0 to 99,29.
    if (pen) GdipDrawRectangleI(graphics, pen, 0, 0, w - 1, h - 1);
    DrawTextInColour(graphics, set, caption, Box(0, 0, static_cast<float>(w), static_cast<float>(h)), text_colour);
    // Pen and brush are freed only after the text is drawn, and only if they were created.
    if (pen) GdipDeletePen(pen);
    if (brush) GdipDeleteBrush(brush);
}

void Button::PaintMenuItem(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption) {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    // Pressed and disabled rows get no fill, so whatever lies beneath shows through.
    if (paint_state == ButtonPaintState::Normal) FillSolidRect(graphics, m_fill_colour, 0, 0, w, h);
    if (paint_state == ButtonPaintState::Hover) FillSolidRect(graphics, m_hover_colour, 0, 0, w, h);
    if (m_images[0].get()) {
        // The icon is centred vertically with integer division. For example, h = 24 gives a top of
        // (24 - 16) / 2 = 4, and h = 25 also gives 4.
        DrawImageAlpha(m_images[0].get(), graphics, kMenuIconLeft, static_cast<float>((h - kMenuIconSize) / 2),
                       static_cast<float>(kMenuIconSize), static_cast<float>(kMenuIconSize));
    }
    Text(graphics, set, caption, Box(kMenuTextLeft, 0, static_cast<float>(w), static_cast<float>(h)));
}

void Button::PaintGlassTile(GpGraphics* graphics, FontSet& set, const WideText& caption) {
    // Width and height are one less than the control so that the outlines in PaintBackground stay
    // inside.
    const std::int32_t w = m_rect.width - 1;
    const std::int32_t h = m_rect.height - 1;
    const PointRecord text_size = MeasureSkinText(caption, set);
    // Selected wins over hover, and hover over pressed. The panel's strength is 1, 0.5 or 0.75 of
    // the full alphas.
    if (m_selected != 0) {
        PaintBackground(graphics, 1.0f, w, h);
    } else if (m_button_state == ButtonMouseState::Hover) {
        PaintBackground(graphics, 0.5f, w, h);
    } else if (m_button_state == ButtonMouseState::Pressed) {
        PaintBackground(graphics, 0.75f, w, h);
    } else if (m_images[0].get()) {
        // The picture shows only in the plain state.
        GdipDrawImageRectI(graphics, m_images[0].get(), 0, -10, w, h);
    }
    // The caption sits in a band as high as its measured text at the bottom. For example, a
    // control 101 high with text 20 high gives h = 100 and a band from y = 80 to 100.
    Text(graphics, set, caption,
         Box(0, static_cast<float>(h - text_size.y), static_cast<float>(w), static_cast<float>(text_size.y)));
}

// Four layers are drawn: a white fill, a white outline inset 2 pixels, a black outline inset 1
// pixel and a black outline at the edge. Level 0.5 gives alphas 32, 64, 32 and 16.
void Button::PaintBackground(GpGraphics* graphics, float level, std::int32_t width, std::int32_t height) {
    // The cast truncates, so level 0.75 turns 64 into 48 and 32 into 24.
    const auto alpha = [level](float full) { return static_cast<std::int32_t>(full * level); };
    FillRoundRect(graphics, MakeArgb(alpha(64), 255, 255, 255), 0, 0, width, height, m_corner_radius);
    DrawRoundRectOutline(graphics, MakeArgb(alpha(128), 255, 255, 255), 2, 2, width - 4, height - 4, m_corner_radius,
                         1);
    DrawRoundRectOutline(graphics, MakeArgb(alpha(64), 0, 0, 0), 1, 1, width - 2, height - 2, m_corner_radius, 1);
    DrawRoundRectOutline(graphics, MakeArgb(alpha(32), 0, 0, 0), 0, 0, width, height, m_corner_radius, 1);
}

void Button::PaintListRow(GpGraphics* graphics, const WideText& caption) {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    // The text box starts 30 pixels in and is 30 pixels narrower, so it ends at the right edge.
    const RectF text_box = Box(kRowTextLeft, 0, static_cast<float>(w - kRowTextLeft), static_cast<float>(h));
    if (m_selected != 0) {
        FillSolidRect(graphics, m_selected_colour, 0, 0, w, h);
        // A 5-pixel accent bar starts 2 pixels from the left, over the selected-colour fill, and
        // the caption switches to the accent font.
        FillSolidRect(graphics, kButtonAccentColour, 2, 0, 5, h);
        Text(graphics, m_font_sets[1], caption, text_box);
    } else {
        Text(graphics, m_button_state == ButtonMouseState::Hover ? m_font_sets[1] : m_font_sets[0], caption, text_box);
        // The first image shows only on unselected rows, 12 pixels from the right edge and 5
        // pixels down.
        if (m_images[0].get()) GdipDrawImage(graphics, m_images[0].get(), static_cast<REAL>(w - 12), 5);
    }
}

void Button::PaintPageTab(GpGraphics* graphics, const WideText& caption) {
    const std::int32_t w = m_rect.width;
    const std::int32_t h = m_rect.height;
    const std::int32_t iw = ImageWidth(m_images[0].get());
    // The hover or fill colour always paints first. A selected tab then lays m_selected_colour
    // over it, which is white at alpha 10 by default, so the base colour still shows.
    FillSolidRect(graphics, m_button_state == ButtonMouseState::Hover ? m_hover_colour : m_fill_colour, 0, 0, w, h);
    // The text is pushed right by the first image's width, since both images are drawn at x = 30.
    // The box width is not reduced by that width.
    const RectF text_box =
        Box(static_cast<float>(iw + kRowTextLeft), 0, static_cast<float>(w - kRowTextLeft), static_cast<float>(h));
    if (m_selected != 0) {
        FillSolidRect(graphics, m_selected_colour, 0, 0, w, h);
        FillSolidRect(graphics, kButtonAccentColour, 0, 0, 5, h);
        Text(graphics, m_font_sets[1], caption, text_box);
        // A selected tab shows the second image and an unselected one the first, both 30 pixels
        // from the left and 4 pixels down. A missing image leaves the space empty.
        if (m_images[1].get()) GdipDrawImage(graphics, m_images[1].get(), kRowTextLeft, 4);
    } else {
        Text(graphics, m_font_sets[0], caption, text_box);
        if (m_images[0].get()) GdipDrawImage(graphics, m_images[0].get(), kRowTextLeft, 4);
    }
}

// Hover switches the caption to the accent font. The text starts one pixel past the first image's
// width, and the image is drawn at x = 1.
void Button::PaintIconText(GpGraphics* graphics, const WideText& caption) {
    const std::int32_t iw = ImageWidth(m_images[0].get());
    Text(graphics, m_button_state == ButtonMouseState::Hover ? m_font_sets[1] : m_font_sets[0], caption,
         Box(static_cast<float>(iw + 1), 0, static_cast<float>(m_rect.width), static_cast<float>(m_rect.height)));
    if (m_images[0].get()) GdipDrawImage(graphics, m_images[0].get(), 1, 0);
}

RectRecord Button::IconRect() const {
    const std::int32_t iw = ImageWidth(m_images[0].get());
    const std::int32_t ih = ImageHeight(m_images[0].get());
    // Centred on the width (centring on the height would misplace it on a button that is not square).
    return RectRecord{(m_rect.width - iw) / 2, (m_rect.height - ih) / 2, iw, ih};
}

// For example, a Pressed button with only a first image shows the first image.
GpBitmap* Button::IconForState(ButtonMouseState state) const {
    // Hover and pressed show the second image; without one the first.
    if (state != ButtonMouseState::Normal && m_images[1].get()) return m_images[1].get();
    return m_images[0].get();
}

// The image is scaled into IconRect, the first image's own size, so a second image of a different
// size is stretched to it.
void Button::PaintIcon(GpGraphics* graphics) {
    const RectRecord icon = IconRect();
    GpBitmap* image = IconForState(m_button_state);
    if (image) GdipDrawImageRectI(graphics, image, icon.left, icon.top, icon.width, icon.height);
}

// The rectangle is cleared to transparent so that the two strips replace the old pixels. Each
// image is scaled into its strip rather than cropped.
void Button::OnTransition(GpGraphics* graphics, std::int32_t progress) {
    if (m_style != ButtonStyle::Icon) return;
    const RectRecord icon = IconRect();
    const std::int32_t x = icon.left;
    const std::int32_t y = icon.top;
    const std::int32_t iw = icon.width;
    const std::int32_t ih = icon.height;
    GdipSetClipRectI(graphics, x, y, iw, ih, CombineModeReplace);
    GdipGraphicsClear(graphics, 0);
    GpBitmap* now = IconForState(m_button_state);
    GpBitmap* before = IconForState(m_previous_state);
    // Rising follows the enumeration order Normal < Hover < Pressed, so entering or pressing rises
    // and leaving falls.
    const bool rising = m_button_state > m_previous_state;
    const auto draw = [graphics](GpBitmap* image, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h) {
        if (image) GdipDrawImageRectI(graphics, image, left, top, w, h);
    };
    if (m_slide_direction == IconSlide::Horizontal) {
        // For example, iw = 32 and progress = 128 give a = 32 * 128 / 255 = 16 and b = 32 * 127 /
        // 255 = 15. At progress 255, a covers the full width and b is 0.
        const std::int32_t a = iw * progress / 255;
        const std::int32_t b = iw * (255 - progress) / 255;
        if (rising) {
            // When rising, the new image grows from the left or top edge and squeezes the old one
            // toward the far edge. When falling, the old image shrinks from the near edge as the
            // new one fills the rest.
            draw(now, x, y, a, ih);
            draw(before, x + a, y, iw - a, ih);
        } else {
            draw(before, x, y, b, ih);
            draw(now, x + b, y, iw - b, ih);
        }
    } else if (m_slide_direction == IconSlide::Vertical) {
        const std::int32_t a = ih * progress / 255;
        const std::int32_t b = ih * (255 - progress) / 255;
        if (rising) {
            draw(now, x, y, iw, a);
            draw(before, x, y + a, iw, ih - a);
        } else {
            draw(before, x, y, iw, b);
            draw(now, x, y + b, iw, ih - b);
        }
    }
    // The graphics is the control's own and lives on: a clip left here would cut every later paint.
    GdipResetClip(graphics);
}
