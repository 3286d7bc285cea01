#pragma once
// The library's long jobs (the start-up loading of the groups, a folder scan, a file-dialog import)
// exclude each other: each marks itself here before it starts and clears the mark when its last
// change is made, and one asked for while another runs does not start. The mark is UI-thread state,
// so a job is started and ended on the UI thread (a worker's end arrives there through UiTaskQueue).
// Threads: TryBeginLibraryJob and EndLibraryJob on the UI thread; LibraryJobRunning on any.

#include <functional>

enum class LibraryJob {
    kNone = 0,
    kGroupLoading = 1,
    kFolderScan = 2,
    kFileImport = 3,
};

// Marks the job as running; false, changing nothing, while another job runs.
[[nodiscard]] bool TryBeginLibraryJob(LibraryJob job);
// Clears the mark of that job (a different job's mark is left alone).
void EndLibraryJob(LibraryJob job);
// The job running now, kNone when none.
LibraryJob RunningLibraryJob();

// Runs the task on the UI thread: at once when called there, else posted through UiTaskQueue behind
// everything posted before it.
void RunOnUiThread(std::function<void()> task);
