// The exit on a real X screen (Xvfb, sdl backend) with a companion that is stopped and cannot end:
// the main window leaves the screen at once, whether it was closed or the exit came without a close
// (the tray menu's "退出"), while the exit still waits for the companion; both programs end. A start
// made during an exit of 12 s gets a player once the exiting one has ended; a start that finds the
// instance names held by a process that runs no player ends with a box saying so.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "common/CompanionLink.h"
#include "common/WindowSearch.h"
#include "platform/kernel/Semaphore.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::e2e::Millis;

constexpr Millis kDeadline(20000);

// The programs of both cases share one runtime folder with this process, which looks their windows
// up there (the layer keeps the folder it first used).
void ExitWithAStoppedCompanion(const std::string& runtime, bool closed_by_its_button);

// A runtime folder of the test's own, shared with the programs it starts, which this process also
// uses to look their windows up (the layer keeps the folder it first used).
std::string SharedRuntimeFolder() {
    const std::string runtime =
        (std::filesystem::temp_directory_path() / ("orvo-exit-runtime-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return runtime;
}

// The companion of the running main program, stopped; 0 when it was not found.
pid_t StopTheCompanion() {
    HWND command_window = nullptr;
    if (!orvo::e2e::WaitUntil(
            [&] {
                command_window = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
                return command_window != nullptr;
            },
            kDeadline)) {
        return 0;
    }
    DWORD companion_id = 0;
    GetWindowThreadProcessId(command_window, &companion_id);
    const auto companion = static_cast<pid_t>(companion_id);
    if (companion <= 0) return 0;
    ::kill(companion, SIGSTOP);
    return orvo::e2e::WaitUntil([&] { return orvo::e2e::ProcessState(companion) == 'T'; }, kDeadline) ? companion : 0;
}

// Whether the X window is still viewable (its title may have changed).
bool Viewable(const orvo::e2e::XScreen& screen, const orvo::e2e::ScreenWindow& window) {
    const auto windows = screen.Windows();
    return std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.id == window.id; });
}

TEST(ExitXvfb, TheWindowLeavesTheScreenBeforeTheExitWaitsForAStoppedCompanion) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // The companion the exit ends comes to this process, which reaps it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string runtime = SharedRuntimeFolder();
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    for (const bool closed_by_its_button : {true, false}) {
        SCOPED_TRACE(closed_by_its_button ? "closed" : "exit without a close");
        ExitWithAStoppedCompanion(runtime, closed_by_its_button);
    }
    std::filesystem::remove_all(runtime);
}

void ExitWithAStoppedCompanion(const std::string& runtime, bool closed_by_its_button) {
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::e2e::ProgramFolder folder("Orvo");
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    env.Set("ORVO_LOG", (folder.root() / "orvo.log").string()).Set("XDG_RUNTIME_DIR", runtime);
    orvo::e2e::RunningProgram player;
    ASSERT_TRUE(player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "player"));
    const auto window = screen.WaitForWindow("Orvo player", kDeadline);
    ASSERT_TRUE(window.has_value()) << player.ErrorOutput();
    const pid_t companion = StopTheCompanion();
    ASSERT_GT(companion, 0);

    std::chrono::steady_clock::time_point closed;
    if (closed_by_its_button) {
        closed = std::chrono::steady_clock::now();
        screen.CloseWindow(*window);
    } else {
        // What the tray menu's exit leads to.
        HWND main = FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass);
        ASSERT_NE(main, nullptr);
        closed = std::chrono::steady_clock::now();
        ASSERT_TRUE(PostMessageA(main, WM_DESTROY, 0, 0));
    }
    ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return !Viewable(screen, *window); }, kDeadline));
    const auto gone = std::chrono::steady_clock::now();
    // The exit gives the stopped companion its 3 s after the window went: the exit has not yet said
    // that it ended the companion.
    EXPECT_EQ(orvo::e2e::ReadWholeFile(folder.root() / "orvo.log").find("the companion did not end"), std::string::npos)
        << "the window stayed until the exit's end";
    std::printf("the main window left the screen %lld ms after the exit began\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(gone - closed).count()));
    screen.SaveScreenshot("exit-window-gone");
    EXPECT_EQ(player.WaitExit(kDeadline), 0) << player.ErrorOutput();
    EXPECT_NE(orvo::e2e::ReadWholeFile(folder.root() / "orvo.log").find("the companion did not end within 3000 ms"),
              std::string::npos)
        << "the exit waited for the companion";
    std::printf(
        "the player ended %lld ms after the exit began\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count()));
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] { return ::waitpid(companion, nullptr, WNOHANG) == companion || orvo::e2e::ProcessEnded(companion); },
        kDeadline))
        << "the companion outlived the exit";
    if (!orvo::e2e::ProcessEnded(companion)) ::kill(companion, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// A start made while the exit takes 12 s (the exiting player itself is held stopped after its window
// went, beside its stopped companion) does not take the exiting window for a running player and does
// not give up: it waits for that instance to end, then starts, and its window stays.
TEST(ExitXvfb, AStartDuringATwelveSecondExitGetsAPlayer) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string runtime = SharedRuntimeFolder();
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::e2e::ProgramFolder folder("Orvo");
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    env.Set("XDG_RUNTIME_DIR", runtime);
    orvo::e2e::RunningProgram exiting;
    ASSERT_TRUE(exiting.Start(folder.Path("OrvoPlayer"), {},
                              orvo::e2e::Environment(env).Set("ORVO_LOG", (folder.root() / "exiting.log").string()),
                              folder.folder(), folder.root() / "exiting"));
    const auto window = screen.WaitForWindow("Orvo player", kDeadline);
    ASSERT_TRUE(window.has_value()) << exiting.ErrorOutput();
    const pid_t companion = StopTheCompanion();
    ASSERT_GT(companion, 0);

    screen.CloseWindow(*window);
    ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return !Viewable(screen, *window); }, kDeadline));
    const std::filesystem::path log = folder.root() / "second.log";
    orvo::e2e::RunningProgram second;
    exiting.Signal(SIGSTOP);
    const auto second_started = std::chrono::steady_clock::now();
    ASSERT_TRUE(second.Start(folder.Path("OrvoPlayer"), {}, orvo::e2e::Environment(env).Set("ORVO_LOG", log.string()),
                             folder.folder(), folder.root() / "second"));
    // The exit lasts 12 s from this start on: the start waits all that time (the old bound was 10 s).
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            return std::chrono::steady_clock::now() - second_started >= std::chrono::seconds(12) &&
                   orvo::e2e::ReadWholeFile(log).find("runs without a main window") != std::string::npos;
        },
        kDeadline, Millis(100)))
        << orvo::e2e::ReadWholeFile(log);
    EXPECT_TRUE(second.Running()) << "the start gave up during the exit: " << orvo::e2e::ReadWholeFile(log);
    EXPECT_FALSE(screen.FindWindow("错误!").has_value()) << "a box during a player's exit";
    exiting.Signal(SIGCONT);
    EXPECT_EQ(exiting.WaitExit(kDeadline), 0) << exiting.ErrorOutput();
    EXPECT_FALSE(Viewable(screen, *window)) << "the exiting window was shown again";
    const auto shown = screen.WaitForWindow("Orvo player", kDeadline);
    ASSERT_TRUE(shown.has_value()) << "the start during the exit got no player: " << second.ErrorOutput()
                                   << orvo::e2e::ReadWholeFile(log);
    EXPECT_TRUE(second.Running()) << orvo::e2e::ReadWholeFile(log);
    EXPECT_NE(orvo::e2e::ReadWholeFile(log).find("the running instance ended while this start waited for it"),
              std::string::npos)
        << orvo::e2e::ReadWholeFile(log);
    screen.SaveScreenshot("start-during-slow-exit");
    const auto windows = screen.Windows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](const auto& w) { return w.title.find("Orvo player") != std::string::npos; }),
              1)
        << "one player on the screen";

    screen.CloseWindow(*shown);
    EXPECT_EQ(second.WaitExit(kDeadline), 0) << second.ErrorOutput();
    EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return orvo::e2e::ProcessEnded(companion); }, kDeadline));
    if (!orvo::e2e::ProcessEnded(companion)) ::kill(companion, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::filesystem::remove_all(runtime);
}

// The instance names held by a process that runs no player (this test): the start ends at once with a
// box that says so and names the process, and no player window.
TEST(ExitXvfb, InstanceNamesHeldByAnotherProgramEndTheStartWithABox) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string runtime = SharedRuntimeFolder();
    ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
    HANDLE names = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(WaitForSingleObject(names, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(1024, 768));
    orvo::e2e::ProgramFolder folder("Orvo");
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    const std::filesystem::path log = folder.root() / "orvo.log";
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    env.Set("XDG_RUNTIME_DIR", runtime).Set("ORVO_LOG", log.string());
    orvo::e2e::RunningProgram player;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "player"));
    const auto box = screen.WaitForWindow("错误!", kDeadline);
    ASSERT_TRUE(box.has_value()) << player.ErrorOutput() << orvo::e2e::ReadWholeFile(log);
    std::printf(
        "the box came %lld ms after the start\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    // The text is drawn after the box is mapped: dark pixels across its body.
    orvo::e2e::WaitUntil(
        [&] {
            const auto shot = screen.Screenshot();
            int dark = 0;
            for (int x = box->left; x < box->left + box->width; ++x) {
                for (int y = box->top + 34; y < box->top + box->height - 40; ++y) {
                    dark += (shot.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
                }
            }
            return dark > 100;
        },
        kDeadline, Millis(50));
    screen.SaveScreenshot("start-names-held-box");
    EXPECT_NE(
        orvo::e2e::ReadWholeFile(log).find("the instance names are held by process " + std::to_string(::getpid())),
        std::string::npos)
        << orvo::e2e::ReadWholeFile(log);
    EXPECT_FALSE(screen.FindWindow("Orvo player").has_value());
    screen.Key(XK_Return);
    EXPECT_EQ(player.WaitExit(kDeadline), 0) << player.ErrorOutput();
    CloseHandle(names);
    std::filesystem::remove_all(runtime);
}

}  // namespace
