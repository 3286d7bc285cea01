/*
 * Draws a round mark: a 16-pixel disc in the current colour, a 12-pixel white disc inside it, the
 * caption from x 18, and a 6-pixel dot when checked. Pointer events change the mark and the
 * current colour, and each change ends in Refresh. RestingColour and HoverColour read m_checked,
 * so the mark is set before the colour is taken.
 */
#include "controls/RadioButton.h"

#include "controls/ControlDrawing.h"
#include "framework/WideText.h"

namespace {

constexpr ARGB kWhite = MakeArgb(255, 255, 255, 255);

// A disc of `size` at (left, top): a rounded rectangle of radius size / 2 filled with one colour.
void FillDisc(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t size) {
    const RectRecord area{left, top, size, size};
    FillGradientRect(graphics, area, colour, colour, 0, left, top, size, size, size / 2, {});
}

}  // namespace

RadioButton::~RadioButton() {
    Destroy();
}

bool RadioButton::Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption_ansi, TextStyle style,
                         std::int32_t checked, ARGB unchecked_colour, ARGB checked_colour, bool visible) {
    if (!Control::Create(parent, rect, NewWideText(caption_ansi), true, visible, false)) return false;
    m_unchecked_colour = unchecked_colour;
    m_checked_colour = checked_colour;
    m_checked = checked;
    // Any earlier font set is freed before a new one is made from the style.
    FreeFontSet(m_font);
    m_font = CreateFontSet(style);
    m_current_colour = RestingColour();
    Paint();
    return true;
}

std::int32_t RadioButton::SetChecked(std::optional<std::int32_t> value) {
    if (value) {
        m_checked = *value;
        m_current_colour = RestingColour();
        Refresh();
    }
    return m_checked;
}

void RadioButton::OnLeftDown(PointRecord /*point*/) {
    // Toggles between 0 and 1, and the hover colour then follows the new mark. For example, a
    // pressed unchecked button becomes checked but shows the unchecked colour until release.
    m_checked = 1 - m_checked;
    m_current_colour = HoverColour();
    Refresh();
}

void RadioButton::OnLeftUp(PointRecord /*point*/) {
    m_current_colour = RestingColour();
    Refresh();
}

void RadioButton::OnMouseLeave() {
    m_current_colour = RestingColour();
    Refresh();
}

void RadioButton::OnMouseEnter() {
    m_current_colour = HoverColour();
    Refresh();
}

void RadioButton::OnDestroy() {
    FreeFontSet(m_font);
    m_checked = 0;
}

void RadioButton::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    // Each disc is centred vertically with integer division. For a height of 20, the outer disc's
    // top is 2, the white disc's 4 and the dot's 7.
    FillDisc(graphics, m_current_colour, 1, (h - 16) / 2, 16);
    FillDisc(graphics, kWhite, 3, (h - 12) / 2, 12);
    DrawSkinText(graphics, m_font, GetText(), RectF{18, 0, static_cast<float>(w - 18), static_cast<float>(h)}, true);
    if (m_checked == 1) FillDisc(graphics, m_current_colour, 6, (h - 6) / 2, 6);
}
