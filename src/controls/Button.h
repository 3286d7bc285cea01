#pragma once
// Button: a text button whose look is chosen by a style number (ButtonStyle.h): flat rounded and
// boxed buttons, glass tiles, list rows with an accent bar, page tabs, icon-and-text and icon
// buttons, and the three looks of menu rows. It raises no event of its own (the base turns the mouse
// codes into the click and press events); it tracks the mouse state, repaints and draws. Focusable,
// so a click on it takes the keyboard focus.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "controls/ButtonStyle.h"
#include "controls/Control.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/OwnedBitmap.h"
#include "framework/TextStyle.h"

inline constexpr ARGB kButtonAccentColour = 0xFF19B5F0;
inline constexpr ARGB kButtonDisabledFill = 0x96808080;  // grey at alpha 150

// Button::Create's twelve optional arguments, in their order; absent ones take the defaults named.
struct ButtonOptions {
    std::optional<WideText> caption;             // empty
    std::optional<TextStyle> text_style;         // absent or size 0: the default text style
    std::optional<ButtonStyle> style;            // ButtonStyle::Flat
    std::optional<std::int32_t> corner_radius;   // 0: square corners (the Flat and GlassTile styles)
    std::optional<ARGB> fill_colour;             // MakeArgb(254, 230, 76, 102)
    std::optional<ARGB> selected_colour;         // white at alpha 10
    std::optional<ARGB> hover_colour;            // MakeArgb(254, 251, 175, 79)
    std::span<const std::uint8_t> first_image;   // empty: no first image
    std::span<const std::uint8_t> second_image;  // empty: no second image
    std::optional<IconSlide> slide_direction;    // IconSlide::None
    std::optional<bool> visible;                 // true
    std::optional<bool> disabled;                // false
};

class Button : public Control {
  public:
    Button() = default;
    ~Button() override;

    // Draws the icon of an Icon-style button sliding from the previous mouse state's image to the new
    // one (progress 0-255). Nothing in the toolkit drives it.
    void OnTransition(GpGraphics* graphics, std::int32_t progress) override;
    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    void OnBlur(ObjectHandle other) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create (focusable), the colours, images and the two font sets (the caller's and the
    // accent set), then paints and composes (nothing reaches the screen).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, const ButtonOptions& options = {});
    // Draws the button in its style with the paint state, the font set and caption.
    virtual void PaintStyled(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption);
    // Given: stored and refreshed (the selected tab, tile or row). Returns it.
    virtual std::int32_t Value(std::optional<std::int32_t> selected = std::nullopt);
    // The glass panel of a tile at a level from 0 to 1 (the alphas scale with it).
    virtual void PaintBackground(GpGraphics* graphics, float level, std::int32_t width, std::int32_t height);
    // The first image is always remade (empty bytes remove it); the second only replaced by non-empty
    // bytes. Refresh.
    virtual void SetImages(std::span<const std::uint8_t> first_image, std::span<const std::uint8_t> second_image = {});
    // A colour of 0 (or absent) leaves that colour unchanged. Refresh.
    virtual void SetColours(std::optional<ARGB> fill = std::nullopt, std::optional<ARGB> hover = std::nullopt);
    // A style other than Flat is stored and the button refreshed. Returns the style.
    virtual ButtonStyle Style(std::optional<ButtonStyle> style = std::nullopt);
    // Given: the caller's font set remade from it (no repaint). Returns its style.
    virtual TextStyle SetFont(std::optional<TextStyle> style = std::nullopt);

    // --- State queries ------------------------------------------------------------------------------
    ButtonMouseState MouseState() const { return m_button_state; }
    ButtonStyle CurrentStyle() const { return m_style; }
    ARGB FillColour() const { return m_fill_colour; }
    ARGB SelectedColour() const { return m_selected_colour; }
    ARGB HoverColour() const { return m_hover_colour; }
    std::int32_t CornerRadius() const { return m_corner_radius; }
    bool HasFirstImage() const { return m_images[0] != nullptr; }
    bool HasSecondImage() const { return m_images[1] != nullptr; }
    // The text styles of the caller's font set (the caption) and of the accent set (selected tabs and rows).
    const TextStyle& CaptionTextStyle() const { return m_font_sets[0].style; }
    const TextStyle& AccentTextStyle() const { return m_font_sets[1].style; }

  private:
    ButtonMouseState m_button_state = ButtonMouseState::Normal;
    std::array<FontSet, 2> m_font_sets;  // [0] the caller's, [1] the accent set
    ARGB m_fill_colour = 0;
    ARGB m_selected_colour = 0;
    ARGB m_hover_colour = 0;
    ButtonStyle m_style = ButtonStyle::Flat;
    std::int32_t m_corner_radius = 0;
    std::array<OwnedBitmap, 2> m_images;  // [0] icon or picture, [1] selected icon or hover image
    std::int32_t m_selected = 0;
    IconSlide m_slide_direction = IconSlide::None;
    ButtonMouseState m_previous_state = ButtonMouseState::Normal;

    void PaintFlat(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption);
    void PaintBoxed(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption);
    void PaintMenuItem(GpGraphics* graphics, ButtonPaintState paint_state, FontSet& set, const WideText& caption);
    void PaintGlassTile(GpGraphics* graphics, FontSet& set, const WideText& caption);
    void PaintListRow(GpGraphics* graphics, const WideText& caption);
    void PaintPageTab(GpGraphics* graphics, const WideText& caption);
    void PaintIconText(GpGraphics* graphics, const WideText& caption);
    void PaintIcon(GpGraphics* graphics);
    // The icon's place for the Icon style, centred in the control.
    RectRecord IconRect() const;
    GpBitmap* IconForState(ButtonMouseState state) const;
};
