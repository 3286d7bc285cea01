#pragma once
// TrayIcon: the main window's icon in the notification area, over the layer's Shell_NotifyIconA
// (a StatusNotifierItem on the desktop's session bus, balloons as desktop notifications). One kept
// notification record: every operation changes some of its fields, sets its own uFlags and hands the
// whole record over; fields keep their last values from call to call.
// Threads: the UI thread only (the first caller's thread; another thread stops on the check).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/CompanionLink.h"  // TrayCallbackMessage
#include "framework/BalloonKind.h"
#include "platform/kernel/WinTypes.h"
#include "platform/shell/ShellApi.h"

class TrayIcon {
  public:
    // Adds the icon for `window`: the icon from .ico bytes (IconFromIcoBytes; bytes that hold no
    // icon give no picture), the tip (default "Orvo player", cut to 127 bytes on a whole character)
    // and the callback message (default 2258); uFlags 7. The layer's result.
    bool Add(HWND window, std::span<const std::uint8_t> icon_file, std::optional<std::string_view> tip = std::nullopt,
             std::optional<UINT> callback_message = std::nullopt);
    // The same with the window's own small icon (WM_GETICON, ICON_SMALL).
    bool Add(HWND window);
    // Removes the icon (NIM_DELETE); false when it was not there (after a failed Add too).
    bool Delete();
    // uFlags 2: the icon from .ico bytes, or none without them.
    bool SetIcon(std::span<const std::uint8_t> icon_file = {});
    // uFlags 4: the tip (empty without a text), cut to 127 bytes on a whole character.
    bool SetTip(std::string_view text = {});
    // uFlags 16: a balloon with the title (63 bytes at most) and text (255 bytes at most), cut on a
    // whole character.
    bool ShowBalloon(std::string_view title, std::string_view text, BalloonKind kind = BalloonKind::kNone);

    // The kept record (tests read it).
    const NOTIFYICONDATAA& Record() const { return m_record; }

  private:
    bool Send(DWORD message);
    void CheckThread();

    NOTIFYICONDATAA m_record{};
    std::uint64_t m_thread = 0;  // the UI thread, taken at the first call
};

extern TrayIcon MainTrayIcon;

// Copies ANSI text into a fixed field of `field_size` bytes: at most field_size - 1 bytes, ending on a
// whole GB18030 character (a character cut by the limit is dropped whole), then a zero.
void CopyTrayText(char* field, std::size_t field_size, std::string_view text);
