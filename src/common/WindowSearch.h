#pragma once
// Finding the other program's window: the first top-level window of a class whose title contains a
// part, ASCII case ignored. Windows of this and of other programs of the user are searched, hidden
// ones included, and each title is read at the time of the call (the main window's title changes
// with every song). Threads: any.

#include <string>
#include <string_view>

#include "platform/kernel/WinTypes.h"

// The window, or 0 when no window of the class has such a title. Texts are ANSI.
HWND FindWindowByTitlePart(std::string_view title_part, std::string_view window_class);
// The window's title as ANSI text ("" for a window that is gone).
std::string GetWindowTitle(HWND window);

// The title lowered for ASCII letters only, stepping over two-byte characters (whose second byte
// may look like an ASCII capital), and whether part occurs in title starting on a character.
std::string LowerAsciiLetters(std::string_view ansi_text);
bool ContainsTitlePart(std::string_view lowered_title, std::string_view lowered_part);
