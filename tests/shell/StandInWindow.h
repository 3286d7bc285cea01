#pragma once
// Test support shared by the shell and companion tests: a private runtime folder per test process
// and stand-in windows of the other program in a process of their own.
//
// Every test process points XDG_RUNTIME_DIR at a short 0700 folder of its own before main (the
// layer reads it once), so parallel tests and a player running on the same machine never meet each
// other's windows or single-instance locks. Processes the test starts inherit that folder.
//
// A stand-in is this test executable started again (its test StandIn.Peer): it optionally takes a
// named semaphore, optionally waits, makes a hidden top-level window of the given class and title
// and records every posted or sent message it receives (521 codes, WM_DESTROY, WM_SYSCOMMAND...;
// a 521 code with the bytes a watched file held when it arrived, when the test names one)
// plus "show <command>" for a ShowWindow asked by another program. WM_DESTROY ends it with code 0.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"
#include "platform/testing/WaitUntil.h"

namespace orvo::test {

// The private runtime folder of this test process (native path of XDG_RUNTIME_DIR).
const std::string& PrivateRuntimeFolder();

struct StandInMessage {
    uint32_t message = 0;  // 0 for a "show" record
    uint64_t wparam = 0;
    int64_t lparam = 0;
    int show_command = -1;      // the ShowWindow command, for a "show" record
    std::string watched_bytes;  // a 521 message's: the watched file's bytes when it arrived
};

struct StandInOptions {
    std::string window_class;
    std::string title;      // ANSI
    std::string semaphore;  // taken first when not empty
    int delay_ms = 0;       // before the window is made
};

class StandInWindow {
  public:
    StandInWindow() = default;
    ~StandInWindow();  // kills the process when it still runs
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    // Before Start: the file (native path) the stand-in reads as each 521 message arrives, its
    // bytes kept with the record.
    void WatchFile(const std::string& native_path) { m_watched_file = native_path; }
    // Starts the stand-in; false when it could not be started.
    [[nodiscard]] bool Start(const StandInOptions& options);
    // Waits (real time, at most `seconds`) until its window is registered; its handle or 0.
    HWND WaitForWindow(int seconds = 10);
    // Waits until `count` records exist that satisfy the filter (message 0: every record).
    std::vector<StandInMessage> WaitForMessages(size_t count, uint32_t message = 0, int seconds = 10);
    std::vector<StandInMessage> Messages() const;
    // Waits for the process to end; its exit code, or nullopt on time-out (the process is left).
    std::optional<int> WaitForExit(int seconds = 10);
    void Kill(int signal_number = 9);
    pid_t pid() const { return m_pid; }
    // The file the stand-in appends its records to, one line each ("msg <message> <wparam> ...").
    const std::string& LogPath() const { return m_log_path; }

  private:
    StandInOptions m_options;
    std::string m_log_path;
    std::string m_watched_file;
    pid_t m_pid = -1;
    bool m_reaped = false;
    HWND m_window = nullptr;
};

}  // namespace orvo::test
