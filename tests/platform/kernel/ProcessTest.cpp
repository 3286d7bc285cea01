#include "platform/kernel/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/RuntimeFolder.h"

namespace fs = std::filesystem;
using orvo::testing::TempFolder;

namespace {

TEST(Process, CommandLinesSplitByTheWindowsRules) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* line;
        Args args;
    };
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b \"c\\\\\" d", {"a\\\\b", "c\\", "d"}},  // backslashes count only before a quote
        {"\\\"x\\\"", {"\"x\""}},
        {"\"\" x", {"", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"  ", {}},
        {"\xD2\xF4 \"\xC0\xD6 x\"", {"\xD2\xF4", "\xC0\xD6 x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(orvo::process::SplitCommandLine(c.line), c.args) << c.line;
}

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_dir / "My Programs");
        // A stand-in for the companion program: records its arguments and folder, ends with 7.
        WriteScript("My Programs/Player", "printf '%s|' \"$@\" > \"" + (m_dir / "args.txt") + "\"; pwd > \"" +
                                              (m_dir / "cwd.txt") + "\"; exit 7");
        WriteScript("Sleeper", "sleep 30");
        m_dir.Write("NotExecutable", "#!/bin/sh\n");
        orvo::path::SetProgramFolder(m_dir.path() + "/My Programs");
    }
    void TearDown() override { orvo::path::SetProgramFolder(""); }

    void WriteScript(const std::string& name, const std::string& body) {
        m_dir.Write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod((m_dir / name).c_str(), 0755);
    }
    static DWORD WaitAndClose(PROCESS_INFORMATION& info) {
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        EXPECT_TRUE(CloseHandle(info.hThread));
        EXPECT_TRUE(CloseHandle(info.hProcess));
        return code;
    }

    TempFolder m_dir;
};

TEST_F(ProcessTest, StartsAProgramOfTheProgramFolder) {
    // Unquoted, with a space in the folder: Windows tries "...\My" first, then "...\My Programs\Player.exe".
    std::string line = orvo::path::ProgramFolder() + "\\Player.exe one \"two three\" \xD2\xF4";
    PROCESS_INFORMATION info{};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_dir.path().c_str(),
                               &startup, &info));
    EXPECT_NE(info.dwProcessId, 0u);
    EXPECT_EQ(WaitForInputIdle(info.hProcess, 1000), 0u);
    EXPECT_EQ(WaitAndClose(info), 7u);
    EXPECT_EQ(m_dir.Read("args.txt"), "one|two three|\xE9\x9F\xB3|");  // arguments arrive as UTF-8
    EXPECT_EQ(m_dir.Read("cwd.txt"), m_dir.path() + "\n");

    // Quoted program, and a bare name found in the program folder.
    line = "\"" + orvo::path::ProgramFolder() + "/PLAYER\" x";
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(WaitAndClose(info), 7u);
    EXPECT_EQ(m_dir.Read("args.txt"), "x|");
    line = "ignored-name y";
    ASSERT_TRUE(
        CreateProcessA("Player.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(WaitAndClose(info), 7u);
    EXPECT_EQ(m_dir.Read("args.txt"), "y|");
}

TEST_F(ProcessTest, FailuresAreWindowsValues) {
    PROCESS_INFORMATION info{};
    std::string line = m_dir.path() + "\\Missing.exe";
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    line = m_dir.path() + "/NotExecutable";
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(orvo::process::RunFile("no-such-program.exe", nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4444), &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ProcessTest, TerminateProcessKillsAChildWithTheGivenCode) {
    std::string line = m_dir.path() + "/Sleeper";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(info.hProcess, 42));
    EXPECT_EQ(WaitAndClose(info), 42u);
}

TEST_F(ProcessTest, RunFileStartsAProgramWithParameters) {
    ASSERT_TRUE(orvo::process::RunFile("player.exe", "\"a b\" c", m_dir.path().c_str()));
    for (int i = 0; i < 500 && m_dir.Read("args.txt").empty(); ++i) ::usleep(10000);
    EXPECT_EQ(m_dir.Read("args.txt"), "a b|c|");
}

TEST(Process, TerminatingTheCurrentProcessEndsItAtOnce) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atexit([] { ::_exit(99); });  // would change the code if exit handlers ran
        TerminateProcess(GetCurrentProcess(), 5);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
}

// Named semaphores live in the runtime folder; each test gets its own.
class SemaphoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old = old;
        ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_old.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        }
    }
    TempFolder m_dir;
    std::string m_old;
};

TEST_F(SemaphoreTest, RuntimeFolderIsPrivate) {
    const auto folder = orvo::kernel::RuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, m_dir / "orvo");
    EXPECT_EQ(fs::status(*folder).permissions(), fs::perms::owner_all);
    ::chmod(folder->c_str(), 0777);  // loosened by someone: tightened again
    ASSERT_TRUE(orvo::kernel::RuntimeFolder());
    EXPECT_EQ(fs::status(*folder).permissions(), fs::perms::owner_all);
}

TEST_F(SemaphoreTest, UnnamedSemaphoresCount) {
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE h = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(h, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(h, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST_F(SemaphoreTest, OneInstanceTakesTheNamedSemaphore) {
    SetLastError(1);
    HANDLE first = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    HANDLE second = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    HANDLE other = CreateSemaphoreA(nullptr, 1, 1, "tempaerst");  // another name is another object
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(second, 1, nullptr));  // one object, whichever handle releases it
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    for (HANDLE h : {first, second, other}) EXPECT_TRUE(CloseHandle(h));
    // With every handle closed the semaphore is gone; the next one is new.
    HANDLE again = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    CloseHandle(again);
    // Names with any bytes stay inside the runtime folder.
    HANDLE odd = CreateSemaphoreA(nullptr, 1, 1, "../..\\x/\xD2\xF4");
    ASSERT_NE(odd, nullptr);
    CloseHandle(odd);
    for (const auto& entry : fs::directory_iterator(m_dir.path())) EXPECT_EQ(entry.path().filename(), "orvo");
}

// The count a process took is held while it runs, even when a cleaner of temporary folders removes
// the runtime folder under it, and comes back when the process dies, however it dies.
TEST_F(SemaphoreTest, ADyingProcessGivesItsCountBack) {
    for (const bool folder_removed : {false, true}) {
        SCOPED_TRACE(folder_removed ? "runtime folder removed" : "runtime folder kept");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            HANDLE h = CreateSemaphoreA(nullptr, 1, 1, "tempaerst");
            const char result = h && GetLastError() == ERROR_SUCCESS && WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
            if (::write(ready[1], &result, 1) != 1) ::_exit(2);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char result = 0;
        ASSERT_EQ(::read(ready[0], &result, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(result, 1);
        if (folder_removed) fs::remove_all(m_dir / "orvo");

        HANDLE h = CreateSemaphoreA(nullptr, 1, 1, "tempaerst");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), folder_removed ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        CloseHandle(h);
    }
}

// A child process that takes one unit of the named semaphore and waits to be killed: its process
// number, or -1 (nothing left running) when it did not take the unit.
pid_t StartHolder(const char* name) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        HANDLE h = CreateSemaphoreA(nullptr, 1, 1, name);
        const char result = h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
        if (::write(ready[1], &result, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char result = 0;
    const bool taken = child > 0 && ::read(ready[0], &result, 1) == 1 && result == 1;
    ::close(ready[0]);
    if (taken) return child;
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return -1;
}

// A holder whose instance files a cleaner removed keeps its unit against any number of later
// starts, each of which probes its socket: the holder answers every probe, and one whose queue fills
// (a holder that is stopped answers none) still counts as held.
TEST_F(SemaphoreTest, AHolderWhoseFilesWereRemovedKeepsItsUnitAgainstEveryProbe) {
    constexpr int kProbes = 24;  // more than a socket's queue takes unanswered
    for (const bool holder_stopped : {false, true}) {
        SCOPED_TRACE(holder_stopped ? "the holder is stopped" : "the holder runs");
        const pid_t holder = StartHolder("tempwinorvo");
        ASSERT_GT(holder, 0);
        const auto folder = orvo::kernel::RuntimeFolder();
        ASSERT_TRUE(folder);
        const std::string name = "orvo-sem:" + *folder + "/sem-tempwinorvo.0";
        fs::remove_all(*folder);
        if (holder_stopped) ::kill(holder, SIGSTOP);

        for (int probe = 0; probe < kProbes; ++probe) {
            HANDLE h = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "start " << probe + 1 << " took the held unit";
            CloseHandle(h);
        }
        if (!holder_stopped) {
            // Answered: a later connection finds room in the queue.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool taken = false;
            while (!taken && std::chrono::steady_clock::now() < deadline) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path + 1, name.data(), name.size());
                const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
                taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
                ::close(fd);
                if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(taken) << "the holder left its probes in the queue";
        }
        ::kill(holder, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        HANDLE after = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
        EXPECT_EQ(WaitForSingleObject(after, 0), WAIT_OBJECT_0) << "the unit comes back when its holder ends";
        CloseHandle(after);
    }
}

// Abstract socket names have no owner and the runtime folder's path is no secret: another account
// can bind a unit's name before the program starts. Such a name is passed over, also when its queue
// is full, and the file lock alone decides: the first process takes the unit, the next one is kept
// out until the first ends (a name this user holds still counts: ADyingProcessGivesItsCountBack and
// AHolderWhoseFilesWereRemovedKeepsItsUnitAgainstEveryProbe). Root only: the squatter runs under a
// user id of its own.
TEST_F(SemaphoreTest, AnInstanceNameHeldByAnotherAccountIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the squatter under another user id, which needs root";
    const auto folder = orvo::kernel::RuntimeFolder();
    ASSERT_TRUE(folder);
    const std::string name = "orvo-sem:" + *folder + "/sem-tempwinorvo.0";
    const uid_t other = static_cast<uid_t>(60000 + ::getpid() % 5000);
    enum class Squat { kListens, kOnlyBinds, kQueueFull };
    for (const auto& [squat, trace] : {std::pair{Squat::kListens, "the squatter listens"},
                                       {Squat::kOnlyBinds, "the squatter only binds"},
                                       {Squat::kQueueFull, "the squatter's queue is full"}}) {
        SCOPED_TRACE(trace);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t squatter = ::fork();
        ASSERT_GE(squatter, 0);
        if (squatter == 0) {
            ::close(ready[0]);
            if (::setresgid(other, other, other) != 0 || ::setresuid(other, other, other) != 0) ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            char bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                         (squat == Squat::kOnlyBinds || ::listen(fd, squat == Squat::kQueueFull ? 0 : 4) == 0);
            // Connections of its own that it never accepts, until the queue refuses the next one.
            for (int connections = 0; bound && squat == Squat::kQueueFull; ++connections) {
                const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), length) == 0) continue;
                bound = errno == EAGAIN && connections > 0;
                break;
            }
            if (::write(ready[1], &bound, 1) != 1) ::_exit(2);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char bound = 0;
        ASSERT_EQ(::read(ready[0], &bound, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(bound, 1) << "the squatter bound the name";

        // The first instance, a process of its own, takes the unit.
        const pid_t first = StartHolder("tempwinorvo");
        ASSERT_GT(first, 0) << "the squatted name kept the first instance out";

        HANDLE second = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT) << "the file lock keeps a second instance out";
        ::kill(first, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
        CloseHandle(second);
        ::kill(squatter, SIGKILL);
        ASSERT_EQ(::waitpid(squatter, &status, 0), squatter);
    }
}

}  // namespace
