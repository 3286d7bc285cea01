#pragma once
// The record that carries a raised event to the control's owner (the event procedure set with
// Control::SetEventCallback) and to its listener control (as kCodeChildEvent), and the procedure's
// type. The event numbers and their values are listed in controls/ViewEvents.h.

#include <cstdint>

#include "controls/ViewEvents.h"
#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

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
