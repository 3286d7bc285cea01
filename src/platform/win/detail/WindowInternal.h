#pragma once
// Helpers shared by the window sources (Window.cpp, WindowPlacement.cpp, WindowData.cpp).
// Threads: the z-order helpers expect State::mutex held; the others run on the window's thread.

#include <memory>

#include "platform/win/detail/State.h"

namespace orvo::win {

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}

// A fixed handle that names the desktop; it is never in the table.
HWND DesktopHandle();
bool IsAtomName(LPCWSTR name);
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);
void RemoveFromZ(State& s, HWND hwnd);
// Topmost windows first, then the others: puts the window at the top of its band.
void InsertTopOfBand(State& s, HWND hwnd, bool topmost);
// The window lost visibility or is going away: the activation moves to the next window of the thread.
void LoseActivation(const WindowPtr& w);
display::WindowInfo InfoOf(const Window& w);
// WS_EX_LAYERED set (nothing shows until UpdateLayeredWindow) or cleared (normal painting).
void SetLayeredStyle(const WindowPtr& w, bool layered);

}  // namespace orvo::win
