/*
 * Starts and tracks child programs behind the Windows process calls. A command line is split by
 * Windows quoting rules, the program is looked for in the program folder, the working directory
 * and then PATH, and SpawnWith runs it through posix_spawn or posix_spawnp with an optional
 * working folder and environment. Each child gets a ProcessObject in the handle table and a
 * detached thread that blocks in waitpid, then records the exit code or ending signal and wakes
 * any Wait. Ending this process runs the registered end actions once, newest first, before _exit.
 */
#include "platform/kernel/Process.h"

#include <signal.h>
#include <spawn.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/ChildSignalDefaults.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/SessionBusAddress.h"

// The process's own environment, passed to children when the caller supplies none.
extern char** environ;

// Threads: any. Each started program has a ProcessObject whose state (exited, exit code, the code a
// TerminateProcess asked for) is guarded by its mutex; a detached reaper thread waits for the
// program and fills it in. No lock is held across waitpid.

namespace {

class ProcessObject : public orvo::kernel::KernelObject {
  public:
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}

    pid_t pid() const { return m_pid; }

    // INFINITE waits until Reap marks the program exited; any other value waits at most that many
    // milliseconds of real time. A program that has already exited returns WAIT_OBJECT_0 at once.
    DWORD Wait(DWORD timeout_ms) override {
        std::unique_lock lock(m_mutex);
        auto done = [&] { return m_exited; };
        if (timeout_ms == INFINITE) {
            m_changed.wait(lock, done);
            return WAIT_OBJECT_0;
        }
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), done) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    // STILL_ACTIVE until the reaper thread has recorded the end, even if the program has already
    // stopped running.
    DWORD ExitCode() {
        std::lock_guard lock(m_mutex);
        return m_exited ? m_exit_code : STILL_ACTIVE;
    }

    int Signal() {
        std::lock_guard lock(m_mutex);
        return m_exited ? m_signal : 0;
    }

    // The requested code is stored before the signal is sent, so Reap finds it when the program
    // dies. True when the program has already exited, as there is nothing left to kill.
    bool Kill(UINT exit_code) {
        std::lock_guard lock(m_mutex);
        if (m_exited) return true;
        m_requested_code = exit_code;
        m_kill_requested = true;
        return ::kill(m_pid, SIGKILL) == 0;
    }

    // Runs on the reaper thread.
    void Reap() {
        int status = 0;
        pid_t rc;
        // waitpid is retried when a signal interrupts it, so that an interruption is not taken for
        // a lost child.
        do {
            rc = ::waitpid(m_pid, &status, 0);
        } while (rc < 0 && errno == EINTR);
        std::lock_guard lock(m_mutex);
        if (rc < 0) {
            m_exit_code = 0;  // reaped elsewhere (SIGCHLD ignored): the code is lost
        } else if (WIFEXITED(status)) {
            m_exit_code = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            const int sig = WTERMSIG(status);
            m_signal = sig;
            // TerminateProcess(h, 3) kills with SIGKILL and reports 3. A SIGSEGV (11) reports 139,
            // and a SIGKILL that nobody asked for reports 137.
            m_exit_code = m_kill_requested && sig == SIGKILL ? m_requested_code : static_cast<DWORD>(128 + sig);
        }
        m_exited = true;
        m_changed.notify_all();
    }

  private:
    const pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_exited = false;
    bool m_kill_requested = false;
    DWORD m_exit_code = 0;
    int m_signal = 0;  // the signal that ended it; 0 when it exited by itself
    DWORD m_requested_code = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// 1: an executable file, 0: missing, -1: present but not executable.
int ProgramState(const std::string& native) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return 0;
    if (!S_ISREG(st.st_mode) || ::access(native.c_str(), X_OK) != 0) return -1;
    return 1;
}

std::vector<std::string> AnsiToUtf8All(const std::vector<std::string>& ansi) {
    std::vector<std::string> out;
    out.reserve(ansi.size());
    for (const std::string& s : ansi) out.push_back(orvo::cp::AnsiToUtf8(s));
    return out;
}

// "name=value\0...\0\0" in ANSI -> UTF-8 entries; capped so that a block without its final zero
// cannot run away.
std::vector<std::string> EnvironmentBlock(const char* block) {
    std::vector<std::string> entries;
    constexpr size_t kMaxBlock = size_t{1} << 20;
    size_t total = 0;
    // Reading stops at the empty entry that closes the block or after 1 MiB: "A=1\0B=2\0\0" gives
    // "A=1" and "B=2".
    while (*block && total < kMaxBlock) {
        const size_t length = std::strlen(block);
        entries.push_back(orvo::cp::AnsiToUtf8(std::string_view(block, length)));
        block += length + 1;
        total += length + 1;
    }
    return entries;
}

HANDLE SpawnWith(const std::vector<std::string>& argv, const std::string& native_folder,
                 const std::vector<std::string>* environment) {
    if (argv.empty() || argv[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<char*> args;
    // The pointers point into argv and environment, which outlive the spawn call below.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (environment) {
        for (const std::string& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to the folder before the program starts; a folder it cannot enter makes
    // the spawn fail.
    if (!native_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, native_folder.c_str());
    // The new program starts with default signal handling and nothing blocked, whatever ours are.
    const orvo::process::ChildSignalDefaults attributes;

    pid_t pid = 0;
    // Without a given environment, the child inherits this process's environment.
    char** envp = environment ? env.data() : environ;
    // A name with a slash is run as that path; a bare name is searched for on PATH by
    // posix_spawnp.
    const int rc = argv[0].find('/') != std::string::npos
                       ? posix_spawn(&pid, args[0], &actions, attributes.get(), args.data(), envp)
                       : posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn reports its error as the return value, not through errno, so rc itself is
        // translated.
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : orvo::file::ErrorFromErrno(rc));
        return nullptr;
    }
    // Shared by the handle table and the reaper thread, so the object lives until both have let
    // go, however the handle is closed.
    auto process = std::make_shared<ProcessObject>(pid);
    try {
        std::thread([process] { process->Reap(); }).detach();
    } catch (...) {
        // No thread for the reaper: the program runs on, its exit code is never known.
    }
    return orvo::kernel::AddHandle(process);
}

}  // namespace

namespace orvo::process {

std::optional<std::string> ProgramPathOf(DWORD pid) {
    std::error_code error;
    // The kernel's link to the program file of process pid; it is unreadable for a process that is
    // gone or not ours to inspect.
    std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
    if (error || path.empty()) return std::nullopt;
    // The kernel's mark on a program whose file was removed or replaced (an update) since it started.
    constexpr std::string_view kDeleted = " (deleted)";
    // "/opt/x/orvo (deleted)" becomes "/opt/x/orvo".
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool in_quotes = false;
    bool have = false;
    // The have flag lets a pair of quotes make an empty argument: '""' gives one empty string,
    // while blanks alone give none.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            size_t n = 0;
            while (i < text.size() && text[i] == '\\') ++n, ++i;
            // Backslashes double only before a quote: 'a\\"b c"' gives the single argument 'a\b
            // c', while 'C:\dir\' stays as it is.
            if (i < text.size() && text[i] == '"') {
                current.append(n / 2, '\\');
                // An odd count escapes the quote itself: '\"' gives a literal '"' and does not
                // open or close quoting.
                if (n % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            have = true;
        } else if (c == '"') {
            if (in_quotes && i + 1 < text.size() && text[i + 1] == '"') {
                current.push_back('"');  // "" inside quotes is one quote
                i += 2;
            } else {
                in_quotes = !in_quotes;
                ++i;
            }
            have = true;
        } else if (IsBlank(c) && !in_quotes) {
            if (have) args.push_back(std::move(current));
            current.clear();
            have = false;
            ++i;
        } else {
            current.push_back(c);
            have = true;
            ++i;
        }
    }
    if (have) args.push_back(std::move(current));
    return args;
}

std::optional<std::string> FindProgram(std::string_view ansi_name) {
    const std::string name(ansi_name);
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    int best = 0;
    // best becomes -1 when any candidate exists but cannot be run, so the failure reports
    // ERROR_ACCESS_DENIED rather than ERROR_FILE_NOT_FOUND.
    auto check = [&](const std::string& native) {
        const int state = ProgramState(native);
        if (state < 0) best = -1;
        return state > 0;
    };
    // A name with a folder is checked only at that path, after translation.
    if (name.find_first_of("\\/") != std::string::npos) {
        const auto native = orvo::file::NativePath(name.c_str());
        if (native && check(*native)) return native;
    } else {
        char cwd[4096];
        // Bare name: the program folder, then the working directory, both through path translation
        // with case matching, then PATH.
        std::vector<std::string> folders = {orvo::path::ProgramFolder()};
        if (::getcwd(cwd, sizeof cwd)) folders.push_back(orvo::path::FromNativePath(cwd));
        for (const std::string& folder : folders) {
            const auto native = orvo::file::NativePath((folder + "/" + name).c_str());
            if (native && check(*native)) return native;
        }
        const std::string mapped = orvo::path::MapInstallName(orvo::cp::AnsiToUtf8(name));
        const char* path = std::getenv("PATH");
        std::string_view rest = path ? path : "";
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string folder(rest.substr(0, colon));
            // Empty PATH entries are skipped rather than taken as the working directory, and PATH
            // folders are joined as written, with no case matching: "tool.exe" is looked for as
            // "<folder>/tool".
            if (!folder.empty() && check(folder + "/" + mapped)) return folder + "/" + mapped;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    SetLastError(best < 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return std::nullopt;
}

bool RunFile(LPCSTR file, LPCSTR parameters, LPCSTR folder) {
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const auto program = FindProgram(file);
    if (!program) return false;
    std::vector<std::string> argv = {*program};
    for (std::string& arg : AnsiToUtf8All(SplitCommandLine(parameters ? parameters : ""))) {
        argv.push_back(std::move(arg));
    }
    std::string native_folder;
    if (folder && *folder) {
        const auto native = orvo::file::NativePath(folder);
        // A folder that cannot be translated fails the run before anything is started.
        if (!native) return false;
        native_folder = *native;
    }
    // A program of another maker: it gets the session bus this program was started with.
    const std::vector<std::string> environment = orvo::kernel::StartingEnvironment();
    HANDLE process = SpawnWith(argv, native_folder, &environment);
    if (!process) return false;
    // Closing the handle does not stop the program; the reaper thread keeps its object until it
    // ends.
    CloseHandle(process);
    return true;
}

}  // namespace orvo::process

// The program comes from application when given, otherwise from the first word or words of
// command_line; the remaining words become the arguments. Security, inheritance, flags and startup
// info are accepted and ignored.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES /*process_security*/,
                    LPSECURITY_ATTRIBUTES /*thread_security*/, BOOL /*inherit_handles*/, DWORD /*flags*/,
                    LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA /*startup*/,
                    LPPROCESS_INFORMATION info) {
    const std::string_view line = command_line ? std::string_view(command_line) : std::string_view();
    std::optional<std::string> program;
    std::string_view rest;
    if (application) {
        program = orvo::process::FindProgram(application);
        // The command line's first word is the program's own name (argv[0]); the rest are arguments.
        rest = line;
        // With application given, the first word of the command line is dropped, whether quoted or
        // not.
        const size_t skip = line.find_first_not_of(" \t");
        if (skip != std::string_view::npos) {
            rest = line.substr(skip);
            if (rest.front() == '"') {
                const size_t close = rest.find('"', 1);
                // '"C:\a b\x.exe" -v' leaves ' -v'; an unclosed quote leaves no arguments.
                rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
            } else {
                const size_t blank = rest.find_first_of(" \t");
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
            }
        }
    } else {
        std::string_view text = line;
        while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        if (!text.empty() && text.front() == '"') {
            const size_t close = text.find('"', 1);
            // An unclosed quote takes the rest of the line as the program name.
            const std::string_view quoted = text.substr(1, close == std::string_view::npos ? text.npos : close - 1);
            program = orvo::process::FindProgram(quoted);
            rest = close == std::string_view::npos ? std::string_view() : text.substr(close + 1);
        } else {
            // Unquoted: the shortest run of words that names a program, as Windows searches.
            for (size_t end = 0;;) {
                // 'C:\Program Files\x.exe -v' first tries 'C:\Program', then 'C:\Program
                // Files\x.exe', and stops at the first one found, leaving ' -v'. An empty line
                // tries "" once and fails.
                end = text.find_first_of(" \t", end + 1);
                const std::string_view candidate = text.substr(0, end);
                program = orvo::process::FindProgram(candidate);
                if (program || end == std::string_view::npos) {
                    rest = end == std::string_view::npos ? std::string_view() : text.substr(end);
                    break;
                }
            }
        }
    }
    // FindProgram has already set the last error.
    if (!program) return FALSE;

    std::vector<std::string> argv = {*program};
    for (std::string& arg : AnsiToUtf8All(orvo::process::SplitCommandLine(rest))) argv.push_back(std::move(arg));
    std::string native_folder;
    if (current_directory && *current_directory) {
        const auto native = orvo::file::NativePath(current_directory);
        if (!native) return FALSE;
        native_folder = *native;
    }
    std::vector<std::string> env;
    if (environment) env = EnvironmentBlock(static_cast<const char*>(environment));
    HANDLE process = SpawnWith(argv, native_folder, environment ? &env : nullptr);
    if (!process) return FALSE;
    if (info) {
        // hThread is a second handle to the same ProcessObject and the pid also serves as the
        // thread id; the caller closes both handles.
        auto object = orvo::kernel::LookupHandleAs<ProcessObject>(process);
        info->hProcess = process;
        info->hThread = orvo::kernel::AddHandle(object);
        info->dwProcessId = static_cast<DWORD>(object->pid());
        info->dwThreadId = static_cast<DWORD>(object->pid());
    } else {
        CloseHandle(process);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

// True when a top-level window of process `pid` is registered in the runtime folder: the records
// are named after the window handle, whose high 32 bits are the process number.
bool HasRegisteredWindow(pid_t pid) {
    // With process 4711 (0x1267) the prefix is "00001267", and a record such as
    // "00001267000000a4.win", 16 hex digits plus ".win", matches.
    const auto folder = orvo::kernel::RuntimeFolder();
    if (!folder) return false;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x", static_cast<unsigned>(pid));
    DIR* dir = ::opendir(folder->c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() == 20 && name.substr(16) == ".win" && name.substr(0, 8) == prefix) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

DWORD WaitForInputIdle(HANDLE process, DWORD timeout_ms) {
    auto object = orvo::kernel::LookupHandleAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // Real time: this waits for another program, which the manual clock does not drive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Returns as soon as the program has ended or has registered a window, whichever comes
        // first, by polling every 5 ms.
        if (object->ExitCode() != STILL_ACTIVE || HasRegisteredWindow(object->pid())) return 0;
        if (timeout_ms != INFINITE && std::chrono::steady_clock::now() >= end) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
    // GetCurrentProcess's handle means this process, which is still running by definition.
    if (process == GetCurrentProcess()) {
        if (exit_code) *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    auto object = orvo::kernel::LookupHandleAs<ProcessObject>(process);
    if (!object) return FALSE;
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exit_code = object->ExitCode();
    return TRUE;
}

// 0 for an unknown handle, a program still running, or one that exited by itself.
int orvo::process::EndingSignal(HANDLE process) {
    auto object = orvo::kernel::LookupHandleAs<ProcessObject>(process);
    return object ? object->Signal() : 0;
}

namespace {

// At most this many end actions are kept; later ones are logged and dropped.
constexpr int kMostEndActions = 8;
std::array<std::atomic<void (*)()>, kMostEndActions> s_end_actions{};
std::atomic<int> s_end_action_count{0};
std::atomic<bool> s_end_actions_ran{false};

// The AtOwnEnd actions, once per process (a child forked from here runs its own copy once).
void RunEndActions() {
    // exchange makes the actions run once even when ExitProcess, TerminateProcess and the atexit
    // hook all reach here.
    if (s_end_actions_ran.exchange(true)) return;
    // Newest first; the count can exceed the array after dropped registrations, hence min. A slot
    // reserved but not yet stored loads as null and is skipped.
    for (int i = std::min(s_end_action_count.load(), kMostEndActions) - 1; i >= 0; --i) {
        if (auto action = s_end_actions[static_cast<size_t>(i)].load()) action();
    }
}

}  // namespace

void orvo::process::AtOwnEnd(void (*action)()) {
    // fetch_add reserves a slot even when there is none left, so the count keeps growing past the
    // limit.
    const int at = s_end_action_count.fetch_add(1);
    if (at >= kMostEndActions) {
        OrvoLog("process", "more than %d actions at the process end: one is left out", kMostEndActions);
        return;
    }
    s_end_actions[static_cast<size_t>(at)].store(action);
    // The first registration installs the atexit hook, so a normal return from main runs the
    // actions too.
    if (at == 0) std::atexit(RunEndActions);
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
    if (process == GetCurrentProcess()) {
        // _exit skips atexit handlers and static destructors, so the end actions are run here
        // first.
        RunEndActions();
        ::_exit(static_cast<int>(exit_code));
    }
    auto object = orvo::kernel::LookupHandleAs<ProcessObject>(process);
    if (!object) return FALSE;
    if (!object->Kill(exit_code)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

void ExitProcess(UINT exit_code) {
    RunEndActions();
    // _exit does not flush stdio buffers, so pending output is written out before it.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exit_code));
}

// GetExitCodeProcess and TerminateProcess compare against this value to mean this process itself.
HANDLE GetCurrentProcess() {
    return INVALID_HANDLE_VALUE;
}
