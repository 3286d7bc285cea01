#pragma once
// The main program's only way out.
// Threads: the UI thread only.

// Removes the tray icon, ends the companion (WM_DESTROY posted to its command window), saves
// "PlayMode", "Voice", "Version", "Mui" and "BkgColor" in that order, then makes the final stop: a
// playing channel is silenced, stopped and freed and the audio library freed (a paused or stopped
// one is left alone); the song database closed, the main window destroyed, the process ended with 0.
// Every companion this process started that still runs is ended (with a log line) before the final
// stop: one still starting, or that could not be given the command, at once; the one given it when
// it has not ended 3 s after it (stopped or hung).
[[noreturn]] void ExitApplication();
// A TERM signal's request (on the signal's thread): ExitApplication runs on the UI thread, from
// whatever loop it is in, as soon as the start-up has made that thread's task queue.
void RequestExitApplication();
