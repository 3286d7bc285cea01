#pragma once
// The modifier keys as the text inputs read them: the state as of the message being handled
// (GetAsyncKeyState). AltGr (the right Alt of the European layouts) is neither Ctrl nor Alt: the
// characters it makes are typed text. UI thread.

// True while the virtual key is down.
bool KeyHeld(int virtual_key);
bool AltGrHeld();
bool CtrlHeld();
bool AltHeld();
