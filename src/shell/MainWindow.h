#pragma once
// The main window's build after its start (title texts, database, settings, background file).
// Threads: the UI thread only.

// Steps 5 to 11 of building the main window: the window (its handle into MainWindowHandle), its
// controls, handlers and message hook, then shown. False when the window cannot be created.
bool CreateMainWindowControls();
