#pragma once
// Mouse cursors of the toolkit's windows. Cursors are class cursors: SetWindowCursor changes the
// cursor of the window's class, so it holds for every window of that class until the next call.
// CursorCache may replace nine system cursors with cursors of the skin's own (SkinWindow::SetCursors);
// it starts empty, so the system cursors are used.
// Threads: UI thread only (the cache is read and replaced there), no locks.

#include <array>
#include <cstdint>

#include "platform/win/User.h"

// The system cursor ids the cache can replace, in its order.
inline constexpr std::array<std::int32_t, 9> kCachedCursorIds = {
    32512,  // IDC_ARROW
    32649,  // IDC_HAND
    32651,  // IDC_HELP
    32514,  // IDC_WAIT
    32515,  // IDC_CROSS
    32648,  // IDC_NO
    32646,  // IDC_SIZEALL
    32513,  // IDC_IBEAM
    32650,  // IDC_APPSTARTING
};

// One cursor per id of kCachedCursorIds; null: the system cursor is used. The cursors belong to
// the record (they are never freed while a class may still show one).
struct CursorCacheRecord {
    std::array<HCURSOR, kCachedCursorIds.size()> cursors{};
};
extern CursorCacheRecord CursorCache;

// The cached cursor of a system cursor (an IDC_* name) when there is one, else the system cursor,
// becomes the cursor of the window's class.
void SetWindowCursor(HWND window, LPCSTR cursor);
