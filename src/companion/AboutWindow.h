#pragma once
// The companion's about window: the logo, the name, the installed version, our rights lines, the
// release notes and six buttons. "检查更新" turns it into the update view: the feed is fetched on a
// worker thread while the window keeps repainting, moving and closing; the outcome comes back
// through UiTaskQueue and is shown only in the opening that asked for it. "下载更新" and "官方QQ群"
// open their address only when it is a whole http or https address.
// Threads: the UI thread only (the fetch runs on a thread of its own with copies of its inputs).

#include <cstdint>
#include <string>

#include "companion/UpdateFeed.h"
#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/MultiLineTextEdit.h"
#include "controls/PictureBox.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"

extern SkinWindow AboutWindow;
extern BarShape AboutBars[2];
extern PictureBox AboutLogo;
extern TextLabel AboutLabels[4];  // 1 name, 2 version and status line, 3 program line, 4 rights notice
extern MultiLineTextEdit AboutNotesBox;
extern Button AboutButtons[6];  // "检查更新", "官方QQ群", "官方网站", "帮助(?)", "更新记录", "下载更新"
// The download address found by the last check (ANSI); replaced by every check, also by "".
extern std::string UpdateDownloadAddress;

// Builds and shows the window and returns; returns at once while it exists.
void OpenAboutWindow();
// The six buttons' event procedure; 0 in every case.
std::int32_t OnAboutWindowEvent(HWND host, ObjectHandle source, std::int32_t event, std::int32_t a, std::int32_t b,
                                std::int32_t c, std::int32_t d, std::int32_t e);
// Starts one update check for this opening: the feed fetched on a worker, the outcome shown on the
// UI thread when it arrives (dropped when the window closed or was opened again meanwhile).
void CheckForUpdate();
// How many check outcomes have reached the UI thread so far, stale ones included.
std::uint64_t UpdateOutcomesArrived();
// Shows the outcome of a check (UI thread): label 2, and for a newer version the notes and button 6.
void ShowUpdateOutcome(const UpdateFeedFields& fields);
// Hands the address to the shell's "open" action when IsOpenableAddress, else says so in a box.
void OpenCheckedAddress(const std::string& address);
