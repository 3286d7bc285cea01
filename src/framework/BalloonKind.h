#pragma once
// The icon of a tray balloon. The library, the views and the shell all ask for balloons; the shell's
// tray icon shows them, the value being the notification record's info flag (NIIF_*).

#include <cstdint>

enum class BalloonKind : std::int32_t {
    kNone = 0,
    kInformation = 1,
    kWarning = 2,
    kError = 3,
};
