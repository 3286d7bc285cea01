#pragma once
// RadioButton: a round mark with a caption. A press toggles its own mark (a checked button becomes
// unchecked); the owner makes a group of several behave as radio buttons in its event procedure,
// which hears the click. The circle and the dot take the resting colour (the checked colour when
// checked, the unchecked colour otherwise) and the other one while the pointer is over the button.
// Focusable; raises no event of its own.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "controls/Control.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/TextStyle.h"

inline constexpr ARGB kRadioUncheckedColour = MakeArgb(254, 232, 115, 82);
inline constexpr ARGB kRadioCheckedColour = MakeArgb(254, 28, 187, 157);

class RadioButton : public Control {
  public:
    RadioButton() = default;
    ~RadioButton() override;

    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create with the caption (ANSI text), focusable; then the colours, the mark, the font
    // set from the style, and paints (nothing reaches the screen). False when Control::Create fails.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption_ansi, TextStyle style,
                        std::int32_t checked = 0, ARGB unchecked_colour = kRadioUncheckedColour,
                        ARGB checked_colour = kRadioCheckedColour, bool visible = true);
    // Given: the mark := value, the resting colour, Refresh. Returns the mark (1 checked, 0 not).
    virtual std::int32_t SetChecked(std::optional<std::int32_t> value = std::nullopt);

  private:
    FontSet m_font;
    ARGB m_current_colour = 0;  // the circle's and the dot's colour as drawn now
    std::int32_t m_checked = 0;
    ARGB m_unchecked_colour = kRadioUncheckedColour;
    ARGB m_checked_colour = kRadioCheckedColour;

    ARGB RestingColour() const { return m_checked == 1 ? m_checked_colour : m_unchecked_colour; }
    ARGB HoverColour() const { return m_checked == 1 ? m_unchecked_colour : m_checked_colour; }
};
