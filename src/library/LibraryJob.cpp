#include "library/LibraryJob.h"

#include <atomic>

#include "framework/UiTaskQueue.h"

namespace {

// Written on the UI thread only; atomic so that workers and tests may look at it.
std::atomic<LibraryJob> s_running{LibraryJob::kNone};

}  // namespace

bool TryBeginLibraryJob(LibraryJob job) {
    LibraryJob expected = LibraryJob::kNone;
    return job != LibraryJob::kNone && s_running.compare_exchange_strong(expected, job);
}

void EndLibraryJob(LibraryJob job) {
    LibraryJob expected = job;
    s_running.compare_exchange_strong(expected, LibraryJob::kNone);
}

LibraryJob RunningLibraryJob() {
    return s_running.load();
}

void RunOnUiThread(std::function<void()> task) {
    if (UiTaskQueue::IsUiThread()) {
        task();
    } else {
        UiTaskQueue::Post(std::move(task));
    }
}
