// The tray item and its menu on a real X server: a private session bus with the stand-in desktop,
// the main program's tray item on a small window of its own, and the watcher stand-in's right click,
// which opens the skinned tray menu beside that point. Runs its message loop until the lifetime (ms)
// has passed.
//
//   traymenu_demo LIFETIME-MS                 for looking at: the click at (700, 500), then the pointer
//                                             over "选项设置" so that its row shows its hover colour
//   traymenu_demo LIFETIME-MS FOLDER X,Y...   for tests: the click at the first point; each SIGUSR1
//                                             clicks at the next one (the menu may still be open). After
//                                             the n-th click has been handled, FOLDER/opened-<n> exists.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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
UINT_PTR s_next_timer = 0;
volatile std::sig_atomic_t s_next_asked = 0;

orvo::testing::StandInDesktop* s_desktop = nullptr;
std::string s_item;
std::string s_folder;
std::vector<std::pair<int, int>> s_points;
std::size_t s_clicked = 0;

void OnNextSignal(int) {
    s_next_asked = 1;
}

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stands in for the main window's hook: the tray's right click opens the tray menu.
    if (message == TrayCallbackMessage && lparam == WM_RBUTTONUP) {
        MainTrayMenu.ShowAtCursor();
        if (!s_folder.empty()) std::ofstream(s_folder + "/opened-" + std::to_string(s_clicked));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool ClickAtNextPoint() {
    if (s_clicked >= s_points.size()) return false;
    const auto [x, y] = s_points[s_clicked++];
    return s_desktop->CallItem(s_item, "ContextMenu", x, y);
}

void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == s_hover_timer) {
        KillTimer(nullptr, s_hover_timer);
        SetCursorPos(560, 430);  // over "选项设置"
        return;
    }
    if (id == s_next_timer && s_next_asked) {
        s_next_asked = 0;
        if (!ClickAtNextPoint()) std::fprintf(stderr, "traymenu_demo: no further click\n");
        return;
    }
    if (id == s_quit_timer) PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc < 4) {
        std::fprintf(stderr, "usage: traymenu_demo LIFETIME-MS [FOLDER X,Y...]\n");
        return 2;
    }
    if (argc >= 4) {
        s_folder = argv[2];
        for (int i = 3; i < argc; ++i) {
            int x = 0, y = 0;
            if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return 2;
            s_points.emplace_back(x, y);
        }
    } else {
        s_points.emplace_back(700, 500);
    }
    orvo::testing::StandInDesktop desktop;
    if (!desktop.Start() || !desktop.StartWatcher()) return 3;
    s_desktop = &desktop;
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
    s_item = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    if (!ClickAtNextPoint()) return 5;
    if (argc >= 4) {
        std::signal(SIGUSR1, OnNextSignal);
        s_next_timer = SetTimer(nullptr, 0, 50, OnTimer);  // the signal is acted on in the loop
    } else {
        s_hover_timer = SetTimer(nullptr, 0, 500, OnTimer);
    }
    s_quit_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::atoi(argv[1])), OnTimer);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    MainTrayIcon.Delete();
    return 0;
}
