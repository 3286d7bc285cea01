// Button: creation, mouse states and the property operations. The styles' drawing is in
// ButtonStyles.cpp.
#include "controls/Button.h"

#include "controls/ControlDrawing.h"
#include "framework/SkinResources.h"
#include "framework/ToolkitDefaults.h"

namespace {

// Flags of the accent font set built in Create, the set used for selected or hovered rows and
// tabs.
constexpr std::int32_t kAccentFlags = kTextAlignNear | kTextLineCentre;  // 544

}  // namespace

Button::~Button() {
    Destroy();
}

// If the base creation fails, the method returns before any field is set. Otherwise the focusable
// flag is always true and visibility and the disabled flag follow the options.
bool Button::Create(ObjectHandle parent, const RectRecord& rect, const ButtonOptions& options) {
    if (!Control::Create(parent, rect, options.caption.value_or(WideText{}), true, options.visible.value_or(true),
                         options.disabled.value_or(false))) {
        return false;
    }
    m_fill_colour = options.fill_colour.value_or(MakeArgb(254, 230, 76, 102));
    m_selected_colour = options.selected_colour.value_or(ArgbColor(0xFFFFFF, 10));
    m_hover_colour = options.hover_colour.value_or(MakeArgb(254, 251, 175, 79));
    m_corner_radius = options.corner_radius.value_or(0);
    m_slide_direction = options.slide_direction.value_or(IconSlide::None);
    // Empty byte spans give no bitmap, and the styles then skip their image drawing.
    m_images[0].reset(options.first_image.empty() ? nullptr : BytesToBitmap(options.first_image));
    m_images[1].reset(options.second_image.empty() ? nullptr : BytesToBitmap(options.second_image));

    TextStyle text_style = options.text_style.value_or(TextStyle{});
    m_font_sets[0] = CreateFontSet(text_style);
    // The accent set is built from the toolkit's default family and size, whatever text style the
    // caller passed.
    TextStyle accent =
        MakeTextStyle(kAccentFlags, DefaultFontFamily(), DefaultFontSize(), kButtonAccentColour, kButtonDisabledFill);
    m_font_sets[1] = CreateFontSet(accent);

    // Both mouse states start at Normal, so the first enter gives OnTransition a Normal-to-Hover
    // slide.
    m_button_state = ButtonMouseState::Normal;
    m_previous_state = ButtonMouseState::Normal;
    m_selected = 0;
    m_style = options.style.value_or(ButtonStyle::Flat);
    // Runs last because Draw reads the style, colours, fonts and images set above.
    Paint(false, false);
    return true;
}

// A non-zero value marks the GlassTile, ListRow and PageTab styles as selected. A call without an
// argument only reads and does not repaint.
std::int32_t Button::Value(std::optional<std::int32_t> selected) {
    if (selected) {
        m_selected = *selected;
        Refresh();
    }
    return m_selected;
}

void Button::SetImages(std::span<const std::uint8_t> first_image, std::span<const std::uint8_t> second_image) {
    m_images[0].reset(first_image.empty() ? nullptr : BytesToBitmap(first_image));
    if (!second_image.empty()) m_images[1].reset(BytesToBitmap(second_image));
    Refresh();
}

void Button::SetColours(std::optional<ARGB> fill, std::optional<ARGB> hover) {
    // Because 0 stands for "unchanged", a fully transparent colour of 0 cannot be set here.
    if (fill.value_or(0) != 0) m_fill_colour = *fill;
    if (hover.value_or(0) != 0) m_hover_colour = *hover;
    Refresh();
}

ButtonStyle Button::Style(std::optional<ButtonStyle> style) {
    // Flat doubles as "no change", so this method cannot switch a button back to Flat. Only
    // OnDestroy resets the style to Flat.
    if (style.value_or(ButtonStyle::Flat) != ButtonStyle::Flat) {
        m_style = *style;
        Refresh();
    }
    return m_style;
}

TextStyle Button::SetFont(std::optional<TextStyle> style) {
    // Only the caller's set is replaced, and the accent set keeps its creation style.
    if (style) ReplaceFontSet(m_font_sets[0], *style);
    return m_font_sets[0].style;
}

void Button::OnMouseEnter() {
    // The state is recorded before it changes so that OnTransition knows which image to slide out
    // and in which direction.
    m_previous_state = m_button_state;
    m_button_state = ButtonMouseState::Hover;
    Refresh();
}

void Button::OnMouseLeave() {
    m_previous_state = m_button_state;
    m_button_state = ButtonMouseState::Normal;
    Refresh();
}

void Button::OnLeftDown(PointRecord /*point*/) {
    // Press and release do not update m_previous_state, so a later transition still compares
    // against the state before the last enter or leave.
    m_button_state = ButtonMouseState::Pressed;
    Refresh();
}

void Button::OnLeftUp(PointRecord /*point*/) {
    // The state returns to Hover because the pointer is taken to be still over the button, and
    // leaving is handled by OnMouseLeave.
    m_button_state = ButtonMouseState::Hover;
    Refresh();
}

// Losing focus changes nothing in the look, so no repaint is needed.
void Button::OnBlur(ObjectHandle /*other*/) {}

void Button::Draw(GpGraphics* graphics) {
    ButtonPaintState paint_state = ButtonPaintState::Normal;
    // The Icon style always gets the Disabled state, and PaintIcon ignores it and picks its image
    // from the mouse state. Pressed is tested before Hover, so a press shows even though Hover
    // preceded it.
    if (m_style == ButtonStyle::Icon || IsDisabledAny()) {
        paint_state = ButtonPaintState::Disabled;
    } else if (m_button_state == ButtonMouseState::Pressed) {
        paint_state = ButtonPaintState::Pressed;
    } else if (m_button_state == ButtonMouseState::Hover) {
        paint_state = ButtonPaintState::Hover;
    }
    const WideText caption = GetText();
    PaintStyled(graphics, paint_state, m_font_sets[0], caption);
}

// Font handles and bitmaps are released here. The colours, the selected value and m_previous_state
// are kept.
void Button::OnDestroy() {
    FreeFontSet(m_font_sets[0]);
    FreeFontSet(m_font_sets[1]);
    m_images = {};
    m_button_state = ButtonMouseState::Normal;
    m_style = ButtonStyle::Flat;
}
