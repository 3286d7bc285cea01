// The tray item and its menu on a real X server, for looking at: a private session bus with the
// stand-in desktop, the main program's tray item on a small window of its own, and the watcher
// stand-in's right click at (700, 500), which opens the skinned tray menu beside that point; the
// pointer is then moved over "选项设置" so that its row shows its hover colour. Runs its message loop
// until the lifetime (ms) has passed; take the screenshot meanwhile.
//
//   traymenu_demo LIFETIME-MS

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/PlaybackState.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "platform/testing/StandInDesktop.h"
#include "platform/win/User.h"
#include "shell/TrayIcon.h"
#include "shell/TrayMenuWiring.h"
#include "views/TrayMenu.h"

namespace {

UINT_PTR s_quit_timer = 0;
UINT_PTR s_hover_timer = 0;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stands in for the main window's hook: the tray's right click opens the tray menu.
    if (message == TrayCallbackMessage && lparam == WM_RBUTTONUP) {
        MainTrayMenu.ShowAtCursor();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == s_hover_timer) {
        KillTimer(nullptr, s_hover_timer);
        SetCursorPos(560, 430);  // over "选项设置"
        return;
    }
    if (id == s_quit_timer) PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: traymenu_demo LIFETIME-MS\n");
        return 2;
    }
    orvo::testing::StandInDesktop desktop;
    if (!desktop.Start() || !desktop.StartWatcher()) return 3;
    ToolkitStartup();
    TitleTexts[2] = "Orvo player";
    CurrentVolume = 60;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"TrayMenuDemo.Main";
    RegisterClassExW(&wc);
    HWND main_window = CreateWindowExW(0, u"TrayMenuDemo.Main", u"Orvo player", WS_POPUP, 40, 40, 120, 80, nullptr,
                                       nullptr, nullptr, nullptr);
    ShowWindow(main_window, SW_SHOW);
    if (!MainTrayIcon.Add(main_window, GetSkinFile("\\icons\\icon_32.ico"), TitleTexts[2])) return 4;
    SetUpTrayMenu();
    const std::string item = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    if (!desktop.CallItem(item, "ContextMenu", 700, 500)) return 5;
    s_hover_timer = SetTimer(nullptr, 0, 500, OnTimer);
    s_quit_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::atoi(argv[1])), OnTimer);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    MainTrayIcon.Delete();
    return 0;
}
