#pragma once
// Where the pointer and the taskbar are. Any thread (the toolkit calls them on the UI thread).

#include <optional>

#include "framework/RectRecord.h"
#include "platform/win/User.h"

// The pointer in the window's client coordinates, or in screen coordinates without a window.
PointRecord CursorPosition(std::optional<HWND> window = std::nullopt);
// The taskbar's left, top, right and bottom (screen coordinates); all 0 when there is none.
RECT TaskbarRect();
