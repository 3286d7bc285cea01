#include "controls/ClipboardText.h"

#include "framework/WideText.h"
#include "platform/win/Clipboard.h"

orvo::Bytes ReadClipboardText() {
    // The same block WideText pastes, kept byte for byte.
    WideText pasted;
    pasted.PasteFromClipboard();
    return pasted.GetBytes(true);
}

void WriteClipboardText(const WideText& text) {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    text.CopyToClipboard();
}
