/*
 * Gives the end-to-end tests a place to run programs and a screen to watch them on. ProgramFolder
 * copies the built programs into a fresh temporary tree with its own runtime folder and HOME.
 * Environment collects the variables a started program sees, and RunningProgram forks and execs a
 * program there with its output sent to files, then reaps it through waitpid. Free functions read
 * /proc for a process's children, name, state and CPU time, and ExitWatch follows a process the
 * test did not start through ptrace. XScreen starts Xvfb and opens the connection that its window
 * look-ups, XTest input and screenshots all go through, so its Start comes first.
 */
#include "E2eSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/testing/PixelReadback.h"

// The test process's own variables, which BuildEnvironment walks to build the inherited part of a
// child's block.
extern char** environ;

namespace orvo::e2e {

namespace {

// The pause Settle takes after flushing and syncing each input step.
constexpr Millis kInputSettle(40);

// The result depends only on the copy's error_code, because fs::copy overwrites whatever
// create_directories left in it; on failure the reason goes into `error`.
bool CopyInto(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code failed;
    fs::create_directories(to.parent_path(), failed);
    // recursive copies folders such as lib/ whole, and overwrite_existing replaces a file already
    // there instead of failing.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
    if (failed) *error = "cannot copy " + from.string() + ": " + failed.message();
    return !failed;
}

// The environment block for execve: the test's own with `env` applied.
std::vector<std::string> BuildEnvironment(const Environment& env) {
    std::vector<std::string> entries;
    // An entry's name is the text before its first '=', or the whole entry when there is none; a
    // name listed in set or unset drops the inherited entry. Example: with Set("HOME", "/t/home"),
    // the inherited "HOME=/root" is skipped and "HOME=/t/home" is appended at the end.
    const auto overridden = [&](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const auto& [set_name, value] : env.set) {
            if (name == set_name) return true;
        }
        for (const std::string& unset_name : env.unset) {
            if (name == unset_name) return true;
        }
        return false;
    };
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!overridden(*entry)) entries.emplace_back(*entry);
    }
    // Environment::Set keeps names in `set` unique, so each overriding name appears once in the
    // block.
    for (const auto& [name, value] : env.set) entries.push_back(name + "=" + value);
    return entries;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives a stream whose iterator is already at its end, so the
    // result is empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prefers _NET_WM_NAME as UTF8_STRING, whose length limit counts 32-bit units, and falls back to
// WM_NAME when that is empty or missing. For a window that is already gone, the error handler set
// in XScreen::Start swallows the error, and the title comes back empty.
std::string WindowTitle(::Display* x, Window window) {
    const Atom net_name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(x, window, net_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // For this 8-bit property, count is the number of bytes, so the title is taken by length
        // rather than read up to a terminator.
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(x, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

}  // namespace

std::string ReadWholeFile(const fs::path& path) {
    return ReadWhole(path);
}

fs::path BuiltProgramFolder() {
    return fs::path(ORVO_BINARY_DIR) / "bin";
}

// mkdtemp fills in the XXXXXX in place, so `pattern` then names the created folder. When it fails,
// m_root stays empty, so Ok() is false and the destructor removes nothing.
ProgramFolder::ProgramFolder(const std::string& folder_name) {
    char pattern[] = "/tmp/orvo-e2e-XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = "cannot make a temporary folder";
        return;
    }
    m_root = pattern;
    m_folder = m_root / folder_name;
    m_runtime = m_root / "runtime";
    m_home = m_root / "home";
    std::error_code failed;
    fs::create_directories(m_runtime, failed);
    // The runtime folder is given owner-only access, which the XDG base directory rules require of
    // XDG_RUNTIME_DIR. Errors from these three folder steps are not recorded in m_error.
    fs::permissions(m_runtime, fs::perms::owner_all, failed);
    fs::create_directories(m_home, failed);
    const fs::path built = BuiltProgramFolder();
    // Both programs are required: the first failed copy returns with the reason in m_error, and
    // nothing after it is copied.
    for (const char* program : {"OrvoPlayer", "Player"}) {
        if (!CopyInto(built / program, m_folder / program, &m_error)) return;
    }
    // These parts are copied only when the build made them, but a part that exists and fails to
    // copy still ends construction.
    for (const char* part : {"lib", "Plugins", "Bin/res"}) {
        if (fs::exists(built / part) && !CopyInto(built / part, m_folder / part, &m_error)) return;
    }
}

ProgramFolder::~ProgramFolder() {
    // Any value of ORVO_KEEP_E2E, even an empty one, keeps the whole tree for inspection.
    if (m_root.empty() || std::getenv("ORVO_KEEP_E2E")) return;
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string ProgramFolder::Read(const std::string& relative) const {
    return ReadWhole(Path(relative));
}

bool ProgramFolder::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = Path(relative);
    std::error_code failed;
    fs::create_directories(path.parent_path(), failed);
    // Write makes the parent folders first. trunc replaces any old content, and a failure to open
    // shows up in the stream state returned below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ProgramFolder::UseProgramsOf(const fs::path& programs) const {
    std::error_code failed;
    // Unlike the constructor's optional parts, all three must exist in `programs`. Each old copy
    // is removed first because fs::copy without overwrite_existing fails on an existing file. A
    // failure leaves the earlier parts already replaced.
    for (const char* part : {"OrvoPlayer", "Player", "lib"}) {
        fs::remove_all(Path(part), failed);
        fs::copy(programs / part, Path(part), fs::copy_options::recursive, failed);
        if (failed) return false;
    }
    return true;
}

Environment& Environment::Set(std::string name, std::string value) {
    // A later Set of the same name replaces the earlier one (a program would see only one of two).
    for (auto& [set_name, set_value] : set) {
        if (set_name == name) {
            set_value = std::move(value);
            return *this;
        }
    }
    // Dropping an earlier Unset keeps the name in one list only. The inherited entry is skipped
    // either way, but the new value still has to be appended.
    std::erase(unset, name);
    set.emplace_back(std::move(name), std::move(value));
    return *this;
}

Environment& Environment::Unset(std::string name) {
    std::erase_if(set, [&](const auto& entry) { return entry.first == name; });
    // A repeated Unset adds the name again; BuildEnvironment only tests membership, so that
    // changes nothing.
    unset.push_back(std::move(name));
    return *this;
}

Environment Environment::For(const ProgramFolder& folder) {
    Environment env;
    env.Set("HOME", folder.home().string()).Set("XDG_RUNTIME_DIR", folder.runtime().string());
    return env;
}

Environment Environment::Headless(const ProgramFolder& folder) {
    Environment env = For(folder);
    // Both display variables are removed so no X or Wayland display is inherited from the test.
    env.Set("ORVO_DISPLAY", "headless").Unset("DISPLAY").Unset("WAYLAND_DISPLAY");
    return env;
}

Environment Environment::OnScreen(const ProgramFolder& folder, const std::string& display) {
    Environment env = For(folder);
    // Any inherited ORVO_DISPLAY and WAYLAND_DISPLAY are dropped, leaving DISPLAY as the given X
    // display and SDL_VIDEODRIVER as x11.
    env.Set("DISPLAY", display).Set("SDL_VIDEODRIVER", "x11").Unset("ORVO_DISPLAY").Unset("WAYLAND_DISPLAY");
    return env;
}

RunningProgram::~RunningProgram() {
    // Running() reaps a program that already ended. One that still runs is killed and then waited
    // for, so no zombie is left behind.
    if (m_pid > 0 && Running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

bool RunningProgram::Start(const fs::path& program, const std::vector<std::string>& args, const Environment& env,
                           const fs::path& working_folder, const fs::path& output_stem) {
    // Everything the child needs is made before the fork: between fork and exec only
    // async-signal-safe calls.
    const std::string path = program.string();
    // argv[0] is the program's path. argv and envp point into arg_strings and env_strings, which
    // live in this frame and are therefore present in the child's copy of memory up to execve.
    std::vector<std::string> arg_strings{path};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : arg_strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = BuildEnvironment(env);
    std::vector<char*> envp;
    for (std::string& entry : env_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    m_output_stem = output_stem;
    const std::string out = output_stem.string() + ".out";
    const std::string err = output_stem.string() + ".err";
    const std::string cwd = working_folder.string();
    // O_CLOEXEC keeps these descriptors out of any exec'd program. The dup2 copies at 1 and 2 do
    // not carry the flag, so only standard output and error reach the program.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0 || err_fd < 0) {
        if (out_fd >= 0) ::close(out_fd);
        if (err_fd >= 0) ::close(err_fd);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // The child's exit codes 126 (chdir failed) and 127 (execve failed) follow the shell's
        // convention. Start still returns true in these cases, and WaitExit reports the code, for
        // example 127 for a missing program.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_fd);
    ::close(err_fd);
    // The parent has already closed both descriptors, so a failed fork leaks nothing; m_pid keeps
    // its earlier value.
    if (pid < 0) return false;
    m_pid = pid;
    // -1 means "not reaped yet", which Running and WaitExit test for.
    m_status = -1;
    return true;
}

bool RunningProgram::Running() {
    // Once the program is reaped, m_status holds its wait status and later calls return false
    // without calling waitpid. waitpid returns 0 while the child runs; an error gives false with
    // m_status still -1.
    if (m_pid <= 0 || m_status != -1) return false;
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
    if (ended == m_pid) {
        m_status = status;
        return false;
    }
    return ended == 0;
}

int RunningProgram::WaitExit(Millis limit) {
    if (m_pid <= 0) return -1;
    if (!WaitUntil([&] { return !Running(); }, limit, Millis(10))) return -1;
    if (m_status == -1) return -1;
    // Polls Running() every 10 ms. The result is -1 on timeout or when no status was reaped here.
    // Example: exit(3) gives 3, and SIGKILL (9) gives 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

void RunningProgram::Signal(int signal) {
    // The check stops a signal being sent to the pid once it has been reaped here.
    if (Running()) ::kill(m_pid, signal);
}

std::string RunningProgram::ErrorOutput() const {
    return ReadWhole(m_output_stem.string() + ".err");
}

std::vector<pid_t> ChildProcesses(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code failed;
    // Each thread has its own children file under task/, so reading every task collects all
    // children. For a pid that is gone, the error_code constructor yields an end iterator and the
    // result is empty.
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", failed)) {
        std::ifstream in(task.path() / "children");
        pid_t child = 0;
        while (in >> child) children.push_back(child);
    }
    return children;
}

std::string ProcessName(pid_t pid) {
    std::string name = ReadWhole("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

char ProcessState(pid_t pid) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses, the last ')' ends it.
    const size_t close = stat.rfind(')');
    // Example: for "42 (a (b) c) S 1 ...", the last ')' sits two characters before 'S'. A gone
    // process gives an empty read, so the result is '?'.
    return close == std::string::npos || stat.size() < close + 3 ? '?' : stat[close + 2];
}

bool ProcessEnded(pid_t pid) {
    const char state = ProcessState(pid);
    return state == '?' || state == 'Z' || state == 'X';
}

double ProcessCpuSeconds(pid_t pid) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.size() < close + 2) return 0;
    // After the name: the state is field 3; utime and stime (clock ticks) are fields 14 and 15.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // i starts at 3 because the first field read is the state. Only fields 14 and 15 are summed.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    }
    // Ticks are divided by the clock-tick rate: 250 + 50 ticks at 100 per second give 3.0 s.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool ExitWatch::Attach(pid_t pid) {
    m_pid = pid;
    // PTRACE_SEIZE attaches without stopping the process. PTRACE_O_TRACEEXIT stops it at its exit,
    // where the exit status can be read before its parent reaps it. m_pid is kept even when
    // attaching fails; waitpid then fails and WaitExit returns -1 at once.
    return ::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) == 0;
}

int ExitWatch::WaitExit(Millis limit) {
    if (m_pid <= 0) return -1;
    int code = -1;
    // Polls every 5 ms. WaitUntil's own result is unused because `code` stays -1 unless an end was
    // seen.
    WaitUntil(
        [&] {
            int status = 0;
            const pid_t changed = ::waitpid(m_pid, &status, __WALL | WNOHANG);
            if (changed < 0) return true;  // neither traced nor a child any more: nothing to wait for
            if (changed != m_pid) return false;
            if (WIFEXITED(status)) return (code = WEXITSTATUS(status)), true;
            if (WIFSIGNALED(status)) return (code = 128 + WTERMSIG(status)), true;
            if (!WIFSTOPPED(status)) return false;
            // For an event stop, the ptrace event number sits above the stop signal in the status
            // bits.
            if ((status >> 16) == PTRACE_EVENT_EXIT) {
                unsigned long exit_status = 0;
                ::ptrace(PTRACE_GETEVENTMSG, m_pid, nullptr, &exit_status);
                // The event message is the wait status the process will end with, decoded the same
                // way as RunningProgram::WaitExit. Detaching lets its real parent reap it as
                // usual, and m_pid = -1 makes later calls return -1.
                const int wait_status = static_cast<int>(exit_status);
                code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
                ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
                m_pid = -1;
                return true;
            }
            // A signal on its way to the program (event 0) is delivered; other stops just go on.
            const long signal = (status >> 16) == 0 ? WSTOPSIG(status) : 0;
            ::ptrace(PTRACE_CONT, m_pid, nullptr, reinterpret_cast<void*>(signal));
            return false;
        },
        limit, Millis(5));
    return code;
}

XScreen::~XScreen() {
    if (m_x) XCloseDisplay(m_x);
}

bool XScreen::Start(int width, int height) {
    if (!m_server.Start(width, height)) return false;
    // A window the programs destroy between a look-up's steps gives BadWindow; Xlib's own handler
    // would end the test process, so errors are ignored (each call then reports no data).
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    m_x = XOpenDisplay(m_server.Display().c_str());
    return m_x != nullptr;
}

std::vector<ScreenWindow> XScreen::Windows(bool hidden) const {
    std::vector<ScreenWindow> found;
    if (!m_x) return found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children from bottom to top, which is why the front-most window
    // ends up last.
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window destroyed meanwhile makes this call fail, and the window is skipped.
        if (!XGetWindowAttributes(m_x, children[i], &attributes)) continue;
        if (!hidden && attributes.map_state != IsViewable) continue;
        ScreenWindow window;
        window.id = children[i];
        Window child = 0;
        // Converts the window's own (0, 0) into root coordinates.
        XTranslateCoordinates(m_x, children[i], root, 0, 0, &window.left, &window.top, &child);
        window.width = attributes.width;
        window.height = attributes.height;
        window.title = WindowTitle(m_x, children[i]);
        found.push_back(std::move(window));
    }
    if (children) XFree(children);
    return found;
}

std::optional<ScreenWindow> XScreen::FindWindow(const std::string& title_part, bool hidden) const {
    for (const ScreenWindow& window : Windows(hidden)) {
        // Plain substring match on the first window in stacking order; an empty title_part matches
        // any window.
        if (window.title.find(title_part) != std::string::npos) return window;
    }
    return std::nullopt;
}

std::optional<ScreenWindow> XScreen::WaitForWindow(const std::string& title_part, Millis limit, bool hidden) const {
    std::optional<ScreenWindow> found;
    // Looks again every 50 ms; `found` keeps the last look, so a timeout gives nullopt.
    WaitUntil([&] { return (found = FindWindow(title_part, hidden)).has_value(); }, limit, Millis(50));
    return found;
}

void XScreen::Settle() const {
    XFlush(m_x);
    // XSync waits until the server has handled every flushed request, so the pause starts after
    // the input is already on the server.
    XSync(m_x, False);
    std::this_thread::sleep_for(kInputSettle);
}

void XScreen::MoveTo(int x, int y) const {
    // Screen -1 means the pointer's current screen; CurrentTime means no delay.
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    Settle();
}

void XScreen::Press(int x, int y, int button) const {
    MoveTo(x, y);
    XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), True, CurrentTime);
    Settle();
}

void XScreen::Release(int x, int y, int button) const {
    MoveTo(x, y);
    XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), False, CurrentTime);
    Settle();
}

void XScreen::Click(int x, int y, int button) const {
    Press(x, y, button);
    Release(x, y, button);
}

void XScreen::DoubleClick(int x, int y) const {
    // Both clicks well inside the double-click time, without the settle pause between them.
    MoveTo(x, y);
    // Only button 1. Each press and release pair is flushed at once, with a single settle at the
    // end.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
        XFlush(m_x);
    }
    Settle();
}

void XScreen::Drag(int from_x, int from_y, int to_x, int to_y) const {
    Press(from_x, from_y);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Integer steps: dragging from (0, 0) to (100, 0) moves through x = 12, 25, 37, 50, 62,
        // 75, 87, 100. Counting Press and Release, that is 12 settles, about 480 ms.
        MoveTo(from_x + (to_x - from_x) * step / kSteps, from_y + (to_y - from_y) * step / kSteps);
    }
    Release(to_x, to_y);
}

void XScreen::Wheel(int x, int y, int notches) const {
    MoveTo(x, y);
    // Zero notches picks button 5, but the loop runs no times, so only the move and settle happen.
    // -3 gives three clicks of button 5.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(m_x, button, True, CurrentTime);
        XTestFakeButtonEvent(m_x, button, False, CurrentTime);
    }
    Settle();
}

void XScreen::Key(unsigned long keysym, bool shift) const {
    const KeyCode shift_code = XKeysymToKeycode(m_x, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(m_x, keysym);
    // Shift is held around the key's press and release, and let go after them.
    if (shift) XTestFakeKeyEvent(m_x, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(m_x, shift_code, False, CurrentTime);
    Settle();
}

void XScreen::CloseWindow(const ScreenWindow& window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(m_x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Format 32 makes data.l hold the protocol atom and a timestamp. An empty event mask sends the
    // event to the client that created the window.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_x, window.id, False, NoEventMask, &event);
    Settle();
}

orvo::testing::Pixels XScreen::Screenshot() const {
    orvo::testing::Pixels pixels;
    if (!m_x) return pixels;
    const int width = DisplayWidth(m_x, DefaultScreen(m_x));
    const int height = DisplayHeight(m_x, DefaultScreen(m_x));
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.data.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // Row-major index. The pixel value is masked to 24 bits and its alpha forced to 0xFF.
            pixels.data[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)] =
                0xFF000000u | static_cast<uint32_t>(XGetPixel(image, px, py) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return pixels;
}

orvo::testing::Pixels XScreen::SaveScreenshot(const std::string& name, const fs::path& also) const {
    orvo::testing::Pixels shot = Screenshot();
    orvo::testing::SaveForLooking(shot, name);
    // The extra copy is written only when a path is given, and its write result is discarded.
    if (!also.empty()) static_cast<void>(orvo::testing::WritePng(shot, also.string()));
    return shot;
}

orvo::testing::Pixels Crop(const orvo::testing::Pixels& shot, int left, int top, int width, int height) {
    orvo::testing::Pixels part;
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    // Clips the rectangle to the shot. Example: on 1024×768, left -10, top 700, width 50, height
    // 100 gives x 0..40 and y 700..768, a 40×68 part. No overlap gives an empty part.
    const int x1 = std::min(shot.width, left + width), y1 = std::min(shot.height, top + height);
    if (x1 <= x0 || y1 <= y0) return part;
    part.width = x1 - x0;
    part.height = y1 - y0;
    part.data.reserve(static_cast<size_t>(part.width) * static_cast<size_t>(part.height));
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) part.data.push_back(shot.At(px, py));
    }
    return part;
}

}  // namespace orvo::e2e
