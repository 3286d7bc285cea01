#pragma once
// The message box on a screen, drawn by the layer as a window of its own (a top-level window like
// every other, whose desktop window the display backend owns): the caption and the text (one line
// per "\n") in the fonts the program uses, and the style's buttons. It runs a modal loop on the
// calling thread, with the owner disabled, until a button is clicked (or Enter / Escape), the
// owner is destroyed (the box goes with it) or the loop is asked to quit (WM_QUIT is posted again).
// Threads: any thread with a message queue.

#include <string>

#include "platform/kernel/WinTypes.h"

namespace orvo::win {

// The id of the button pressed (Escape's answer when the box ended without one); 0 when the window
// cannot be made.
int ShowLayerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);

}  // namespace orvo::win
