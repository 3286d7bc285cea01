#pragma once
// The clipboard's Unicode text as the text inputs paste it. UI thread.

#include "framework/Bytes.h"

// The clipboard's CF_UNICODETEXT block as bytes: the whole block (the text, its zero unit and any
// slack the block has). Empty when the clipboard cannot be opened or holds no Unicode text.
orvo::Bytes ReadClipboardText();
