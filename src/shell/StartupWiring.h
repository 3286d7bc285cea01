#pragma once
// Start-up's wiring of the main window: the build of the window and its controls in table order, with
// the play queue and the menus made among them, the tables of calls upward filled (ServiceBindings.h)
// and every control connected to its controller's event procedure.
// Threads: the UI thread, once, before the group-loading thread starts.

#include "controls/ControlEvent.h"
#include "shell/MainWindow.h"

// The event procedure a control of the layout table is connected to (null for MainHandler::None).
ControlEventCallback HandlerOf(MainHandler handler);

// Steps 5 to 10 of building the main window, after the title texts, the settings and the background
// file: the service tables, the window (its handle into MainWindowHandle), every control in table
// order, the play queue, the tray menu and popup menus, the handlers and the message hook. It stays
// hidden until ShowMainWindow. False when the window cannot be created (nothing else is made then).
[[nodiscard]] bool CreateMainWindowControls();
