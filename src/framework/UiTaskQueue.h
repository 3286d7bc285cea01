#pragma once
// UiTaskQueue: the one way work reaches the user-interface thread from any other thread (group
// loading, folder scans, the companion's web fetches). Tasks run on the UI thread in the order they
// were added, from whatever message loop that thread is in (nested loops of modal moves, fades and
// message boxes included), because a hidden window of the UI thread runs them when its registered
// wake-up message is dispatched.
// Threads: Post and Run from any thread; Attach, Detach and RunPending on the UI thread only.
// s_mutex (in the .cpp) guards the pending list and the wake-up flag; a task runs with no lock held,
// so a task may post further tasks.

#include <cstddef>
#include <functional>

class UiTaskQueue {
  public:
    using Task = std::function<void()>;

    // Makes the calling thread the UI thread and creates the hidden window that runs the tasks; tasks
    // posted before this wait for it. False (and a log line) when the window cannot be made.
    [[nodiscard]] static bool Attach();
    // Destroys the window and forgets the UI thread; pending tasks are dropped (tests, and the exit).
    static void Detach();

    // Appends the task; the UI thread runs it after every task added before it.
    static void Post(Task task);
    // On the UI thread with nothing pending, runs the task at once; otherwise Post.
    static void Run(Task task);
    // On the UI thread: runs the tasks pending now (and any they add), returns how many ran.
    static std::size_t RunPending();

    // True on the thread that called Attach (false before Attach).
    static bool IsUiThread();
    // Tasks added and not run yet.
    static std::size_t PendingCount();
};
