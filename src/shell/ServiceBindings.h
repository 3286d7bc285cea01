#pragma once
// Binds the tables of calls upward that the music library and the views declare (LibraryServices,
// ViewServices) to the main window's views, labels, tray icon and audio engine, and the menus' hooks
// (MenuHooks, shell/Menus.h) to the parts of the shell built elsewhere.
// Threads: the UI thread, once, before the group-loading thread starts.

void BindShellServices();
