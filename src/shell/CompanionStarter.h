#pragma once
// The companion program as the main program starts it: one copy at a time. A copy that has not made
// its command window yet is waited for on a worker thread, never on the UI thread, and the commands
// that found no command window meanwhile wait with it: they reach the window when it comes, or are
// dropped together (a log line each, and one box when one of them asked for a window) as soon as the
// copy ends, or when the window has not come within the bound. While they wait, every later command
// waits behind them, even one that finds the window already made, so that the companion gets them
// in the order they were given. Every copy started is kept until it
// has ended, so that the exit can end each one still running.
// Threads: Start, Deliver, JoinWait and EndAll on the UI thread; one waiter thread at a time, which
// posts the waiting commands itself (under m_mutex) and hands a drop to the UI thread through UiTaskQueue::Post.
// m_mutex guards the waiting commands and whether a wait runs; the list of copies and the waiter's thread object belong
// to the UI thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/CompanionLink.h"
#include "platform/kernel/WinTypes.h"

class CompanionStarter {
  public:
    // How long (ms, on the kernel clock) commands wait for a started copy's command window: a loaded
    // machine starts it slowly.
    static constexpr DWORD kWindowWaitMs = 20000;

    CompanionStarter() = default;
    // Stops and joins a running wait (its commands are neither posted nor dropped); the copies run on.
    ~CompanionStarter();
    CompanionStarter(const CompanionStarter&) = delete;
    CompanionStarter& operator=(const CompanionStarter&) = delete;

    // The start-up's start: program folder + "\Player.exe" from the program folder, then up to
    // `idle_wait_ms` (real time, on this thread) for its window. False, with a log line, when it
    // cannot be started.
    bool Start(DWORD idle_wait_ms);
    // A command that found no command window. While a copy is being waited for, the command joins
    // that wait (once per code). Otherwise a copy started earlier that still runs is waited for, and
    // only when none runs is one started; the wait then runs on a worker and this returns at once.
    void Deliver(CompanionCommand code);
    // A command that found the command window: it joins the running wait (once per code) and true;
    // false when no wait runs, and the caller posts it.
    bool JoinWait(CompanionCommand code);
    // The exit: every copy still running is ended. The one whose process `commanded` was given its
    // exit command gets `end_wait_ms` (real time) to end by itself first; the others (still starting,
    // or given nothing) are ended at once. A log line for each copy ended here. Later commands are
    // dropped with a log line.
    void EndAll(DWORD commanded, DWORD end_wait_ms);

  private:
    struct Copy {
        HANDLE process;
        DWORD pid;
    };
    enum class WaitEnd { kWindow, kEnded, kTimedOut, kStopped };

    // Starts one copy and keeps it; its process handle, 0 (with a log line) when it cannot be started.
    HANDLE Launch();
    // A copy started earlier that has not ended (the latest), 0 when none.
    HANDLE RunningCopy() const;
    // Closes and forgets the copies that have ended; only while no wait runs.
    void ForgetEndedCopies();
    void JoinWaiter();
    // The waiter's body: watches `process` and the command window until `end` (kernel clock, ms),
    // then delivers or drops.
    void Wait(HANDLE process, uint64_t end);

    std::vector<Copy> m_copies;
    std::thread m_waiter;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    bool m_waiting = false;                   // a waiter runs and takes commands
    bool m_ending = false;                    // the exit has begun: nothing is started or delivered
    std::vector<CompanionCommand> m_pending;  // the commands of the running wait, each code once
};

// The main program's one starter (set up by LaunchPlayer, ended by ExitApplication).
extern CompanionStarter MainCompanionStarter;
