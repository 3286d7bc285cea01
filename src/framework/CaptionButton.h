#pragma once
// One caption button of a SkinWindow, kept in the window's captionButtons in the order added.

#include <cstdint>

#include "framework/RectRecord.h"

// Button kinds: the row of SkinResources.captionImages that draws them.
enum CaptionButtonKind : std::int32_t {
    kCaptionClose = 1,
    kCaptionSettings = 2,
    kCaptionRestore = 3,
    kCaptionMinimise = 4,
    kCaptionMaximise = 6,
    kCaptionOwner = 7,  // only the owner's handler acts on it
};

// The look a button is drawn with; the value is the column of its row in captionImages.
enum class CaptionButtonState : std::int32_t { Normal = 1, Hover = 2, Pressed = 3 };

struct CaptionButton {
    std::int32_t kind = 0;
    CaptionButtonState state = CaptionButtonState::Normal;  // drawn now
    CaptionButtonState previousState = CaptionButtonState::Normal;
    RectRecord rect;        // window coordinates; all 0 until laid out
    bool hot = false;       // the pointer is over it
    bool pressed = false;   // a press began on it: a release over it acts
    bool dirty = false;     // its state changed and it is to be drawn again
    std::int32_t fade = 0;  // cross-fade level, 100 at the start of a fade, 0 when done
};
