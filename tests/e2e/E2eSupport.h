#pragma once
// What the end-to-end tests and benchmarks share: a program folder laid out like dist/ in a temporary
// folder of their own, the installed programs started there with an environment of their own, and an
// Xvfb screen driven by real X input (XTest), searched for windows by title and photographed.
// Threads: one owner each; every wait is bounded.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Pixels.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/XvfbServer.h"

namespace orvo::e2e {

namespace fs = std::filesystem;
using Millis = std::chrono::milliseconds;

// The tests' bounded wait, trying `condition` every 20 ms unless told: most conditions here
// photograph the screen.
inline bool WaitUntil(const std::function<bool()>& condition, Millis limit, Millis step = Millis(20)) {
    return orvo::testing::WaitUntil(condition, limit, step);
}

// The whole file's bytes, empty when it cannot be read.
std::string ReadWholeFile(const fs::path& path);

// The build's program folder (bin/ of the build tree: the programs, lib/, Plugins/, Bin/res/).
fs::path BuiltProgramFolder();

// A fresh temporary folder holding a program folder laid out like dist/ (the programs are copied,
// since a program's folder is the folder of its executable), a private runtime folder and a HOME.
// Everything is removed when the object goes, unless ORVO_KEEP_E2E is set.
class ProgramFolder {
  public:
    // `folder_name`: UTF-8; blanks and Chinese characters are the point of the default.
    explicit ProgramFolder(const std::string& folder_name = "Orvo 播放器");
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    ~ProgramFolder();

    // False when the build's programs were missing or a copy failed (the reason is in Error()).
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    const fs::path& root() const { return m_root; }
    const fs::path& folder() const { return m_folder; }
    const fs::path& runtime() const { return m_runtime; }
    const fs::path& home() const { return m_home; }
    // A path inside the program folder; `relative` uses '/' ("Bin/config/Setting.ini").
    fs::path Path(const std::string& relative) const { return m_folder / relative; }
    // The whole file, empty when it cannot be read.
    std::string Read(const std::string& relative) const;
    // Writes the bytes as they are, making the folders on the way; false on failure.
    bool Write(const std::string& relative, const std::string& bytes) const;
    // Replaces the two programs and lib/ with those of another program folder (a benchmark's older
    // build); false when a copy fails.
    bool UseProgramsOf(const fs::path& programs) const;

  private:
    fs::path m_root;
    fs::path m_folder;
    fs::path m_runtime;
    fs::path m_home;
    std::string m_error;
};

// Variables set (name, value) and removed for a started program, over the test's own environment.
struct Environment {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;

    // Sets `name`, replacing an earlier Set or Unset of it.
    Environment& Set(std::string name, std::string value);
    // Removes `name`, dropping an earlier Set of it.
    Environment& Unset(std::string name);
    // HOME and XDG_RUNTIME_DIR of the folder, no ORVO_LOG unless the test sets it.
    static Environment For(const ProgramFolder& folder);
    // ...and the headless display (no X, no sound device).
    static Environment Headless(const ProgramFolder& folder);
    // ...and the sdl display backend on the X display `display`.
    static Environment OnScreen(const ProgramFolder& folder, const std::string& display);
};

// One started program; killed (SIGKILL) and reaped when the object goes while it still runs.
class RunningProgram {
  public:
    RunningProgram() = default;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    // Starts `program` with `args` in `working_folder`, its standard output and error going to
    // `<output_stem>.out` / `<output_stem>.err`. False when it could not be started.
    [[nodiscard]] bool Start(const fs::path& program, const std::vector<std::string>& args, const Environment& env,
                             const fs::path& working_folder, const fs::path& output_stem);
    pid_t pid() const { return m_pid; }
    // True while the process has not ended (reaps it when it has).
    bool Running();
    // The exit code, 128 + signal, or -1 when the program did not end within `limit`.
    int WaitExit(Millis limit);
    // Sends `signal` (a no-op once it ended).
    void Signal(int signal);
    // What the program wrote to standard error so far.
    std::string ErrorOutput() const;

  private:
    pid_t m_pid = -1;
    int m_status = -1;  // set once reaped
    fs::path m_output_stem;
};

// The processes whose parent is `pid` (from /proc), in no particular order.
std::vector<pid_t> ChildProcesses(pid_t pid);
// The process's name as /proc/<pid>/comm has it ("" when it is gone).
std::string ProcessName(pid_t pid);
// The state letter of /proc/<pid>/stat ('R', 'S', 'T' stopped, 'Z' ended but not reaped...), '?' when
// the process is gone.
char ProcessState(pid_t pid);
// True once the process has ended (gone, or ended and not reaped yet).
bool ProcessEnded(pid_t pid);
// User and system CPU seconds of the process and its threads, ended ones included; 0 when it is gone.
double ProcessCpuSeconds(pid_t pid);

// Follows a program the test did not start itself (one started by a program under test, which
// reaps it) to its end through ptrace, so its exit code is seen whoever reaps it. Signals on their
// way to the program are let through.
class ExitWatch {
  public:
    ExitWatch() = default;
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

    // False when the process cannot be traced (gone, or tracing not allowed).
    [[nodiscard]] bool Attach(pid_t pid);
    // The exit code, 128 + signal, or -1 when the program did not end within `limit`.
    int WaitExit(Millis limit);

  private:
    pid_t m_pid = -1;
};

// A top-level window on the X screen, in root coordinates.
struct ScreenWindow {
    Window id = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string title;  // UTF-8
};

// An Xvfb server of the test's own with a connection for input, window look-ups and screenshots.
class XScreen {
  public:
    XScreen() = default;
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    ~XScreen();

    // False when Xvfb is missing or does not start, or the connection fails.
    [[nodiscard]] bool Start(int width = 1024, int height = 768);
    const std::string& Display() const { return m_server.Display(); }
    ::Display* x() const { return m_x; }

    // The viewable top-level windows (with `hidden`, the unmapped ones too), front-most last.
    std::vector<ScreenWindow> Windows(bool hidden = false) const;
    // The first such top-level window whose title contains `title_part` (UTF-8).
    std::optional<ScreenWindow> FindWindow(const std::string& title_part, bool hidden = false) const;
    // Waits up to `limit` for such a window.
    std::optional<ScreenWindow> WaitForWindow(const std::string& title_part, Millis limit, bool hidden = false) const;

    // Real input through XTest, in root coordinates; each call flushes and pauses `settle` so that
    // the program's event loop sees the steps apart.
    void MoveTo(int x, int y) const;
    void Press(int x, int y, int button = 1) const;
    void Release(int x, int y, int button = 1) const;
    void Click(int x, int y, int button = 1) const;
    void DoubleClick(int x, int y) const;
    void Drag(int from_x, int from_y, int to_x, int to_y) const;
    // Wheel notches at (x, y): positive away from the user (button 4), negative towards (button 5).
    void Wheel(int x, int y, int notches) const;
    // A key by its X keysym (XK_Return, XK_a, ...), with Shift when `shift`.
    void Key(unsigned long keysym, bool shift = false) const;
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW), as the user's close.
    void CloseWindow(const ScreenWindow& window) const;

    // The whole screen (opaque 0xFFRRGGBB); empty on failure.
    orvo::testing::Pixels Screenshot() const;
    // Saves the screenshot as <ORVO_LOOK_DIR>/<name>.png when that variable is set, and as
    // `<also>` when given; returns the screenshot.
    orvo::testing::Pixels SaveScreenshot(const std::string& name, const fs::path& also = {}) const;

  private:
    void Settle() const;

    orvo::testing::XvfbServer m_server;
    ::Display* m_x = nullptr;
};

// A part of a screenshot (for probing around a window), clipped to the shot.
orvo::testing::Pixels Crop(const orvo::testing::Pixels& shot, int left, int top, int width, int height);

}  // namespace orvo::e2e
