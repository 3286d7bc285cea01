#pragma once
// The looks of a Button, chosen by number; every button and every row of every menu is one. Only
// ButtonStyle::Flat, ButtonStyle::Boxed and ButtonStyle::MenuItem show a disabled look.

#include <cstdint>

enum class ButtonStyle : std::int32_t {
    Flat = 0,       // flat rounded button
    Boxed = 1,      // boxed button
    GlassTile = 2,  // glass tile with a picture
    ListRow = 3,    // list row with an accent bar
    Icon = 4,       // icon only (normal and hover images)
    PageTab = 5,    // page tab
    IconText = 6,   // icon and text
    MenuItem = 3641977,
    MenuSeparator = 36419770,
    MenuGreyed = 36419772,
};

// What Button::PaintStyled is asked to draw.
enum class ButtonPaintState : std::int32_t {
    Disabled = 0,
    Normal = 1,
    Hover = 2,
    Pressed = 3,
};

// Button::m_button_state.
enum class ButtonMouseState : std::int32_t {
    Normal = 0,
    Hover = 1,
    Pressed = 2,
};

// How the Icon style's transition brings the new image in (ButtonOptions::slide_direction).
enum class IconSlide : std::int32_t {
    None = 0,
    Horizontal = 1,  // from the left when the state rises, from the right when it falls
    Vertical = 2,    // from the top when the state rises, from the bottom when it falls
};
