#pragma once
// The clipboard's Unicode text as the text inputs paste and copy it. UI thread.

#include "framework/Bytes.h"

class WideText;

// The clipboard's CF_UNICODETEXT block as bytes: the whole block (the text, its zero unit and any
// slack the block has). Empty when the clipboard cannot be opened or holds no Unicode text.
orvo::Bytes ReadClipboardText();

// Empties the clipboard, so that no other program pastes an older text or another format, then puts
// the text on it as CF_UNICODETEXT with one zero unit. Nothing is put there when the clipboard
// cannot be opened.
void WriteClipboardText(const WideText& text);
