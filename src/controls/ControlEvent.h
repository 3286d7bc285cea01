#pragma once
// The numbered events a control raises to its owner (the event procedure set with
// Control::SetEventCallback) and to its listener control (as kCodeChildEvent), and the record that
// carries them. The base raises the input events 1-15 before the widget's own hook runs; widgets and
// views raise further numbers through the same path.

#include <cstdint>

#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

enum ControlEvent : std::int32_t {
    kEventClick = 1,             // a: packed point (x low 16 bits, y high 16 bits, relative to the control)
    kEventLeftDown = 2,          // a: packed point
    kEventLeftUp = 3,            // a: packed point
    kEventDoubleClick = 4,       // a: packed point
    kEventRightClick = 5,        // a: packed point
    kEventRightDown = 6,         // a: packed point
    kEventRightUp = 7,           // a: packed point
    kEventRightDoubleClick = 8,  // a: packed point
    kEventKeyDown = 9,           // a: virtual key
    kEventKeyUp = 10,            // a: virtual key
    kEventChar = 11,             // a: character code
    kEventMouseMove = 12,        // a: packed point
    kEventMouseEnter = 13,
    kEventMouseLeave = 14,
    kEventWheel = 15,         // a: notches, signed (positive: wheel turned away from the user)
    kEventValueChanged = 16,  // a: the new value (scroll bar, slider, volume control)
    kEventTextChanged = 17,   // text edit
    kEventEnter = 19,         // Enter pressed in a text edit
};

// One raised event; values the raiser leaves out are 0. Plain data, copied whole: a listener gets a
// copy of its own that lives for the duration of its OnChildEvent.
struct ControlEventRecord {
    std::int32_t event = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
    std::int32_t e = 0;

    bool operator==(const ControlEventRecord&) const = default;
};
static_assert(sizeof(ControlEventRecord) == 24, "six 32-bit values");

// The owner's event procedure: (host window, handle of the raising control, event, a, b, c, d, e).
// Its result becomes the result of Control::RaiseEvent. Called on the UI thread.
using ControlEventCallback = std::int32_t (*)(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a,
                                              std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e);
