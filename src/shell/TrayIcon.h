#pragma once
// TrayIcon: the main window's icon in the notification area. Threads: the UI thread only.

#include <string_view>

#include "framework/Bytes.h"
#include "platform/kernel/WinTypes.h"

class TrayIcon {
  public:
    // Adds the icon for `window` with the bytes of an .ico file and the tip (ANSI).
    bool Add(HWND window, const orvo::Bytes& icon_bytes, std::string_view tip);
    // Removes the icon; nothing when none was added.
    bool Delete();
};

extern TrayIcon MainTrayIcon;
