// The start on a real X screen (Xvfb, sdl backend) with a session bus that cannot serve: one whose
// daemon is stopped, ones that let the client in and then fall silent at a step of the handshake (after
// the authentication, at the offer to pass file descriptors, after BEGIN), one that serves the start-up check's
// connection and falls silent after the authentication of every later one (the display library's own), and no address
// at all (where the bus library starts a daemon of its own when dbus-launch is installed). The main window comes within
// a bound, the log says once that the run goes without the session bus when the check found it so, the close ends both
// programs, and no bus daemon is left behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "platform/testing/SilentBus.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;

constexpr Millis kDeadline(20000);

// How many times `part` occurs in `text`.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// This process's children (programs of the test, and whatever ended up here) of that name, not ended.
std::vector<pid_t> LiveChildrenNamed(const std::string& name) {
    std::vector<pid_t> found;
    for (pid_t child : orvo::e2e::ChildProcesses(::getpid())) {
        if (orvo::e2e::ProcessName(child) == name && !orvo::e2e::ProcessEnded(child)) found.push_back(child);
    }
    return found;
}

TEST(SessionBusXvfb, ABusThatCannotServeNeitherHoldsTheStartNorIsLeftBehind) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // A daemon that a program starts and leaves (it forks away from its starter) comes to this
    // process, where it is seen.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    using Stall = orvo::testing::SilentBus::Stall;
    enum class Bus { kStoppedDaemon, kSilent, kNoAddress };
    struct Case {
        const char* name;
        Bus bus;
        const char* log_line;           // nullptr: the main program's check finds the bus serving
        Stall stall = Stall::kAfterOk;  // for kSilent
        const char* screenshot = "";
    };
    constexpr char kSilentLine[] = "bus: the session bus does not answer within 1 s: unix:path=";
    for (const Case& c :
         {Case{"stopped daemon", Bus::kStoppedDaemon, kSilentLine, Stall::kAfterOk, "session-bus-stopped"},
          Case{"silent after the authentication", Bus::kSilent, kSilentLine, Stall::kAfterOk, "session-bus-silent"},
          // The display library's own bus connection offers to pass file descriptors and waits for the
          // answer without a bound.
          Case{"silent at the offer to pass file descriptors", Bus::kSilent, kSilentLine, Stall::kAtUnixFdOffer,
               "session-bus-silent-unix-fd"},
          Case{"silent after BEGIN", Bus::kSilent, kSilentLine, Stall::kAfterBegin, "session-bus-silent-begin"},
          Case{"serves the check, then silent after the authentication", Bus::kSilent, nullptr,
               Stall::kLaterConnectionsAfterOk, "session-bus-silent-later"},
          Case{"no address", Bus::kNoAddress, "bus: no session bus address: this run goes without", Stall::kAfterOk,
               "session-bus-none"}}) {
        SCOPED_TRACE(c.name);
        orvo::e2e::XScreen screen;
        ASSERT_TRUE(screen.Start(1024, 768));
        orvo::e2e::ProgramFolder folder("Orvo");
        ASSERT_TRUE(folder.Ok()) << folder.Error();
        const fs::path log = folder.root() / "orvo.log";
        orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display())
                                         .Set("ORVO_LOG", log.string())
                                         .Unset("DBUS_SESSION_BUS_ADDRESS");
        orvo::e2e::RunningProgram daemon;
        std::optional<orvo::testing::SilentBus> silent;
        if (c.bus == Bus::kSilent) {
            silent.emplace((folder.root() / "bus").string(), c.stall);
            ASSERT_TRUE(silent->Listening());
            env.Set("DBUS_SESSION_BUS_ADDRESS", silent->Address());
        }
        if (c.bus == Bus::kStoppedDaemon) {
            const fs::path socket = folder.root() / "bus";
            ASSERT_TRUE(daemon.Start("/usr/bin/dbus-daemon",
                                     {"--session", "--nofork", "--address=unix:path=" + socket.string()},
                                     orvo::e2e::Environment::For(folder), folder.root(), folder.root() / "daemon"));
            ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return fs::exists(socket); }, kDeadline)) << daemon.ErrorOutput();
            daemon.Signal(SIGSTOP);
            ASSERT_TRUE(orvo::e2e::WaitUntil([&] { return orvo::e2e::ProcessState(daemon.pid()) == 'T'; }, kDeadline));
            env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string());
        }

        orvo::e2e::RunningProgram player;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "player"));
        const auto window = screen.WaitForWindow("Orvo player", kDeadline);
        ASSERT_TRUE(window.has_value()) << "the start is held: " << player.ErrorOutput();
        std::printf("%s: the main window after %lld ms\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        screen.SaveScreenshot(c.screenshot);
        const std::string logged = orvo::e2e::ReadWholeFile(log);
        if (c.log_line) {
            EXPECT_NE(logged.find(c.log_line), std::string::npos) << logged;
            EXPECT_EQ(Count(logged, "this run goes without the session bus"), 1u) << "the companion says nothing more";
        }

        screen.CloseWindow(*window);
        EXPECT_EQ(player.WaitExit(kDeadline), 0) << player.ErrorOutput();
        // What the program started has ended with it: no companion, and no bus daemon but the test's.
        EXPECT_TRUE(orvo::e2e::WaitUntil([&] { return LiveChildrenNamed("Player").empty(); }, kDeadline));
        std::vector<pid_t> daemons = LiveChildrenNamed("dbus-daemon");
        std::erase(daemons, daemon.pid());
        EXPECT_TRUE(daemons.empty()) << daemons.size() << " bus daemons left behind, the first " << daemons.front();
        for (pid_t left : daemons) ::kill(left, SIGKILL);
        daemon.Signal(SIGCONT);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

}  // namespace
