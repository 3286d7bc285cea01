#pragma once
// The looks of a Button, chosen by number; every button and every row of every menu is one. Only
// kButtonFlat, kButtonBoxed and kButtonMenuItem show a disabled look.

#include <cstdint>

enum ButtonStyle : std::int32_t {
    kButtonFlat = 0,       // flat rounded button
    kButtonBoxed = 1,      // boxed button
    kButtonGlassTile = 2,  // glass tile with a picture
    kButtonListRow = 3,    // list row with an accent bar
    kButtonIcon = 4,       // icon only (normal and hover images)
    kButtonPageTab = 5,    // page tab
    kButtonIconText = 6,   // icon and text
    kButtonMenuItem = 3641977,
    kButtonMenuSeparator = 36419770,
    kButtonMenuGreyed = 36419772,
};

// What Button::PaintStyled is asked to draw.
enum ButtonPaintState : std::int32_t {
    kPaintDisabled = 0,
    kPaintNormal = 1,
    kPaintHover = 2,
    kPaintPressed = 3,
};

// Button::m_button_state.
enum ButtonMouseState : std::int32_t {
    kButtonNormal = 0,
    kButtonHover = 1,
    kButtonPressed = 2,
};
