#pragma once
// The group-loading thread started at start-up. Threads: its own thread.

#include "platform/kernel/WinTypes.h"

// Fills the group list and the album grid from the song database; parameter 0. Returns 0.
DWORD LoadGroupsThread(LPVOID parameter);
