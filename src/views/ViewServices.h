#pragma once
// ViewServices: the calls the views make into the shell (balloons, playback, the companion link),
// as one table of functions that the shell fills at start-up and tests fill with recorders. The views
// never include a header of src/shell/.
// Threads: filled on the UI thread before the first view is created; called on the UI thread.
//
// Each member is empty until bound; a view calls it through Call-style helpers next to its use, and an
// unbound member does nothing (and leaves a line in the diagnostics log).

#include <functional>
#include <string>

struct ViewServices {
    // Members are added here, one per call into the shell, each with a comment saying what the shell
    // does for it.
};

// The one table of the process.
ViewServices& GetViewServices();
