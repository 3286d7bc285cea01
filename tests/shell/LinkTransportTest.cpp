// The layer's part of the link between the programs: posts that never wait, records of ended
// programs, WaitForInputIdle and runtime folders too deep for socket paths; and a command that finds
// no companion: it goes to the main program's handler once, or is dropped with a log line.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::test::StandInWindow;
using Clock = std::chrono::steady_clock;

// Each test runs on the headless display with the real clock, so the link's waits and timeouts
// pass in wall time, which the tests measure with steady_clock.
class LinkTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::clock::UseReal();
    }
};

TEST_F(LinkTransportTest, PostsToAStoppedProgramNeverWaitAndArriveInOrderLater) {
    StandInWindow peer;
    ASSERT_TRUE(peer.Start({"windowsorvo.dll", "peripheral", "", 0}));
    HWND window = peer.WaitForWindow();
    ASSERT_NE(window, nullptr);
    // SIGSTOP freezes the peer so it cannot drain its queue; each post below must then either land
    // in the queue or fail, never block.
    peer.Kill(SIGSTOP);
    // The signal takes effect a moment later: wait until the kernel shows the process stopped.
    ASSERT_TRUE(orvo::testing::WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(peer.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')'
        // ends it; the state letter follows one space later, e.g. "812 (shell_tests) T 1 ..."
        // gives 'T', stopped.
        const size_t name_end = text.rfind(')');
        return name_end != std::string::npos && text.compare(name_end + 2, 1, "T") == 0;
    }));
    std::vector<uint64_t> accepted_codes;
    DWORD failure = 0;
    const auto start = Clock::now();
    // 100 posts are more than the stopped peer's queue takes: the posts before the limit are
    // accepted and the later ones fail, and failure keeps the last error seen.
    for (int i = 0; i < 100; ++i) {
        if (PostMessageA(window, CompanionCommandMessage, 200000 + i, 0)) {
            accepted_codes.push_back(200000 + i);
        } else {
            failure = GetLastError();
        }
    }
    const int accepted = static_cast<int>(accepted_codes.size());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "no post waited for the stopped program";
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 100);
    // A full queue is reported as ERROR_NOT_ENOUGH_QUOTA rather than by waiting.
    EXPECT_EQ(failure, static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    peer.Kill(SIGCONT);
    // Once resumed, the peer must get exactly the accepted posts, none of the rejected ones, in
    // the order they were sent.
    const auto received = peer.WaitForMessages(static_cast<size_t>(accepted), CompanionCommandMessage);
    ASSERT_EQ(received.size(), static_cast<size_t>(accepted));
    for (int i = 0; i < accepted; ++i) EXPECT_EQ(received[i].wparam, accepted_codes[i]);
}

TEST_F(LinkTransportTest, ARecordWhoseProcessNumberWasReusedIsSkippedAndRemoved) {
    StandInWindow peer;
    ASSERT_TRUE(peer.Start({"windowsorvo.dll", "peripheral", "", 0}));
    HWND real = peer.WaitForWindow();
    ASSERT_NE(real, nullptr);
    // A dead companion's record that names the live process's number, with another start time;
    // its handle sorts before the live window's.
    const uint64_t stale_handle = static_cast<uint64_t>(peer.pid()) << 32;
    char name[32];
    // The record's name is the handle as 16 lower-case hex digits plus ".win", e.g. process 4660
    // gives "0000123400000000.win".
    std::snprintf(name, sizeof name, "%016llx.win", static_cast<unsigned long long>(stale_handle));
    const std::string record = orvo::test::PrivateRuntimeFolder() + "/orvo/" + name;
    {
        std::ofstream out(record, std::ios::binary);
        // The numbers before the class and the title equal their lengths, 15 and 10, so the record
        // reads as well-formed.
        out << "ORVO2\n" << peer.pid() << "\n1\n15\nwindowsorvo.dll\n10\nperipheral\n";
    }
    // The search meets the stale record first, finds that the live process with that number does
    // not match it, skips it and deletes the file, then goes on to the live window.
    EXPECT_EQ(FindWindowByTitlePart("peripheral", "windowsorvo.dll"), real);
    EXPECT_FALSE(std::filesystem::exists(record));
    // After that cleanup a command still reaches the live window, arriving as wparam 200203.
    SendCompanionCommand(CompanionCommand::OpenAbout);
    const auto received = peer.WaitForMessages(1, CompanionCommandMessage);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wparam, 200203u);
}

TEST_F(LinkTransportTest, WaitForInputIdleWaitsForTheFirstWindowOrTheEnd) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string log = orvo::test::PrivateRuntimeFolder() + "/standin.log";
    ::setenv("ORVO_STANDIN_LOG", log.c_str(), 1);
    ::setenv("ORVO_STANDIN_CLASS", "windowsorvo.dll", 1);
    ::setenv("ORVO_STANDIN_TITLE", "peripheral", 1);
    ::setenv("ORVO_STANDIN_DELAY_MS", "400", 1);
    std::string command = "shell_tests --gtest_filter=StandIn.Peer";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION delayed{};
    // The child inherits the variables set above; they are removed right after so nothing later in
    // this process sees them.
    ASSERT_TRUE(
        CreateProcessA(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &delayed));
    for (const char* name : {"ORVO_STANDIN_LOG", "ORVO_STANDIN_CLASS", "ORVO_STANDIN_TITLE", "ORVO_STANDIN_DELAY_MS"}) {
        ::unsetenv(name);
    }
    auto start = Clock::now();
    // Returns 0 once the peer's window exists; with a 400 ms delay that cannot come before the 300
    // ms lower bound checked next.
    EXPECT_EQ(WaitForInputIdle(delayed.hProcess, 10000), 0u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_NE(FindWindowByTitlePart("peripheral", "windowsorvo.dll"), nullptr) << "the window exists by then";
    TerminateProcess(delayed.hProcess, 0);
    CloseHandle(delayed.hProcess);
    CloseHandle(delayed.hThread);

    std::string sleep_command = "sleep 5";
    PROCESS_INFORMATION windowless{};
    // sleep never makes a window and outlives the 300 ms timeout, so the wait can only end by
    // timing out, after the full timeout.
    ASSERT_TRUE(CreateProcessA("/bin/sleep", sleep_command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &windowless));
    start = Clock::now();
    EXPECT_EQ(WaitForInputIdle(windowless.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    TerminateProcess(windowless.hProcess, 0);

    std::string true_command = "true";
    PROCESS_INFORMATION ending{};
    // true exits at once; a process that has ended counts as idle, so the wait returns 0 long
    // before its 10 s timeout.
    ASSERT_TRUE(CreateProcessA("/bin/true", true_command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &ending));
    start = Clock::now();
    EXPECT_EQ(WaitForInputIdle(ending.hProcess, 10000), 0u);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// Cleared at the start of each case of the handler test; RecordMissingCompanion appends to it.
std::vector<CompanionCommand> s_handed_over;  // what the command handler took

// Takes only the commands that found no window, as the main program's handler does while nothing waits.
bool RecordMissingCompanion(CompanionCommand code, bool window_found) {
    // Returning false leaves the command to the window that was found; true tells the caller that
    // the handler took it.
    if (window_found) return false;
    s_handed_over.push_back(code);
    return true;
}

TEST_F(LinkTransportTest, ACommandWithoutACompanionGoesToTheHandlerOnceOrIsDroppedWithALine) {
    orvo::testing::TempFolder temp;
    const std::string log = temp / "orvo.log";
    // The log goes to a file in the temporary folder, read after each case to look for the drop
    // line.
    orvo::SetLogTarget(log);
    struct Case {
        const char* name;
        bool running;  // the companion's window is there
        bool handler;  // the main program's handler is set
    };
    // Running companion: the command goes to its window and the handler takes nothing; missing
    // with a handler: the handler gets it once; missing without one: one line is logged.
    for (const Case& c : {Case{"running", true, true}, Case{"missing, handed over", false, true},
                          Case{"missing, no handler", false, false}}) {
        SCOPED_TRACE(c.name);
        StandInWindow companion;
        if (c.running) {
            ASSERT_TRUE(companion.Start({"windowsorvo.dll", "peripheral", "", 0}));
            ASSERT_NE(companion.WaitForWindow(), nullptr);
        }
        s_handed_over.clear();
        SetCompanionCommandHandler(c.handler ? RecordMissingCompanion : nullptr);
        SendCompanionCommand(CompanionCommand::OpenAbout);
        // Cleared straight after sending, so no later case or test reaches RecordMissingCompanion.
        SetCompanionCommandHandler(nullptr);
        if (c.running) {
            const auto received = companion.WaitForMessages(1, CompanionCommandMessage);
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].wparam, 200203u);
            // Killed so its window is gone before the next case sends with no companion.
            companion.Kill();
        }
        EXPECT_EQ(s_handed_over,
                  (c.running || !c.handler ? std::vector<CompanionCommand>{}
                                           : std::vector<CompanionCommand>{CompanionCommand::OpenAbout}));
        // The log file collects every case; the last case is the only one that may hold the drop
        // line, so earlier cases must find none.
        const bool dropped = temp.Read("orvo.log").find("link: command 200203 dropped") != std::string::npos;
        EXPECT_EQ(dropped, !c.running && !c.handler) << temp.Read("orvo.log");
    }
    // The log target is reset with an empty path before the temporary folder goes.
    orvo::SetLogTarget("");
}

TEST(LinkTransport, ARuntimeFolderTooDeepForSocketPathsSharesNothing) {
    orvo::testing::TempFolder temp;
    // A last component of 100 characters pushes any socket path below it past the 108-byte Unix
    // socket path limit on Linux.
    const std::string deep = temp.path() + "/" + std::string(100, 'd');
    std::filesystem::create_directories(deep);
    // The child takes the changed XDG_RUNTIME_DIR and display, so the parent's environment stays
    // as it was; exit code 3 means the window could not be made.
    const int code = orvo::test::RunInChild([&] {
        ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
        orvo::testing::UseHeadlessDisplay();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"windowsorvo.dll";
        RegisterClassExW(&wc);
        HWND window = CreateWindowExW(0, u"windowsorvo.dll", u"peripheral", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        ::_exit(window ? 0 : 3);
    });
    // The window is still made in that folder; only the sharing is given up.
    EXPECT_EQ(code, 0);
    std::error_code no_folder;
    // A missing orvo folder makes is_empty fail and set no_folder, which passes just as an empty
    // folder does.
    EXPECT_TRUE(std::filesystem::is_empty(deep + "/orvo", no_folder) || no_folder) << "nothing was registered there";
}

}  // namespace
