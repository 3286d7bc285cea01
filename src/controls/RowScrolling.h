#pragma once
// The vertical scrolling the row lists share (the main program's song lists and the companion's
// search result list): rows of one height stacked from the top, moved by the list's own scroll bar,
// whose maximum is the rows' total height beyond the list's and which hides when they fit, and by
// the wheel, 30 px per notch. The lists keep their rows; these functions make the bar and keep it and
// the offset (0 at the top, negative when scrolled down: minus the bar's value) in step.
// Threads: the UI thread only.

#include <cstdint>
#include <functional>

#include "controls/ControlEvent.h"
#include "controls/ScrollBar.h"

inline constexpr std::int32_t kRowWheelStep = 30;  // pixels per wheel notch

// The list's own bar, made in the list (`list`, `width` x `height` pixels) along its right edge (12
// pixels wide from width - 11), vertical and translucent, with the list as its listener.
void CreateRowScrollBar(ScrollBar& bar, ObjectHandle list, std::int32_t width, std::int32_t height);

// Places the rows for the bar's value (place_rows(value)), then sets the bar's range and visibility
// for `total` pixels of rows in a list `height` pixels tall; when that lowered the bar's value, the
// rows are placed again for the new one.
void LayoutRowScroll(ScrollBar& bar, std::int64_t total, std::int32_t height,
                     const std::function<void(std::int32_t value)>& place_rows);
// The offset kept within -(bar maximum)..0; unless clamp_only the bar takes its value and repaints.
std::int32_t KeepRowScrollOffset(ScrollBar& bar, std::int32_t offset, bool clamp_only);
// The offset the wheel asks for from the current one (the sum bounded, so that thousands of notches
// neither overflow nor take long).
std::int32_t WheelRowScrollOffset(std::int32_t offset, std::int32_t notches);
// The list's handlers of the wheel and of its bar's value-changed event (`sender` the bar): the
// list's `offset` takes the kept offset that they ask for. True when that moved it, for the list to
// repaint (the wheel) or to place its rows again and repaint (the bar).
[[nodiscard]] bool ScrollRowsByWheel(ScrollBar& bar, std::int32_t& offset, std::int32_t notches);
[[nodiscard]] bool ScrollRowsWithBar(ScrollBar& bar, std::int32_t& offset, ObjectHandle sender,
                                     const ControlEventRecord& record);
