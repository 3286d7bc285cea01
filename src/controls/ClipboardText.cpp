#include "controls/ClipboardText.h"

#include "framework/WideText.h"

orvo::Bytes ReadClipboardText() {
    // The same block WideText pastes, kept byte for byte.
    WideText pasted;
    pasted.PasteFromClipboard();
    return pasted.GetBytes(true);
}
