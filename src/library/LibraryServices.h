#pragma once
// LibraryServices: the calls the music library makes into the views and the shell (the group list,
// the album grid, the header texts, balloons, song lengths), as one table of functions that the
// shell fills at start-up and tests fill with recorders. The library includes no header of
// src/views/, src/engine/ or src/shell/.
// Threads: filled on the UI thread before any worker starts; the members that touch windows are
// called on the UI thread only (workers hand such calls over through UiTaskQueue).

#include <functional>
#include <string>

struct LibraryServices {
    // Members are added here, one per call out of the library, each with a comment saying what it does.
};

// The one table of the process.
LibraryServices& GetLibraryServices();
