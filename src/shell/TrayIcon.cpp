/*
 * Keeps the main window's notification-area icon as one NOTIFYICONDATAA in MainTrayIcon. Add fills
 * in the window, icon, id, callback message and tip, then sends NIM_ADD. SetIcon, SetTip and
 * ShowBalloon change their own fields, set uFlags to that part alone and send NIM_MODIFY, so the
 * shell updates only that part. Delete sends NIM_DELETE for the same window and id. Each call
 * first checks that it runs on the thread of the first call.
 */
#include "shell/TrayIcon.h"

#include <cstring>

#include "framework/IconBytes.h"
#include "platform/kernel/Check.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Threads.h"
#include "platform/win/User.h"

TrayIcon MainTrayIcon;

namespace {

// The shell tells a window's icons apart by this id, so every later call with the record names the
// same icon.
constexpr UINT kIconId = 1;
constexpr const char* kDefaultTip = "Orvo player";

}  // namespace

void CopyTrayText(char* field, std::size_t field_size, std::string_view text) {
    if (!field || field_size == 0) return;
    // Text after an embedded zero is never copied.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    std::size_t end = 0;
    while (end < text.size()) {
        // CharLength gives the byte length of the character at `end`, so the loop moves one whole
        // character at a time.
        const std::size_t n = orvo::cp::CharLength(text, end);
        // Stops before a character that would pass the limit or run past the text. With field_size
        // 4 and "ab" followed by a two-byte character, end goes 0, 1, 2, and then 2 + 2 > 3 stops
        // it, leaving "ab" and two zeros.
        if (end + n > field_size - 1 || end + n > text.size()) break;
        end += n;
    }
    if (end > 0) std::memcpy(field, text.data(), end);
    // The rest of the field is zeroed, so no older, longer text shows through.
    std::memset(field + end, 0, field_size - end);
}

void TrayIcon::CheckThread() {
    const std::uint64_t self = GetCurrentThreadId();
    if (m_thread == 0) m_thread = self;
    ORVO_CHECK(m_thread == self);
}

bool TrayIcon::Send(DWORD message) {
    return Shell_NotifyIconA(message, &m_record) != FALSE;
}

bool TrayIcon::Add(HWND window, std::span<const std::uint8_t> icon_file, std::optional<std::string_view> tip,
                   std::optional<UINT> callback_message) {
    CheckThread();
    m_record.cbSize = sizeof(NOTIFYICONDATAA);
    m_record.hWnd = window;
    m_record.hIcon = IconFromIcoBytes(icon_file);
    m_record.uID = kIconId;
    m_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_record.uCallbackMessage = callback_message.value_or(TrayCallbackMessage);
    CopyTrayText(m_record.szTip, sizeof m_record.szTip, tip.value_or(kDefaultTip));
    return Send(NIM_ADD);
}

bool TrayIcon::Add(HWND window) {
    CheckThread();
    m_record.cbSize = sizeof(NOTIFYICONDATAA);
    m_record.hWnd = window;
    // The window's own small-icon handle is used as it is; no icon is made here.
    m_record.hIcon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    m_record.uID = kIconId;
    m_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_record.uCallbackMessage = TrayCallbackMessage;
    CopyTrayText(m_record.szTip, sizeof m_record.szTip, kDefaultTip);
    return Send(NIM_ADD);
}

bool TrayIcon::Delete() {
    CheckThread();
    return Send(NIM_DELETE);
}

bool TrayIcon::SetIcon(std::span<const std::uint8_t> icon_file) {
    CheckThread();
    m_record.uFlags = NIF_ICON;
    // An empty span gives a null icon.
    m_record.hIcon = icon_file.empty() ? nullptr : IconFromIcoBytes(icon_file);
    return Send(NIM_MODIFY);
}

bool TrayIcon::SetTip(std::string_view text) {
    CheckThread();
    m_record.uFlags = NIF_TIP;
    CopyTrayText(m_record.szTip, sizeof m_record.szTip, text);
    return Send(NIM_MODIFY);
}

bool TrayIcon::ShowBalloon(std::string_view title, std::string_view text, BalloonKind kind) {
    CheckThread();
    m_record.uFlags = NIF_INFO;
    CopyTrayText(m_record.szInfo, sizeof m_record.szInfo, text);
    CopyTrayText(m_record.szInfoTitle, sizeof m_record.szInfoTitle, title);
    m_record.dwInfoFlags = static_cast<DWORD>(kind);
    return Send(NIM_MODIFY);
}
