#pragma once
// A message box drawn by the layer as a window of its own, for a screen where the backend's box
// cannot be shown (the sdl backend's X11 box needs core X fonts and cannot draw Chinese text): the
// caption and the text (one line per "\n") in the fonts the program uses, and the style's buttons.
// It runs a modal loop on the calling thread until a button is clicked (or Enter / Escape).
// Threads: any thread with a message queue.

#include <string>

#include "platform/kernel/WinTypes.h"

namespace orvo::win {

// The id of the button pressed; 0 when the window cannot be made.
int ShowLayerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);

}  // namespace orvo::win
