// Interim definitions of the start-up's and the exit's calls into parts of the shell that are not
// built yet. Each stands in, doing nothing, until the real one lands; whoever lands the real one
// deletes its definition here, and this file goes when it is empty.

#include <cstdio>

#include "shell/GroupLoading.h"
#include "shell/MainWindow.h"
#include "shell/Playback.h"

// Stands in for the main window's build until it lands: no window, so the start-up ends through
// the exit instead of serving a message loop.
bool CreateMainWindowControls() {
    std::fprintf(stderr, "OrvoPlayer: the main window is not built yet\n");
    return false;
}

// Stands in for the group loading until it lands.
DWORD LoadGroupsThread(LPVOID) {
    return 0;
}

// Stands in for the audio start-up until it lands.
void InitAudio() {}

// Stand in for the playback controller until it lands: nothing plays, so nothing changes.
void SetPlayState(std::int32_t, std::optional<std::int32_t>, std::optional<std::int32_t>) {}
void PlayNext(std::int32_t) {}
void PlayPrevious(std::int32_t) {}
