#pragma once
// SDL key codes to Windows virtual-key codes (internal to the sdl backend). Ints keep SDL's headers
// out of this one.

namespace orvo::display {

struct KeyCode {
    int vk = 0;           // 0 when the key has no virtual-key code
    int pc_scancode = 0;  // set-1 scan code, as WM_KEYDOWN's lParam carries it
    bool extended = false;
};

// `scancode` is an SDL_Scancode, `keycode` an SDL_Keycode. Letters and digits follow the layout
// (keycode), falling back to the key's position; the other keys follow the position.
KeyCode VirtualKeyFromSdl(int scancode, int keycode);

}  // namespace orvo::display
