// The one check of the session bus before SDL starts, each case in a child process of its own (the
// check runs once per process): a bus that answers is left as it is, whichever way it is found; a
// missing address, an autolaunch address, a stopped daemon and one that lets the client in and then
// falls silent at any step of the bus library's handshake turn the bus off with one log line; a bus that the starting
// program turned off stays off without another line. Programs of other makers get the address the process was started
// with.

#include "platform/kernel/SessionBusAddress.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "platform/kernel/Log.h"
#include "platform/testing/SilentBus.h"

extern char** environ;

namespace {

using orvo::testing::TempFolder;

// The process's state letter from /proc ('T' stopped), 0 when it is gone.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// A bus daemon of the test's own listening on `socket` (none for an empty one), stopped when asked;
// killed at the end.
class BusDaemon {
  public:
    BusDaemon(const std::string& socket, bool stopped) {
        if (socket.empty()) return;
        const std::string address = "--address=unix:path=" + socket;
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", address.c_str(), nullptr};
        if (::posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            m_pid = -1;
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        struct stat st {};
        while (::stat(socket.c_str(), &st) != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!stopped) return;
        ::kill(m_pid, SIGSTOP);
        while (ProcessState(m_pid) != 'T' && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~BusDaemon() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool Started() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
};

enum class Bus { Answers, Stopped, SilentAfterAuthentication, SilentAtUnixFdOffer, SilentAfterBegin, None };
enum class Found { ByVariable, ByRuntimeFolder };

struct Case {
    const char* name;
    Bus bus;
    Found found;
    const char* variable;  // DBUS_SESSION_BUS_ADDRESS as set, nullptr for the daemon's own address
    bool turned_off;       // DBUS_SESSION_BUS_ADDRESS becomes "disabled:" and SessionBusAddress() empty
    const char* log_part;  // the one line's words, nullptr for no line
    // The address the first program of ours was started with, as it hands it on; nullptr for none.
    const char* handed_on = nullptr;
};

TEST(SessionBusAddress, ABusThatCannotServeIsTurnedOffOnceBeforeAnyLibraryUsesIt) {
    const Case cases[] = {
        {"answers, by variable", Bus::Answers, Found::ByVariable, nullptr, false, nullptr},
        {"answers, in the runtime folder", Bus::Answers, Found::ByRuntimeFolder, nullptr, false, nullptr},
        {"stopped, by variable", Bus::Stopped, Found::ByVariable, nullptr, true, "does not answer within 1 s"},
        {"stopped, in the runtime folder", Bus::Stopped, Found::ByRuntimeFolder, nullptr, true,
         "does not answer within 1 s"},
        {"silent after the authentication", Bus::SilentAfterAuthentication, Found::ByVariable, nullptr, true,
         "does not answer within 1 s"},
        // Answers a Hello that comes straight after the authentication: only the offer to pass file
        // descriptors, which the bus library makes, finds it silent.
        {"silent at the offer to pass file descriptors", Bus::SilentAtUnixFdOffer, Found::ByVariable, nullptr, true,
         "does not answer within 1 s"},
        {"silent after BEGIN", Bus::SilentAfterBegin, Found::ByVariable, nullptr, true, "does not answer within 1 s"},
        {"no address", Bus::None, Found::ByRuntimeFolder, nullptr, true, "no session bus address"},
        {"autolaunch", Bus::None, Found::ByVariable, "autolaunch:", true, "would start a bus of its own"},
        {"turned off by the starting program", Bus::None, Found::ByVariable, "disabled:", true, nullptr},
        {"turned off by the starting program, which had a bus", Bus::None, Found::ByVariable, "disabled:", true,
         nullptr, "unix:path=/run/user/1/bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string socket = folder / "bus";
        const bool daemon_runs = c.bus == Bus::Answers || c.bus == Bus::Stopped;
        BusDaemon daemon(daemon_runs ? socket : "", c.bus == Bus::Stopped);
        if (daemon_runs) {
            ASSERT_TRUE(daemon.Started()) << "dbus-daemon did not start";
        }
        std::optional<orvo::testing::SilentBus> silent;
        using Stall = orvo::testing::SilentBus::Stall;
        switch (c.bus) {
            case Bus::SilentAfterAuthentication:
                silent.emplace(socket, Stall::kAfterOk);
                break;
            case Bus::SilentAtUnixFdOffer:
                silent.emplace(socket, Stall::kAtUnixFdOffer);
                break;
            case Bus::SilentAfterBegin:
                silent.emplace(socket, Stall::kAfterBegin);
                break;
            case Bus::Answers:
            case Bus::Stopped:
            case Bus::None:
                break;
        }
        if (silent) {
            ASSERT_TRUE(silent->Listening());
        }
        const std::string log = folder / "orvo.log";
        const std::string result = folder / "result";
        // A daemon that serves can still miss the 1 s bound when every core is busy (a loaded test
        // machine): such a miss, and only that, is tried again, at most three times in all.
        for (int attempt = 1;; ++attempt) {
            std::filesystem::remove(log);
            const pid_t child = ::fork();
            if (child == 0) {
                ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
                if (c.found == Found::ByRuntimeFolder) {
                    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
                } else {
                    ::setenv("DBUS_SESSION_BUS_ADDRESS", c.variable ? c.variable : ("unix:path=" + socket).c_str(), 1);
                }
                if (c.handed_on) ::setenv("ORVO_SESSION_BUS_AT_START", c.handed_on, 1);
                orvo::SetLogTarget(log);
                orvo::kernel::SettleSessionBus();
                orvo::kernel::SettleSessionBus();  // once only
                const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
                std::string for_others = "(unset)";
                for (const std::string& entry : orvo::kernel::StartingEnvironment()) {
                    if (entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")) for_others = entry.substr(entry.find('=') + 1);
                }
                folder.Write("result", std::string(now ? now : "(unset)") + "\n" + orvo::kernel::SessionBusAddress() +
                                           "\n" + for_others);
                ::_exit(0);
            }
            int status = -1;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const std::string got = folder.Read("result");
            const std::string variable = got.substr(0, got.find('\n'));
            const std::string address = got.substr(got.find('\n') + 1, got.rfind('\n') - got.find('\n') - 1);
            const std::string for_others = got.substr(got.rfind('\n') + 1);
            if (c.bus == Bus::Answers && attempt < 3 && variable == "disabled:" &&
                folder.Read("orvo.log").find("does not answer within 1 s") != std::string::npos) {
                continue;
            }
            // As set when the process started: the bus's own address, the case's text, or none.
            const std::string started = c.handed_on                         ? c.handed_on
                                        : c.found == Found::ByRuntimeFolder ? "(unset)"
                                        : c.variable                        ? c.variable
                                                                            : "unix:path=" + socket;
            EXPECT_EQ(for_others, started);
            if (c.turned_off) {
                EXPECT_EQ(variable, "disabled:");
                EXPECT_EQ(address, "");
            } else {
                EXPECT_EQ(variable, c.found == Found::ByVariable ? "unix:path=" + socket : "(unset)");
                EXPECT_EQ(address, "unix:path=" + socket);
            }
            const std::string logged = folder.Read("orvo.log");
            if (c.log_part) {
                EXPECT_NE(logged.find(c.log_part), std::string::npos) << logged;
                EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line: " << logged;
            } else {
                EXPECT_EQ(logged, "");
            }
            break;
        }
    }
}

// SDL's first start runs with no session bus it could reach, even when the bus served the check (it
// may stall SDL's own connection); the address is put back after it, wherever it was found, and later
// starts run as they are.
TEST(SessionBusAddress, SdlsFirstStartFindsNoBusAndTheAddressComesBack) {
    for (const Found found : {Found::ByVariable, Found::ByRuntimeFolder}) {
        SCOPED_TRACE(found == Found::ByVariable ? "by variable" : "in the runtime folder");
        TempFolder folder;
        const std::string socket = folder / "bus";
        orvo::testing::SilentBus bus(socket, orvo::testing::SilentBus::Stall::kLaterConnectionsAfterOk);
        ASSERT_TRUE(bus.Listening());
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
            if (found == Found::ByVariable) {
                ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
            } else {
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            }
            auto variable = [] {
                const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS");
                return std::string(set ? set : "(unset)");
            };
            std::string seen;
            const bool first = orvo::kernel::StartSdlOffTheBus([&] {
                seen += variable() + "\n";
                return true;
            });
            seen += variable() + "\n";
            const bool later = orvo::kernel::StartSdlOffTheBus([&] {
                seen += variable() + "\n";
                return false;
            });
            folder.Write("result", seen + (first ? "1" : "0") + (later ? "1" : "0"));
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string address = found == Found::ByVariable ? bus.Address() : "(unset)";
        EXPECT_EQ(folder.Read("result"), "disabled:\n" + address + "\n" + address + "\n10");
    }
}

}  // namespace
