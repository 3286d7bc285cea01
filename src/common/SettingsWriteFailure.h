#pragma once
// The one word to the user when a change of the settings file cannot be written (a full disk, a
// read-only file or folder): the first such failure of a run is told once, by the program that met it
// (the main program in a balloon, the companion in a box), through the notice it sets; later failures
// of the run leave nothing more, as the log's line is once per run too. The values a failed write
// leaves are written with the next write that succeeds (PendingSettings.h).
// Threads: any (the writer's caller or the settings' writer thread reports; the notice runs there).
// s_mutex (SettingsWriteFailure.cpp) guards the notice and a failure not told yet.

#include <functional>
#include <string>

struct SettingsWriteFailure {
    std::string native_path;  // the settings file
    unsigned error = 0;       // the Windows error of the write (ERROR_DISK_FULL...)
    bool not_a_file = false;  // a folder (or another kind of entry) stands where the file should be
};

// The failure of a write of the settings file `path` (a Windows path) with `error`; looks once at
// what stands at the path.
SettingsWriteFailure SettingsWriteFailureOf(const std::string& path, unsigned error);

using SettingsWriteFailureNotice = std::function<void(const SettingsWriteFailure&)>;

// Sets the program's notice. A failure met before it was set is given to it at once.
void SetSettingsWriteFailureNotice(SettingsWriteFailureNotice notice);
// For the settings writer: the first call of a run (of this process) goes to the notice (or waits
// for it); later calls do nothing. True for the first call.
bool ReportSettingsWriteFailure(SettingsWriteFailure failure);

// The notice's words (UTF-8): the title, and the text saying why and that the change is held until
// the cause is gone (it is written with the next write of the file, or at the program's end), then
// the file on a line of its own.
std::string SettingsWriteFailureTitle();
std::string SettingsWriteFailureText(const SettingsWriteFailure& failure);
