#pragma once
// Shared set-up of the tray and taskbar tests: the toolkit started once on the headless display with
// a program folder holding the built default skin, one stand-in desktop (a private session bus) for
// the test process, and a plain window that records what it receives.

#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"
#include "platform/testing/StandInDesktop.h"

namespace orvo::test {

// Starts the toolkit and the stand-in desktop once per process.
void StartTrayTests();
orvo::testing::StandInDesktop& TrayDesktop();

struct Received {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// A plain top-level window whose procedure records every message at WM_USER or above (and
// WM_COMMAND), answers WM_GETICON with `small_icon`, and otherwise does the default.
HWND CreateRecordingWindow();
void SetRecordingWindowIcon(HICON small_icon);
// Handles the thread's queued messages and returns what the window recorded since the last call.
std::vector<Received> TakeReceived();

// The bus name of this process's tray item of id 1.
std::string TrayItemName();

}  // namespace orvo::test
