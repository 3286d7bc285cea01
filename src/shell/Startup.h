#pragma once
// The main program's start-up: the settings file, one instance only, the installation check and its
// folders, then the main window, the workers, the audio, the tray, the taskbar and the companion.
// Threads: the UI thread only.

// The program's start-up subroutine, after ToolkitStartup. Does not return: the program ends
// through ExitApplication (or TerminateSelf with 0 when it must not run).
[[noreturn]] void AppStartup();

// True to go on. Another instance that runs without a main window (starting, or ending after its
// window went) is waited for, up to a minute: its window brought forward (false), or its end (this
// start goes on). False with one box when the instance names are held by a process that runs no
// player, or the minute passes; when a required file is missing (one box names it) or the
// single-instance lock cannot be made (one box says why).
[[nodiscard]] bool CheckInstallation();

// CheckInstallation after its instance lock: the required files in order (the first missing one
// gets a box naming it and false), then the installation folders, each missing one made silently.
[[nodiscard]] bool CheckRequiredFilesAndFolders();

// Builds the main window, starts the group loading, the audio, the tray icon, the taskbar button
// and the companion program. False, with nothing started, when BuildMainWindow fails.
[[nodiscard]] bool LaunchPlayer();

// Steps 1 to 4 of the main window's build (title texts, song database, settings, background file),
// then the window itself (CreateMainWindowControls), made while the database opens on a worker.
// False when the song database does not open (one box names it; a window made meanwhile is never
// shown) or the main window is not made (one box says so).
[[nodiscard]] bool BuildMainWindow();

// Starts program folder + "\Player.exe" from the program folder without waiting for it, then gives
// it up to 1000 ms to make its window. A failure leaves one line in the log; false then. Later, a
// command that finds no companion waits on a worker for the one still starting, or starts one once
// more (SetCompanionCommandHandler, set by LaunchPlayer; MainCompanionStarter).
bool StartCompanion();
