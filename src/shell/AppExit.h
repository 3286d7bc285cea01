#pragma once
// The main program's only way out.
// Threads: the UI thread only.

// Removes the tray icon, ends the companion (WM_DESTROY posted to its command window), saves
// "PlayMode", "Voice", "Version", "Mui" and "BkgColor" in that order, then makes the final stop: a
// playing channel is silenced, stopped and freed and the audio library freed (a paused or stopped
// one is left alone); the song database closed, the main window destroyed, the process ended with 0.
// A companion this process started that has not ended 3 s after the command (stopped or hung), or
// that could not be given it, is ended (with a log line) before the final stop.
[[noreturn]] void ExitApplication();
