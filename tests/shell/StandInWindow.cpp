#include "StandInWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/WindowSearch.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Semaphore.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

extern char** environ;

namespace orvo::test {
namespace {

// The marker holds the pid of the process that made the folder, and every process started from it
// inherits the marker.
constexpr char kOwnedMarker[] = "ORVO_TEST_RUNTIME_OWNER";

struct RuntimeFolder {
    std::string path;
    bool owned = false;
    RuntimeFolder() {
        // A process that inherits a non-empty marker reuses the XDG_RUNTIME_DIR it was given and
        // does not own it. If mkdtemp fails, path stays empty and owned stays false.
        if (const char* inherited = std::getenv(kOwnedMarker); inherited && *inherited) {
            path = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
            return;
        }
        std::string pattern = "/tmp/ort-XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        ::chmod(pattern.c_str(), 0700);
        path = pattern;
        owned = true;
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        ::setenv(kOwnedMarker, std::to_string(::getpid()).c_str(), 1);
    }
    ~RuntimeFolder() {
        // A forked child holds a copy of this object with owned set, but its pid differs from the
        // marker, so only the creating process removes the folder.
        if (!owned || std::to_string(::getpid()) != std::getenv(kOwnedMarker)) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Made before main, so the layer reads the private folder.
const RuntimeFolder& TheRuntimeFolder() {
    static const RuntimeFolder folder;
    return folder;
}
// Touching the folder while this file's globals are initialized creates it before main runs.
[[maybe_unused]] const bool s_runtime_made = (TheRuntimeFolder(), true);

// Both are set only in the peer process, by StandIn.Peer.
std::string s_peer_log;
std::string s_watched_file;

// The watched file's bytes as hexadecimal digits (a record is one line).
std::string WatchedFileHex() {
    std::ifstream in(s_watched_file, std::ios::binary);
    std::string hex;
    char byte = 0;
    while (in.get(byte)) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // This reverses WatchedFileHex: "410a" gives "A\n". A trailing odd digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

void AppendRecord(const std::string& line) {
    // The stream is closed when this function returns, so the line is on disk before the _exit
    // that follows a WM_DESTROY record.
    std::ofstream out(s_peer_log, std::ios::app);
    out << line << "\n";
}

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recorded messages are answered with 0 and never reach DefWindowProcW. Each is written as
    // "msg <message> <wparam> <lparam>".
    if (message == WM_DESTROY || message == 521 || message == WM_SYSCOMMAND || message >= WM_USER) {
        // The watched file is read before the record is written: a test that sees the record knows
        // what the file held when the message arrived.
        const std::string watched = message == 521 && !s_watched_file.empty() ? " " + WatchedFileHex() : "";
        AppendRecord("msg " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam) +
                     watched);
        // The peer ends with exit code 0 right after recording WM_DESTROY, so WaitForExit then
        // gives 0.
        if (message == WM_DESTROY) ::_exit(0);
        return 0;
    }
    // The fixed text "show 5" is written whatever the show command was. The message still goes on
    // to default handling.
    if (message == WM_SHOWWINDOW && wparam) AppendRecord("show 5");
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

const std::string& PrivateRuntimeFolder() {
    return TheRuntimeFolder().path;
}

// The stand-in's own body: runs only when started by StandInWindow::Start.
TEST(StandIn, Peer) {
    const char* log = std::getenv("ORVO_STANDIN_LOG");
    // The peer runs only when it was spawned with ORVO_STANDIN_LOG set; in an ordinary run this
    // test is skipped.
    if (!log) GTEST_SKIP() << "runs as a stand-in window started by another test";
    s_peer_log = log;
    if (const char* watched = std::getenv("ORVO_STANDIN_WATCHED_FILE")) s_watched_file = watched;
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    orvo::clock::UseReal();
    if (const char* name = std::getenv("ORVO_STANDIN_SEMAPHORE"); name && *name) {
        HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name);
        ASSERT_NE(semaphore, nullptr);
        // The starting test probes the name by taking it for a moment: a bounded wait rides that out.
        ASSERT_EQ(WaitForSingleObject(semaphore, 5000), WAIT_OBJECT_0);
    }
    // The delay comes before the class is registered, so a test waiting for the window sees it
    // later.
    if (const char* delay = std::getenv("ORVO_STANDIN_DELAY_MS")) Sleep(static_cast<DWORD>(std::atoi(delay)));
    const std::u16string class_name = orvo::cp::AnsiToWide(std::getenv("ORVO_STANDIN_CLASS"));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = class_name.c_str();
    ASSERT_NE(RegisterClassExW(&wc), 0);
    const std::u16string title = orvo::cp::AnsiToWide(std::getenv("ORVO_STANDIN_TITLE"));
    HWND hwnd = CreateWindowExW(0, class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(hwnd, nullptr);
    // "ready" is written once the window exists; Messages skips it because it is neither "msg" nor
    // "show".
    AppendRecord("ready");
    ::alarm(60);  // a stand-in whose test died does not linger
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
}

StandInWindow::~StandInWindow() {
    // Only a peer that was started and not yet reaped is killed. It is then waited for so that no
    // zombie remains.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_log_path.empty()) std::remove(m_log_path.c_str());
}

bool StandInWindow::Start(const StandInOptions& options) {
    m_options = options;
    char pattern[] = "/tmp/orvo-standin-XXXXXX";
    // mkstemp creates an empty, uniquely named file; it is closed at once, and only its path is
    // kept as the peer's log.
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return false;
    ::close(fd);
    m_log_path = pattern;
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited ORVO_STANDIN_ entries, such as those StartProgramInChild sets, are dropped so
        // that they cannot override the options appended below.
        if (entry.rfind("ORVO_STANDIN_", 0) == 0) continue;
        env_strings.push_back(entry);
    }
    env_strings.push_back("ORVO_STANDIN_LOG=" + m_log_path);
    env_strings.push_back("ORVO_STANDIN_CLASS=" + options.window_class);
    env_strings.push_back("ORVO_STANDIN_TITLE=" + options.title);
    // An empty semaphore or watched file is passed as an empty value, which the peer treats as
    // none.
    env_strings.push_back("ORVO_STANDIN_SEMAPHORE=" + options.semaphore);
    env_strings.push_back("ORVO_STANDIN_DELAY_MS=" + std::to_string(options.delay_ms));
    env_strings.push_back("ORVO_STANDIN_WATCHED_FILE=" + m_watched_file);
    env_strings.push_back("ORVO_DISPLAY=headless");
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=StandIn.Peer";
    char* argv[] = {self.data(), filter.data(), nullptr};
    // Returns true once the spawn succeeded; it does not wait for the window, which WaitForWindow
    // does.
    return ::posix_spawn(&m_pid, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
}

std::vector<StandInMessage> StandInWindow::Messages() const {
    std::vector<StandInMessage> out;
    std::ifstream in(m_log_path);
    std::string line;
    // The whole log is read again on each call; lines of any other kind are skipped.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        StandInMessage m;
        if (kind == "msg") {
            fields >> m.message >> m.wparam >> m.lparam;
            std::string hex;
            // Only a message-521 record from a peer with a watched file carries this field.
            if (fields >> hex) m.watched_bytes = FromHex(hex);
        } else if (kind == "show") {
            fields >> m.show_command;
        } else {
            continue;
        }
        out.push_back(m);
    }
    return out;
}

// Polls for a window whose title contains the options' title and whose class matches. It returns
// null if none appears within `seconds`.
HWND StandInWindow::WaitForWindow(int seconds) {
    orvo::testing::WaitUntil(
        [&] {
            m_window = FindWindowByTitlePart(m_options.title, m_options.window_class);
            return m_window != nullptr;
        },
        std::chrono::seconds(seconds));
    return m_window;
}

std::vector<StandInMessage> StandInWindow::WaitForMessages(size_t count, uint32_t message, int seconds) {
    std::vector<StandInMessage> found;
    orvo::testing::WaitUntil(
        [&] {
            found.clear();
            for (const auto& m : Messages()) {
                // Message 0 matches every record, "show" records included. After a timeout, the
                // records matched at the last poll are returned, which may be fewer than `count`.
                if (message == 0 || m.message == message) found.push_back(m);
            }
            return found.size() >= count;
        },
        std::chrono::seconds(seconds));
    return found;
}

// Gives nullopt when the peer never started or is still running. A peer ended by SIGTERM (15)
// gives 143.
std::optional<int> StandInWindow::WaitForExit(int seconds) {
    if (m_pid <= 0) return std::nullopt;
    int status = 0;
    const bool ended = orvo::testing::WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                                std::chrono::seconds(seconds));
    if (!ended) return std::nullopt;
    // Once reaped, the pid is never signalled again, by Kill or by the destructor.
    m_reaped = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

void StandInWindow::Kill(int signal_number) {
    // The signal is sent without waiting; WaitForExit or the destructor reaps the process.
    if (m_pid > 0 && !m_reaped) ::kill(m_pid, signal_number);
}

}  // namespace orvo::test
