/*
 * Reads keys through GetAsyncKeyState; Ctrl and Alt count as held only while right Alt is up.
 */
#include "controls/KeyState.h"

#include "platform/win/User.h"

bool KeyHeld(int virtual_key) {
    return GetAsyncKeyState(virtual_key) != 0;
}

bool AltGrHeld() {
    return KeyHeld(VK_RMENU);
}

bool CtrlHeld() {
    return KeyHeld(VK_CONTROL) && !AltGrHeld();
}

bool AltHeld() {
    return KeyHeld(VK_MENU) && !AltGrHeld();
}
