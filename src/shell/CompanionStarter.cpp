#include "shell/CompanionStarter.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/WindowSearch.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/win/User.h"
#include "shell/ShellGlobals.h"

CompanionStarter MainCompanionStarter;

namespace {

// How often (ms) the waiter looks for the command window; the copy's end wakes it at once.
constexpr DWORD kLookStepMs = 50;
constexpr char kCompanionMissingMessage[] = "无法启动Player.exe，此功能暂时无法使用，请尝试重新启动本程序！";

// True while the box below is open: its nested loop runs later drops too, which then only log.
// UI thread.
bool s_box_open = false;

// The commands that open one of the companion's windows: the user asked for them and waits to see it.
bool OpensAWindow(CompanionCommand code) {
    switch (code) {
        case CompanionCommand::OpenAbout:
        case CompanionCommand::OpenLyricsSearch:
        case CompanionCommand::OpenSettings:
        case CompanionCommand::OpenTheme:
            return true;
        case CompanionCommand::FetchArtistPicture:
        case CompanionCommand::FetchLyrics:
            return false;
    }
    return false;
}

// Commands that reach no companion: a log line each, and one box when one of them asked for a window
// and no such box is open. UI thread.
void DropCommands(const std::vector<CompanionCommand>& codes, const std::string& why) {
    bool window_asked = false;
    for (CompanionCommand code : codes) {
        OrvoLog("link", "command %u dropped: %s", static_cast<unsigned>(code), why.c_str());
        window_asked = window_asked || OpensAWindow(code);
    }
    if (!window_asked || s_box_open) return;
    s_box_open = true;
    const std::string text = orvo::cp::Utf8ToAnsi(kCompanionMissingMessage);
    MessageBoxA(MainWindowHandle, text.c_str(), orvo::cp::Utf8ToAnsi("错误!").c_str(), MB_OK);
    s_box_open = false;
}

bool PostCommand(HWND window, CompanionCommand code) {
    if (PostMessageA(window, CompanionCommandMessage, static_cast<WPARAM>(code), 0)) return true;
    OrvoLog("link", "post of %u to the companion failed (error %u)", static_cast<unsigned>(code),
            static_cast<unsigned>(GetLastError()));
    return false;
}

HWND CommandWindow() {
    return FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
}

// How a copy that ended by itself or was ended came to its end, for the log.
std::string HowItEnded(HANDLE process) {
    if (const int signal = orvo::process::EndingSignal(process)) {
        const char* name = sigabbrev_np(signal);
        return "was ended by signal " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : "");
    }
    DWORD exit_code = 0;
    (void)GetExitCodeProcess(process, &exit_code);
    std::string how = "ended with exit code " + std::to_string(exit_code);
    // The companion's own quiet ends give 0.
    if (exit_code == 0) how += " (as when another copy holds its lock or it finds no main window)";
    return how;
}

}  // namespace

CompanionStarter::~CompanionStarter() {
    m_stop = true;
    JoinWaiter();
    for (const Copy& copy : m_copies) CloseHandle(copy.process);
}

HANDLE CompanionStarter::Launch() {
    const std::string folder = orvo::path::ProgramFolder();
    const std::string program = folder + "\\Player.exe";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // The program is named as the application, never as a command line whose words could name
    // another program when the folder holds a blank.
    if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        folder.c_str(), &startup, &process)) {
        OrvoLog("startup", "cannot start the companion %s (error %u); running without it",
                orvo::path::ToNativePath(program).c_str(), static_cast<unsigned>(GetLastError()));
        return nullptr;
    }
    CloseHandle(process.hThread);
    m_copies.push_back({process.hProcess, process.dwProcessId});
    return process.hProcess;
}

bool CompanionStarter::Start(DWORD idle_wait_ms) {
    HANDLE process = Launch();
    if (!process) return false;
    // A copy still without its window after this is waited for by the first command that misses it.
    WaitForInputIdle(process, idle_wait_ms);
    return true;
}

HANDLE CompanionStarter::RunningCopy() const {
    for (auto copy = m_copies.rbegin(); copy != m_copies.rend(); ++copy) {
        DWORD exit_code = 0;
        if (GetExitCodeProcess(copy->process, &exit_code) && exit_code == STILL_ACTIVE) return copy->process;
    }
    return nullptr;
}

void CompanionStarter::ForgetEndedCopies() {
    std::erase_if(m_copies, [](const Copy& copy) {
        DWORD exit_code = 0;
        if (GetExitCodeProcess(copy.process, &exit_code) && exit_code == STILL_ACTIVE) return false;
        CloseHandle(copy.process);
        return true;
    });
}

void CompanionStarter::JoinWaiter() {
    if (m_waiter.joinable()) m_waiter.join();
}

bool CompanionStarter::JoinWait(CompanionCommand code) {
    std::lock_guard lock(m_mutex);
    if (!m_waiting) return false;
    if (std::find(m_pending.begin(), m_pending.end(), code) == m_pending.end()) m_pending.push_back(code);
    OrvoLog("link", "command %u waits behind the commands given before it", static_cast<unsigned>(code));
    return true;
}

void CompanionStarter::Deliver(CompanionCommand code) {
    const auto number = static_cast<unsigned>(code);
    {
        std::lock_guard lock(m_mutex);
        if (m_ending) {
            OrvoLog("link", "command %u dropped: the program is ending", number);
            return;
        }
        if (m_waiting) {
            if (std::find(m_pending.begin(), m_pending.end(), code) == m_pending.end()) m_pending.push_back(code);
            OrvoLog("link", "command %u waits for the companion that is starting", number);
            return;
        }
    }
    // No wait runs: the last one's thread has handed over its commands and is ending.
    JoinWaiter();
    ForgetEndedCopies();
    HANDLE process = RunningCopy();
    if (process) {
        OrvoLog("link", "command %u: the companion started earlier has not made its command window; waiting for it",
                number);
    } else {
        OrvoLog("link", "command %u: the companion is not running; starting it again", number);
        process = Launch();
        if (!process) {
            DropCommands({code}, "the companion cannot be started");
            return;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_waiting = true;
        m_pending = {code};
    }
    m_stop = false;
    const uint64_t end = orvo::clock::NowMs() + kWindowWaitMs;
    m_waiter = std::thread([this, process, end] { Wait(process, end); });
}

void CompanionStarter::Wait(HANDLE process, uint64_t end) {
    WaitEnd how = WaitEnd::kTimedOut;
    HWND window = nullptr;
    for (;;) {
        if (m_stop) {
            how = WaitEnd::kStopped;
            break;
        }
        if ((window = CommandWindow())) {
            how = WaitEnd::kWindow;
            break;
        }
        // WAIT_FAILED too: a process that cannot be watched is taken as ended.
        if (WaitForSingleObject(process, kLookStepMs) != WAIT_TIMEOUT) {
            // Ended without a window of its own; another copy's window (one that kept the lock this
            // one needed) still takes the commands.
            how = (window = CommandWindow()) ? WaitEnd::kWindow : WaitEnd::kEnded;
            break;
        }
        if (orvo::clock::NowMs() >= end) break;
    }
    std::vector<CompanionCommand> dropped;
    std::string why;
    {
        // The posts are made under the lock, and a post never waits: a command given meanwhile
        // (JoinWait) joins these and is posted after them, never before.
        std::lock_guard lock(m_mutex);
        std::vector<CompanionCommand> codes;
        codes.swap(m_pending);
        m_waiting = false;
        switch (how) {
            case WaitEnd::kStopped:
                return;
            case WaitEnd::kWindow:
                for (CompanionCommand code : codes) {
                    if (!PostCommand(window, code)) dropped.push_back(code);
                }
                why = "its post to the companion failed";
                break;
            case WaitEnd::kEnded:
                dropped = codes;
                why = "the companion " + HowItEnded(process) + " before its command window appeared";
                break;
            case WaitEnd::kTimedOut:
                // Only slow, perhaps: it still runs and may make its window later, too late for these.
                dropped = codes;
                why = "the companion did not answer in time: it made no command window within " +
                      std::to_string(kWindowWaitMs) + " ms and still runs";
                break;
        }
    }
    if (!dropped.empty()) UiTaskQueue::Post([dropped, why] { DropCommands(dropped, why); });
}

void CompanionStarter::EndAll(DWORD commanded, DWORD end_wait_ms) {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_stop = true;
    JoinWaiter();
    // Those given no command first: nothing else would end them, and they need not wait for the other.
    for (const bool given_the_command : {false, true}) {
        for (const Copy& copy : m_copies) {
            if ((copy.pid == commanded) != given_the_command) continue;
            if (WaitForSingleObject(copy.process, given_the_command ? end_wait_ms : 0) == WAIT_OBJECT_0) continue;
            const bool ended = TerminateProcess(copy.process, 1) != FALSE;
            if (given_the_command) {
                OrvoLog("exit", "the companion did not end within %u ms of its exit command: %s",
                        static_cast<unsigned>(end_wait_ms), ended ? "ended it" : "cannot end it");
            } else {
                OrvoLog("exit", "the companion could not be given its exit command: %s",
                        ended ? "ended it" : "cannot end it");
            }
        }
    }
}
