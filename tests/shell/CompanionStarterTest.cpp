// The companion as the main program starts it, with stand-ins for the program in the test's own
// installation: while a copy has not made its command window no other is started and the commands
// wait for it, delivered once each when the window comes or dropped with one box; a copy that ends
// first is noticed by its end (the kernel clock is manual and never reaches the bound); the exit
// ends every copy still running.

#include "shell/CompanionStarter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "framework/UiTaskQueue.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::test::TestInstallation;

constexpr char kBoxText[] = "无法启动Player.exe，此功能暂时无法使用，请尝试重新启动本程序！";

class CompanionStarterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::clock::UseManual();
        orvo::path::SetProgramFolder(m_installation.folder());
        if (!UiTaskQueue::IsUiThread()) {
            ASSERT_TRUE(UiTaskQueue::Attach());
        }
        orvo::win::SetMessageBoxAnswerer([](const orvo::win::MessageBoxRecord&) { return IDOK; });
        orvo::win::ClearMessageBoxes();
        orvo::SetLogTarget(m_log);
        // What a serving stand-in makes and where it records what it receives.
        ::setenv("ORVO_STANDIN_LOG", m_standin_log.c_str(), 1);
        ::setenv("ORVO_STANDIN_CLASS", kCommandWindowClass, 1);
        ::setenv("ORVO_STANDIN_TITLE", kCommandWindowTitle, 1);
    }
    void TearDown() override {
        orvo::SetLogTarget("");
        orvo::win::SetMessageBoxAnswerer({});
        orvo::path::SetProgramFolder("");
        orvo::clock::UseReal();
        for (const char* name : {"ORVO_STANDIN_LOG", "ORVO_STANDIN_CLASS", "ORVO_STANDIN_TITLE"}) ::unsetenv(name);
        // A copy a failed case left running goes with it.
        for (pid_t pid : Starts()) ::kill(pid, SIGKILL);
    }

    // The installation's companion: a script that notes each start (its process number), waits for
    // the gate file when `gated`, then becomes `then`.
    void UseCompanion(const std::string& then, bool gated) {
        std::ofstream script(m_installation.Path("Player"), std::ios::trunc);
        script << "#!/bin/sh\necho $$ >> '" << m_starts << "'\n";
        if (gated) script << "while [ ! -e '" << m_gate << "' ]; do sleep 0.02; done\n";
        script << "exec " << then << "\n";
        script.close();
        ASSERT_EQ(::chmod(m_installation.Path("Player").c_str(), 0755), 0);
    }
    // The program of this test executable that makes the command window and records what it gets.
    static std::string ServingStandIn() {
        return "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --gtest_filter=StandIn.Peer";
    }
    void OpenGate() const { std::ofstream(m_gate).put('1'); }

    std::vector<pid_t> Starts() const {
        std::vector<pid_t> pids;
        std::istringstream in(TestInstallation::ReadNative(m_starts));
        for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
        return pids;
    }
    // The starts once `count` have noted themselves (a copy notes itself as it runs, after its start
    // has returned); fewer when that did not happen within the tests' bound.
    std::vector<pid_t> StartsOnce(size_t count) const {
        (void)orvo::testing::WaitUntil([&] { return Starts().size() >= count; });
        return Starts();
    }
    std::string Log() const { return TestInstallation::ReadNative(m_log); }
    std::string Received() const { return TestInstallation::ReadNative(m_standin_log); }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
    // Runs the UI thread's tasks (the drops) until `condition` holds; false after the tests' bound.
    static bool RunTasksUntil(const std::function<bool()>& condition) {
        return orvo::testing::WaitUntil([&] {
            UiTaskQueue::RunPending();
            return condition();
        });
    }
    static bool Gone(pid_t pid) {
        return orvo::testing::WaitUntil([pid] { return ::kill(pid, 0) != 0; });
    }

    TestInstallation m_installation;
    std::string m_starts = m_installation.temp() / "starts";
    std::string m_gate = m_installation.temp() / "gate";
    std::string m_log = m_installation.temp() / "orvo.log";
    std::string m_standin_log = m_installation.temp() / "standin.log";
};

// Three song starts (a picture and the lyrics each) and three about commands while the copy started
// at start-up never makes its window: no second copy, each code waits once and is dropped when the
// bound passes, with one box; a later command waits for the same copy; the exit ends it.
TEST_F(CompanionStarterTest, ACopyThatNeverMakesItsWindowIsTheOnlyOneAndItsCommandsGetOneBox) {
    UseCompanion("sleep 600", false);
    CompanionStarter starter;
    ASSERT_TRUE(starter.Start(0));
    for (int song = 0; song < 3; ++song) {
        starter.Deliver(CompanionCommand::FetchArtistPicture);
        starter.Deliver(CompanionCommand::FetchLyrics);
    }
    for (int click = 0; click < 3; ++click) starter.Deliver(CompanionCommand::OpenAbout);
    EXPECT_EQ(Count(Log(), "starting it again"), 0u) << Log();
    EXPECT_EQ(StartsOnce(1).size(), 1u);
    EXPECT_TRUE(orvo::win::MessageBoxesShown().empty()) << "nothing is dropped before the bound";

    orvo::clock::Advance(CompanionStarter::kWindowWaitMs);
    ASSERT_TRUE(RunTasksUntil([&] { return Count(Log(), " dropped: ") == 3; })) << Log();
    for (unsigned code : {200201u, 200202u, 200203u}) {
        EXPECT_EQ(Count(Log(), "link: command " + std::to_string(code) +
                                   " dropped: the companion did not answer in time: it made no command window within "
                                   "20000 ms and still runs"),
                  1u)
            << Log();
    }
    const auto boxes = orvo::win::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(orvo::cp::WideToUtf8(boxes[0].text), kBoxText);
    EXPECT_EQ(boxes[0].caption, u"错误!");

    starter.Deliver(CompanionCommand::OpenSettings);
    EXPECT_EQ(Count(Log(), "starting it again"), 0u) << Log();
    EXPECT_NE(Log().find("command 200205: the companion started earlier has not made its command window; waiting"),
              std::string::npos)
        << Log();

    starter.EndAll(0, 0);
    ASSERT_EQ(StartsOnce(1).size(), 1u);
    EXPECT_TRUE(Gone(Starts()[0])) << "the copy outlived the exit";
    EXPECT_NE(Log().find("exit: the companion could not be given its exit command: ended it"), std::string::npos);
    starter.Deliver(CompanionCommand::OpenAbout);
    EXPECT_EQ(Count(Log(), "starting it again"), 0u) << "nothing starts after the exit";
    EXPECT_EQ(orvo::win::MessageBoxesShown().size(), 1u);
}

// Commands given while the copy is starting reach its window once it is made, each code once, and
// from a worker: the copy is let make its window only after every command has been given.
TEST_F(CompanionStarterTest, CommandsGivenWhileTheCopyStartsReachItsWindowOnce) {
    UseCompanion(ServingStandIn(), true);
    CompanionStarter starter;
    ASSERT_TRUE(starter.Start(0));
    for (CompanionCommand code : {CompanionCommand::FetchLyrics, CompanionCommand::OpenAbout,
                                  CompanionCommand::FetchLyrics, CompanionCommand::OpenAbout}) {
        starter.Deliver(code);
    }
    OpenGate();
    ASSERT_TRUE(orvo::testing::WaitUntil([&] { return Count(Received(), "msg 521 ") == 2; }, std::chrono::seconds(30)))
        << Received() << Log();
    EXPECT_EQ(Count(Received(), "msg 521 200202 0"), 1u);
    EXPECT_EQ(Count(Received(), "msg 521 200203 0"), 1u);
    EXPECT_EQ(Count(Log(), "starting it again"), 0u) << Log();
    EXPECT_EQ(Starts().size(), 1u);

    // The exit's command taken, the copy ends by itself.
    HWND window = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    ASSERT_TRUE(PostMessageA(window, WM_DESTROY, 0, 0));
    starter.EndAll(pid, 30000);
    EXPECT_TRUE(Gone(static_cast<pid_t>(pid)));
    EXPECT_EQ(Log().find("exit:"), std::string::npos) << Log();
    UiTaskQueue::RunPending();
    EXPECT_TRUE(orvo::win::MessageBoxesShown().empty());
}

CompanionStarter* s_linked_starter = nullptr;  // the starter SendCompanionCommand hands commands to

// What the main program's start-up sets as the link's handler, over the test's starter.
bool HandOverToTheStarter(CompanionCommand code, bool window_found) {
    if (window_found) return s_linked_starter->JoinWait(code);
    s_linked_starter->Deliver(code);
    return true;
}

// 关于 and 系统配置 chosen while the copy starts, 主题 as soon as its window is there: the companion gets
// them in that order, 主题 queued behind the two that waited (this thread sees the window before the
// waiter's next look, which comes every 50 ms).
TEST_F(CompanionStarterTest, ACommandGivenOnceTheWindowIsThereArrivesAfterThoseThatWaited) {
    UseCompanion(ServingStandIn(), true);
    CompanionStarter starter;
    s_linked_starter = &starter;
    SetCompanionCommandHandler(HandOverToTheStarter);
    ASSERT_TRUE(starter.Start(0));
    SendCompanionCommand(CompanionCommand::OpenAbout);
    SendCompanionCommand(CompanionCommand::OpenSettings);
    OpenGate();
    ASSERT_TRUE(orvo::testing::WaitUntil(
        [] { return FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass) != nullptr; },
        std::chrono::seconds(30), std::chrono::milliseconds(1)));
    SendCompanionCommand(CompanionCommand::OpenTheme);
    ASSERT_TRUE(orvo::testing::WaitUntil([&] { return Count(Received(), "msg 521 ") == 3; }, std::chrono::seconds(30)))
        << Received() << Log();
    const std::string received = Received();
    const size_t first = received.find("msg 521 ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(received.substr(first), "msg 521 200203 0\nmsg 521 200205 0\nmsg 521 200206 0\n") << Log();
    SetCompanionCommandHandler(nullptr);
    s_linked_starter = nullptr;
    starter.EndAll(0, 0);
}

// A copy that ends without its window (as one whose lock another process holds) is noticed by its
// end, not by the bound (the manual clock never gets there): its commands are dropped with one box,
// and the next command starts one copy again.
TEST_F(CompanionStarterTest, ACopyThatEndsBeforeItsWindowIsNoticedByItsEnd) {
    UseCompanion("true", true);
    CompanionStarter starter;
    for (CompanionCommand code :
         {CompanionCommand::OpenSettings, CompanionCommand::FetchLyrics, CompanionCommand::OpenSettings}) {
        starter.Deliver(code);
    }
    EXPECT_EQ(Count(Log(), "starting it again"), 1u) << Log();
    OpenGate();
    ASSERT_TRUE(RunTasksUntil([&] { return !orvo::win::MessageBoxesShown().empty(); })) << Log();
    EXPECT_EQ(orvo::win::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(Count(Log(),
                    "link: command 200205 dropped: the companion ended with exit code 0 (as when another copy "
                    "holds its lock or it finds no main window) before its command window appeared"),
              1u)
        << Log();
    EXPECT_EQ(Count(Log(), "link: command 200202 dropped: "), 1u) << Log();

    starter.Deliver(CompanionCommand::FetchArtistPicture);
    EXPECT_EQ(Count(Log(), "starting it again"), 2u) << Log();
    EXPECT_EQ(StartsOnce(2).size(), 2u);
    ASSERT_TRUE(RunTasksUntil([&] { return Count(Log(), "link: command 200201 dropped: ") == 1; })) << Log();
    EXPECT_EQ(orvo::win::MessageBoxesShown().size(), 1u) << "no box for a background fetch";
    starter.EndAll(0, 0);
}

// The drop's log line tells how the copy ended: its exit code, or the signal that ended it.
TEST_F(CompanionStarterTest, TheDropSaysHowTheCopyEnded) {
    struct Case {
        const char* then;
        const char* how;
    };
    const Case cases[] = {
        {"sh -c 'exit 3'", "the companion ended with exit code 3 before its command window appeared"},
        {"sh -c 'kill -TERM $$'", "the companion was ended by signal 15 (SIGTERM) before its command window appeared"},
        {"sh -c 'kill -KILL $$'", "the companion was ended by signal 9 (SIGKILL) before its command window appeared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        UseCompanion(c.then, false);
        CompanionStarter starter;
        starter.Deliver(CompanionCommand::FetchLyrics);
        EXPECT_TRUE(RunTasksUntil([&] { return Count(Log(), std::string("command 200202 dropped: ") + c.how) == 1; }))
            << Log();
        EXPECT_EQ(Log().find("its lock is held"), std::string::npos) << Log();
        starter.EndAll(0, 0);
    }
}

// A companion that cannot be started drops the command at once: a box for a window asked for, a log
// line only for a background fetch.
TEST_F(CompanionStarterTest, ACompanionThatCannotStartDropsTheCommandAtOnce) {
    ASSERT_EQ(::chmod(m_installation.Path("Player").c_str(), 0644), 0);
    CompanionStarter starter;
    starter.Deliver(CompanionCommand::FetchLyrics);
    EXPECT_TRUE(orvo::win::MessageBoxesShown().empty());
    starter.Deliver(CompanionCommand::OpenTheme);
    EXPECT_EQ(orvo::win::MessageBoxesShown().size(), 1u);
    EXPECT_NE(Log().find("link: command 200206 dropped: the companion cannot be started"), std::string::npos) << Log();
}

}  // namespace
