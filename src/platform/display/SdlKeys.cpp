/*
 * Turns an SDL key event's scancode and keycode into a Windows-style virtual-key code, a set-1 PC
 * scan code and an extended-key flag. Letters and digits are handled by arithmetic first, and
 * every other key is found by a linear search of a fixed table.
 */
#include "platform/display/SdlKeys.h"

#include <SDL.h>

#include "platform/win/Input.h"

namespace orvo::display {
namespace {

// One row of the lookup: the SDL position key, its virtual-key code, its set-1 scan code and
// whether the scan code carries the extended prefix.
struct Entry {
    SDL_Scancode scancode;
    int vk;
    int pc;
    bool extended;
};

// Left and right modifiers share a virtual-key code and differ only in scan code or extended flag,
// as Return and keypad Enter do. Searching stops at the first row whose scancode matches.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, 0x19, true},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, 0x10, true},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, 0x24, true},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, 0x22, true},
    {SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE, 0x20, true},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, 0x30, true},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, 0x2E, true},
};

// Set-1 scan codes of the letter keys by position, A to Z.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

KeyCode VirtualKeyFromSdl(int scancode, int keycode) {
    KeyCode k;
    const auto sc = static_cast<SDL_Scancode>(scancode);
    // The scan code is taken from the physical position before the keycode picks the virtual key,
    // so the position survives a remapped layout. For example, an AZERTY key at SDL_SCANCODE_Q
    // that sends 'a' yields vk 'A' with pc_scancode 0x10.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) k.pc_scancode = kLetterScan[sc - SDL_SCANCODE_A];
    // SDL orders 1 to 9 and then 0, so 1 gives 0x02 and 0 gives 0x0B.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) k.pc_scancode = 0x02 + (sc - SDL_SCANCODE_1);
    // Letters are uppercase ASCII whatever Shift says; digits their ASCII digit.
    if (keycode >= 'a' && keycode <= 'z') {
        // Lowercase keycodes shift to the uppercase range, so 'q' becomes 'Q' (0x51).
        k.vk = keycode - 'a' + 'A';
        return k;
    }
    if (keycode >= '0' && keycode <= '9') {
        k.vk = keycode;
        return k;
    }
    // This is reached only when the layout's keycode is not an ASCII letter or digit, for example
    // on a non-Latin layout. The vk then falls back to the letter at that position.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        k.vk = 'A' + (sc - SDL_SCANCODE_A);
        return k;
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        k.vk = '1' + (sc - SDL_SCANCODE_1);
        return k;
    }
    if (sc == SDL_SCANCODE_0) {
        k.vk = '0';
        return k;
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        k.vk = VK_F1 + (sc - SDL_SCANCODE_F1);
        // F1 to F10 map to 0x3B to 0x44, while F11 and F12 jump to 0x57 and 0x58. For example, F11
        // gives 0x57 + 0 = 0x57.
        k.pc_scancode = sc <= SDL_SCANCODE_F10 ? 0x3B + (sc - SDL_SCANCODE_F1) : 0x57 + (sc - SDL_SCANCODE_F11);
        return k;
    }
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        // VK_NUMPAD0 through VK_NUMPAD9 are consecutive, so KP_5 gives VK_NUMPAD0 + 5.
        k.vk = VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
        return k;
    }
    if (sc == SDL_SCANCODE_KP_0) {
        k.vk = VK_NUMPAD0;
        return k;
    }
    for (const Entry& e : kTable) {
        if (e.scancode == sc) {
            k.vk = e.vk;
            k.pc_scancode = e.pc;
            k.extended = e.extended;
            return k;
        }
    }
    // A scancode matched by no branch or row returns all defaults: vk 0, scan code 0 and not
    // extended.
    return k;
}

}  // namespace orvo::display
