#pragma once
// One caption button of a SkinWindow, kept in the window's captionButtons in the order added.

#include <cstdint>

#include "framework/RectRecord.h"

// Button kinds: the row of SkinResources.captionImages that draws them.
enum class CaptionButtonKind : std::int32_t {
    Close = 1,
    Settings = 2,
    Restore = 3,
    Minimise = 4,
    Maximise = 6,
    Owner = 7,  // only the owner's handler acts on it
};

// The look a button is drawn with; the value is the column of its row in captionImages.
enum class CaptionButtonState : std::int32_t { Normal = 1, Hover = 2, Pressed = 3 };

struct CaptionButton {
    CaptionButtonKind kind{};                               // 0 until the button is added
    CaptionButtonState state = CaptionButtonState::Normal;  // drawn now
    CaptionButtonState previousState = CaptionButtonState::Normal;
    RectRecord rect;        // window coordinates; all 0 until laid out
    bool hot = false;       // the pointer is over it
    bool pressed = false;   // a press began on it: a release over it acts
    bool dirty = false;     // its state changed and it is to be drawn again
    std::int32_t fade = 0;  // cross-fade level, 100 at the start of a fade, 0 when done
};
