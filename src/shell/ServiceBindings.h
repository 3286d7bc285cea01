#pragma once
// Binds the tables of calls upward that the music library and the views declare (LibraryServices,
// ViewServices) to the main window's views, labels, tray icon and audio engine.
// Threads: the UI thread, once, before the group-loading thread starts.

void BindShellServices();
