#pragma once
// The companion program's start-up and its hidden command window, through which the main program
// drives it: message 521 with a command code opens one of the companion's windows or starts a
// background fetch, WM_DESTROY ends the process. The companion runs only beside the main window and
// only once; it reads no command line and shows nothing of its own.
// Threads: the UI thread only (the fetches the commands start run on threads of their own and come
// back through UiTaskQueue).

#include <cstdint>
#include <functional>

#include "framework/SkinWindow.h"

// The one window that receives the commands: class "windowsorvo.dll", title "peripheral", hidden.
extern SkinWindow CommandWindow;

// What the commands open. The windows' builders fill their entries at start-up (tests fill them with
// recorders); an empty entry makes its command do nothing, like an unknown code. Every opener
// builds and shows its window and returns (the companion runs one message loop), returns at once
// while its window is open, and the search window drops kinds 2 and 3 while it is open.
struct CompanionActions {
    // kind 1: the lyrics search window; 2: the silent lyrics fetch; 3: the artist-picture fetch.
    std::function<void(int32_t kind)> OpenSearchWindow;
    std::function<void()> OpenAboutWindow;
    std::function<void()> OpenSettingsWindow;
    std::function<void()> OpenThemeWindow;
};
CompanionActions& GetCompanionActions();

// The program's start-up after ToolkitStartup: the instance, the main window, then the command window
// and its message loop. Ends the process with 0 when it must not run.
void CompanionStartup();
// True when this process took the one count of the semaphore "tempaerst"; the handle and the count
// are held until the process ends.
[[nodiscard]] bool AcquireCompanionInstance();
// Ends the process with 0 when the main window ("Orvo player", "windowsorvo.win") does not exist.
void RequireMainWindow();
// Creates the command window (once) and runs the message loop. A window that is not made leaves a
// log line and ends the process with 1.
void CreateIpcWindow();
// The process's orderly end: the settings it holds (kept while the file was held, or left by a failed
// write) get one last write of at most about a second, a failure logged; then the process ends with 0.
[[noreturn]] void EndCompanion();
// A TERM signal's request (on the signal's thread): EndCompanion runs on the UI thread, from whatever
// loop it is in (a box's too), as soon as the command window's loop runs.
void RequestCompanionEnd();
// The command window's message pre-hook: WM_DESTROY ends the process (EndCompanion); 521 runs the code's
// action and is consumed (1) whatever the code; every other message gives 0. Never writes *result.
std::int32_t OnIpcMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
