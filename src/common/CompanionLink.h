#pragma once
// The link between the main program and its companion: the message numbers, the two ends (window
// class and title part, looked up afresh before every post) and the codes of both directions. The
// same number means different things in each direction (200201 is "fetch the picture" one way and
// "picture saved" the other), so the two tables are kept apart by type.
// Every message between the programs is posted (never sent) with a code in wParam and 0 in lParam,
// or is WM_DESTROY with 0 and 0; no pointer ever crosses.
// Threads: the senders may call from any thread.

#include <cstdint>

#include "platform/kernel/WinTypes.h"

// Message 521 in both directions, the code in wParam. (It is also WM_MBUTTONDBLCLK's number; the
// main window's hook swallows a middle double click, whose wParam is never a code of the tables.)
inline constexpr UINT CompanionCommandMessage = 521;
// The tray icon's callback message to the main window, the mouse message in lParam.
inline constexpr UINT TrayCallbackMessage = 2258;

// The main program's main window.
inline constexpr char kMainWindowClass[] = "windowsorvo.win";
inline constexpr char kMainWindowTitlePart[] = "Orvo player";
// The companion's hidden command window.
inline constexpr char kCommandWindowClass[] = "windowsorvo.dll";
inline constexpr char kCommandWindowTitle[] = "peripheral";

// Main program -> companion.
enum class CompanionCommand : uint32_t {
    FetchArtistPicture = 200201,  // no cached picture for the playing song
    FetchLyrics = 200202,         // no lyrics file for the playing song
    OpenAbout = 200203,
    OpenLyricsSearch = 200204,
    OpenSettings = 200205,
    OpenTheme = 200206,
};

// Companion -> main program.
enum class MainNotification : uint32_t {
    LyricsSaved = 200200,
    PictureSaved = 200201,
    LevelMeterStyle1 = 200202,
    LevelMeterStyle2 = 200203,
    LevelMeterStyle3 = 200204,
    PlayModeWritten = 200205,
    VisualisationWritten = 200206,
    RestartAudio = 200207,
};

// Finds the companion's command window and posts it 521 with the code and 0, unless the command
// handler takes the command: while commands handed to it earlier still wait for the companion (so
// that this one queues behind them and the companion gets them in the order chosen), and always when
// there is no such window. Without a handler a command with no window is dropped with a log line.
// Never waits for the companion itself.
void SendCompanionCommand(CompanionCommand code);
// The companion's mirror: finds the main window and posts it 521 with the code and 0; with no main
// window the notification is dropped with a log line.
void PostMainNotification(MainNotification code);

// What SendCompanionCommand offers each command before it posts it, `window_found` telling whether
// the command window is there: true when the handler took it (from then on it answers for it:
// delivered after those waiting before it, or dropped with a log line), false to have it posted to
// the window found. With no window found the handler takes every command. The main program sets it at
// start-up. UI thread.
using CompanionCommandHandler = bool (*)(CompanionCommand code, bool window_found);
void SetCompanionCommandHandler(CompanionCommandHandler handler);
