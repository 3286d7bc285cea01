#pragma once
// The main program's only way out, and the fade-out before a song change.
// Threads: the UI thread only.

#include <cstdint>

// Removes the tray icon, ends the companion (WM_DESTROY posted to its command window), saves
// "PlayMode", "Voice", "Version", "Mui" and "BkgColor" in that order, then StopPlayback(1). A
// companion this process started that has not ended 3 s after the command (stopped or hung), or
// that could not be given it, is ended (with a log line) before the final stop.
[[noreturn]] void ExitApplication();

// Mode 1, the final stop: a playing channel is silenced, stopped and freed and the audio library
// freed (a paused or stopped one is left alone); the song database closed, the main window
// destroyed, the process ended with 0. Does not return.
// Mode 2, the fade-out: 20 steps of pumping the thread's messages, waiting 10 ms on the kernel
// clock while still pumping, and setting ChannelHandle's volume to CurrentVolume - CurrentVolume /
// 20 * step (truncated). Nothing is stopped; CurrentVolume is unchanged. A call made while a fade
// runs (from a message it pumps) returns at once. Any other mode does nothing.
void StopPlayback(int32_t mode);

// True while StopPlayback(2) runs, so playback can drop a nested song change.
bool FadeRunning();
