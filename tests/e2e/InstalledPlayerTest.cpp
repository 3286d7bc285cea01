// The main program started for real, headless, from a program folder laid out like dist/: it runs
// its whole start-up, shows its main window, and ends with exit code 0 when the window is closed.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, because
// the failed stream yields an empty iterator range.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary root holding a program folder whose name has a space and
// Chinese characters, plus a private runtime folder; TearDown deletes the whole root, ignoring
// errors.
class InstalledPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/orvo-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folder = m_root / "Orvo 播放器";
        m_runtime = m_root / "rt";
        fs::create_directories(m_runtime);
        // Owner-only access (mode 0700) is what the XDG base directory spec requires of
        // XDG_RUNTIME_DIR.
        fs::permissions(m_runtime, fs::perms::owner_all);
        const fs::path bin = ORVO_BINARY_DIR "/bin";
        fs::create_directories(m_folder / "lib");
        fs::create_directories(m_folder / "Bin/res");
        // copy_file throws if a built file is missing, so SetUp fails instead of starting the
        // program from an incomplete folder.
        fs::copy_file(bin / "OrvoPlayer", m_folder / "OrvoPlayer");
        fs::copy_file(bin / "Player", m_folder / "Player");
        for (const char* lib : {"bass.so", "bass_sfx.so", "SQLibrary.so"}) {
            fs::copy_file(bin / "lib" / lib, m_folder / "lib" / lib);
        }
        fs::copy_file(bin / "Bin/res/index.skn", m_folder / "Bin/res/index.skn");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Runs the installed OrvoPlayer headless; its exit code (-1 when it did not end in time).
    int Run() {
        const pid_t pid = ::fork();
        // The child only sets its environment, redirects its streams and execs. _exit skips the
        // test process's exit handlers and destructors, and codes 126 (a redirect failed) and 127
        // (exec failed) tell those cases apart in the returned value.
        if (pid == 0) {
            ::setenv("ORVO_DISPLAY", "headless", 1);
            ::unsetenv("DISPLAY");
            ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
            const std::string err = (m_root / "stderr.txt").string();
            if (!std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
            const std::string out = (m_root / "stdout.txt").string();
            if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
            const std::string program = (m_folder / "OrvoPlayer").string();
            ::execl(program.c_str(), program.c_str(), "--ignored-argument", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // One 30-second budget covers the whole run, including the wait for the exit after
        // WM_CLOSE.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        // The program's window is registered in the runtime folder it was given: close it from there.
        const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
        // The old value is copied here because setenv may invalidate the pointer that getenv
        // returned.
        const std::string previous_runtime = saved_runtime ? saved_runtime : "";
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        bool closed = false;
        auto window_seen_at = std::chrono::steady_clock::now();
        // Polls with WNOHANG about every 10 ms until the child is reaped, so the window lookups
        // can run in between.
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            // After the close is posted, no more lookups are made; if PostMessageA fails, closed
            // stays false and the next pass tries again.
            if (!closed) {
                HWND window = FindWindowA("windowsorvo.win", nullptr);
                if (window && !m_window_seen) {
                    m_window_seen = true;
                    window_seen_at = std::chrono::steady_clock::now();
                }
                // Closed once the companion's command window is there too (or after a while without it),
                // so that the exit reaches the companion and no program outlives the test.
                const bool companion = FindWindowA("windowsorvo.dll", "peripheral") != nullptr;
                // Example: the window first appears at 2 s with no companion window, so WM_CLOSE
                // is posted on the first pass after 7 s.
                if (window &&
                    (companion || std::chrono::steady_clock::now() - window_seen_at > std::chrono::seconds(5))) {
                    closed = PostMessageA(window, WM_CLOSE, 0, 0) != FALSE;
                }
            }
            // On time-out the child is killed and then reaped, so no zombie is left behind.
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Restores the test process's own runtime variable so that later tests see it unchanged.
        if (saved_runtime)
            ::setenv("XDG_RUNTIME_DIR", previous_runtime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // A death by signal becomes 128 plus the signal number, for example 139 for SIGSEGV, so it
        // can never equal 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path m_root;
    fs::path m_folder;
    fs::path m_runtime;
    // Set the first time the window class is found, and never reset within a test.
    bool m_window_seen = false;
};

TEST_F(InstalledPlayer, RunsItsStartUpShowsItsWindowAndExitsWhenItCloses) {
    // A value changed by hand before the start survives it.
    fs::create_directories(m_folder / "Bin/config");
    {
        std::ofstream settings(m_folder / "Bin/config/Setting.ini", std::ios::binary);
        // CRLF line endings; Voice=64 differs from the first-start default of 50, which shows that
        // a hand-set value was kept.
        settings << "[Player]\r\nVoice=64\r\nPlayMode=2\r\n";
    }
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(m_window_seen);
    for (const char* folder : {"Lrc", "Album", "My Music", "Bin/List", "Bin/config"}) {
        EXPECT_TRUE(fs::is_directory(m_folder / folder)) << folder;
    }
    EXPECT_TRUE(fs::exists(m_folder / "Bin/List/data_music.db"));
    const std::string background = ReadFile(m_folder / "Bin/res/Default.do");
    ASSERT_GE(background.size(), 3u);
    // FF D8 FF is the start of a JPEG file.
    EXPECT_EQ(background.substr(0, 3), "\xFF\xD8\xFF");
    const std::string settings = ReadFile(m_folder / "Bin/config/Setting.ini");
    EXPECT_NE(settings.find("Voice=64\r\n"), std::string::npos);
    EXPECT_NE(settings.find("PlayMode=2\r\n"), std::string::npos);
    // Keys the start-up adds must appear next to the values that were preserved.
    EXPECT_NE(settings.find("Version=4.0\r\n"), std::string::npos);
    EXPECT_NE(settings.find("Mui=0\r\n"), std::string::npos);
}

TEST_F(InstalledPlayer, FirstStartWritesTheFortyDefaults) {
    ASSERT_EQ(Run(), 0);
    const std::string settings = ReadFile(m_folder / "Bin/config/Setting.ini");
    size_t keys = 0;
    // Counts '=' characters, which matches the key count only while no value contains '='.
    for (size_t at = settings.find('='); at != std::string::npos; at = settings.find('=', at + 1)) ++keys;
    EXPECT_EQ(keys, 40u) << settings;
    EXPECT_NE(settings.find("Voice=50\r\n"), std::string::npos);
}

TEST_F(InstalledPlayer, MissingCompanionIsNamedOnStandardError) {
    fs::remove(m_folder / "Player");
    ASSERT_EQ(Run(), 0);
    const std::string errors = ReadFile(m_root / "stderr.txt");
    // The message names the companion as "PlayeR.exe"; the next check confirms that the real path
    // is printed as well.
    EXPECT_NE(errors.find("错误!: 无法加载PlayeR.exe文件"), std::string::npos) << errors;
    EXPECT_NE(errors.find((m_folder / "Player").string()), std::string::npos) << errors;
    // The start-up stops before it creates the song database.
    EXPECT_FALSE(fs::exists(m_folder / "Bin/List/data_music.db"));
}

}  // namespace
