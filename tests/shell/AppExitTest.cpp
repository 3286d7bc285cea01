// The exit and the fade-out: what the audio library is asked, what the settings file holds, the
// companion's end, and an exit reached from the main window's own destruction.

#include "shell/AppExit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "TrayTestEnv.h"
#include "common/WindowSearch.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "library/SongDatabase.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/testing/ThreadWait.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/Startup.h"
#include "shell/TaskbarButton.h"

namespace {

using orvo::test::RunInChild;
using orvo::test::StandInWindow;
using orvo::test::TestInstallation;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The exit in a child, with the state a run would leave: the database open, a channel, settings.
int ExitInChild(const TestInstallation& installation, const char* channel_state) {
    ::setenv("ORVO_FAKE_BASS_ACTIVE", channel_state, 1);
    return RunInChild([&] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder(installation.folder());
        ToolkitStartup();
        std::filesystem::create_directories(installation.Path("Bin/List"));
        std::filesystem::create_directories(installation.Path("Bin/config"));
        (void)orvo::library::OpenSongDatabase();
        TitleTexts[3] = "4.0";
        PlayerState.mode = PlayMode::Shuffle;
        PlayerState.mui = 7;
        CurrentVolume = 33;
        BkgColorText = "x y";
        ChannelHandle = 7;
        ExitApplication();
    });
}

TEST(AppExit, WhilePlayingTheChannelIsSilencedStoppedAndFreedAndTheSettingsSaved) {
    TestInstallation installation;
    StandInWindow companion;
    ASSERT_TRUE(companion.Start({"windowsorvo.dll", "peripheral", "", 0}));
    ASSERT_NE(companion.WaitForWindow(), nullptr);
    ASSERT_EQ(ExitInChild(installation, "1"), 0);
    const std::vector<std::string> want = {
        "ChannelIsActive 7", "ChannelSetAttribute 7 2 0", "ChannelStop 7", "MusicFree 7", "StreamFree 7", "Free"};
    EXPECT_EQ(Lines(installation.AudioLog()), want);
    EXPECT_EQ(installation.Read("Bin/config/Setting.ini"),
              "[Player]\r\nPlayMode=4\r\nVoice=33\r\nVersion=4.0\r\nBkgColor=x y\r\n[Setting]\r\nMui=7\r\n");
    const auto received = companion.WaitForMessages(1, WM_DESTROY);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wparam, 0u);
    EXPECT_EQ(received[0].lparam, 0);
    EXPECT_EQ(companion.WaitForExit(), 0);
}

// A settings file that another process keeps locked does not hold the exit: the five keys get one
// bounded last wait, the log names them as lost, and the file is left to its holder.
TEST(AppExit, ASettingsFileHeldPastTheLastWaitCostsTheKeysWithALogLineNotTheExit) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/config"));
    const std::string path = installation.Path("Bin/config/Setting.ini");
    std::ofstream(path, std::ios::binary) << "[Player]\r\nVoice=50\r\n";
    const orvo::kernel::UniqueFd held(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    const std::string log = installation.temp() / "orvo.log";
    orvo::SetLogTarget(log);
    const int code = ExitInChild(installation, "3");
    orvo::SetLogTarget("");
    EXPECT_EQ(code, 0) << "the exit ended";
    EXPECT_EQ(installation.Read("Bin/config/Setting.ini"), "[Player]\r\nVoice=50\r\n");
    const std::string lines = TestInstallation::ReadNative(log);
    EXPECT_NE(lines.find("5 kept changes are lost: Player/PlayMode Player/Voice Player/Version Setting/Mui "
                         "Player/BkgColor"),
              std::string::npos)
        << lines;
}

TEST(AppExit, WhilePausedNothingIsStoppedOrFreedAndNoCompanionIsNeeded) {
    TestInstallation installation;
    ASSERT_EQ(ExitInChild(installation, "3"), 0);
    EXPECT_EQ(Lines(installation.AudioLog()), std::vector<std::string>{"ChannelIsActive 7"});
    EXPECT_NE(installation.Read("Bin/config/Setting.ini").find("Voice=33"), std::string::npos);
}

// The process's state letter from /proc ('T' stopped, 'Z' ended and not yet reaped), 0 when it is gone.
char ProcessState(DWORD pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? 0 : text[name_end + 2];
}

// The exit of a process that started the companion itself (a stand-in window of this executable as
// the installation's "Player"), with the companion in the case's state: one that takes its exit
// command ends by itself; one that is stopped, with room in its queue or with its queue full, is
// ended by the exit with one log line; the exit ends with 0 either way.
TEST(AppExit, TheCompanionThatWasStartedNeverOutlivesTheExit) {
    struct Case {
        const char* name;
        bool stop;
        bool fill_queue;
        std::vector<std::string> log_lines;  // none: the companion ends by itself
    };
    for (const Case& c :
         {Case{"takes its command", false, false, {}},
          {"stopped", true, false, {"exit: the companion did not end within 3000 ms of its exit command: ended it"}},
          {"stopped, queue full",
           true,
           true,
           {"exit: the exit command did not reach the companion (error 1816)",
            "exit: the companion could not be given its exit command: ended it"}}}) {
        SCOPED_TRACE(c.name);
        // The companion outlives the program's process: it comes to this one, which reaps it.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        TestInstallation installation;
        {
            std::ofstream player(installation.Path("Player"));
            player << "#!/bin/sh\nexec \"" << std::filesystem::read_symlink("/proc/self/exe").string()
                   << "\" --gtest_filter=StandIn.Peer\n";
        }
        const std::string standin_log = installation.temp() / "standin.log";
        const std::string go = installation.temp() / "go";
        const std::string log = installation.temp() / "orvo.log";
        const pid_t program = orvo::test::StartInChild([&] {
            orvo::test::StartProgramInChild(installation, standin_log, log);
            std::filesystem::create_directories(installation.Path("Bin/config"));
            if (!StartCompanion()) ::_exit(3);
            if (!orvo::testing::WaitUntil([&] { return std::filesystem::exists(go); })) ::_exit(4);
            ExitApplication();
        });
        HWND window = nullptr;
        ASSERT_TRUE(orvo::testing::WaitUntil([&] {
            window = FindWindowByTitlePart("peripheral", "windowsorvo.dll");
            return window != nullptr;
        }));
        DWORD companion = 0;
        GetWindowThreadProcessId(window, &companion);
        ASSERT_NE(companion, 0u);
        if (c.stop) {
            ::kill(static_cast<pid_t>(companion), SIGSTOP);
            ASSERT_TRUE(orvo::testing::WaitUntil([&] { return ProcessState(companion) == 'T'; }));
        }
        if (c.fill_queue) {
            // Full means a post fails again after a pause too (one that failed for a passing reason
            // would leave room for the exit command).
            ASSERT_TRUE(orvo::testing::WaitUntil([&] {
                for (int i = 0; i < 100000 && PostMessageA(window, 521, 0, 0);) ++i;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return !PostMessageA(window, 521, 0, 0) && GetLastError() == ERROR_NOT_ENOUGH_QUOTA;
            }));
        }
        std::ofstream(go).put('1');
        EXPECT_EQ(orvo::test::WaitForChild(program), 0);
        const bool ended = orvo::testing::WaitUntil([&] {
            return ::waitpid(static_cast<pid_t>(companion), nullptr, WNOHANG) == static_cast<pid_t>(companion) ||
                   ProcessState(companion) == 0;
        });
        EXPECT_TRUE(ended) << "the companion outlived the program";
        if (!ended) {
            ::kill(static_cast<pid_t>(companion), SIGKILL);
            ::waitpid(static_cast<pid_t>(companion), nullptr, 0);
        }
        const std::string logged = TestInstallation::ReadNative(log);
        for (const std::string& line : c.log_lines) EXPECT_NE(logged.find(line), std::string::npos) << logged;
        if (c.log_lines.empty()) {
            EXPECT_EQ(logged.find("exit:"), std::string::npos) << logged;
            EXPECT_NE(TestInstallation::ReadNative(standin_log).find("msg 2 0 0"), std::string::npos);
        }
    }
}

std::string s_visible_at_end;  // the file where the exit's child writes whether its window showed

void WriteWhetherTheWindowShows() {
    std::ofstream(s_visible_at_end) << (IsWindowVisible(MainWindowHandle) ? "shown" : "hidden");
}

// The exit of a program whose taskbar button shows a song's progress: the dock's last word is that
// no progress shows, and the window (which the exit does not destroy here) has gone from the screen.
TEST(AppExit, TheLauncherEntryShowsNoProgressAndTheWindowIsGoneAfterTheExit) {
    orvo::test::StartTrayTests();
    orvo::test::TrayDesktop().Reset();
    TestInstallation installation;
    s_visible_at_end = installation.temp() / "visible";
    const int code = RunInChild([&] {
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder(installation.folder());
        std::filesystem::create_directories(installation.Path("Bin/config"));
        MainWindowHandle = orvo::test::CreateRecordingWindow();
        ShowWindow(MainWindowHandle, SW_SHOW);
        TaskbarButton::s_init_succeeded = false;
        MainTaskbarButton.Init(MainWindowHandle);
        MainTaskbarButton.SetProgressState(TBPF_NORMAL);
        MainTaskbarButton.SetProgressValue(500, 1000);
        orvo::process::AtOwnEnd(&WriteWhetherTheWindowShows);
        ExitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TestInstallation::ReadNative(s_visible_at_end), "hidden");
    ASSERT_TRUE(orvo::test::TrayDesktop().WaitForLauncherUpdates(2));
    const auto updates = orvo::test::TrayDesktop().LauncherUpdates();
    EXPECT_TRUE(updates.front().visible);
    EXPECT_TRUE(updates.back().has_visible);
    EXPECT_FALSE(updates.back().visible);
}

std::int32_t ExitOnDestroy(HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_DESTROY) ExitApplication();
    return 0;
}

TEST(AppExit, ExitFromTheMainWindowsOwnDestructionEndsCleanly) {
    TestInstallation installation;
    const int code = RunInChild([&] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder(installation.folder());
        ToolkitStartup();
        SkinWindowOptions options;
        options.class_name = NewWideText("windowsorvo.win");
        if (!MainWindow.Create(options)) ::_exit(3);
        MainWindowHandle = MainWindow.Hwnd();
        MainWindow.SetHandlers(std::nullopt, ExitOnDestroy, std::nullopt);
        SendMessageW(MainWindowHandle, WM_CLOSE, 0, 0);
        ::_exit(4);  // the close should have ended the process
    });
    EXPECT_EQ(code, 0);
}

// What the worker of the next test shares with its SQL function.
std::string s_audio_log_path;
std::atomic<bool> s_worker_inside{false};
pid_t s_exit_thread = 0;

void AppendLine(const std::string& path, const std::string& line) {
    std::ofstream(path, std::ios::app) << line << "\n";
}

// pace(n): n; at row 100 it holds the worker's Step until the exit has freed the audio library (the
// last step before the database is closed) and its thread is asleep, waiting in Close for the call.
void PaceFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const int n = SongDatabase.ValueInt(values[0]);
    if (n == 100) {
        s_worker_inside = true;
        orvo::testing::WaitUntil(
            [] { return TestInstallation::ReadNative(s_audio_log_path).find("Free\n") != std::string::npos; });
        if (!orvo::testing::WaitUntilThreadSleeps(s_exit_thread, std::chrono::seconds(10))) {
            AppendLine(s_audio_log_path, "the exit did not wait");
        }
        AppendLine(s_audio_log_path, "database call ends");
    }
    SongDatabase.ResultInt(context, n);
}

// The group loader steps through a large query while the exit closes the song database: the exit
// stops the audio first, Close waits for the worker's call, the process ends with 0 and no later call
// of the worker reaches the closed connection.
TEST(AppExit, AWorkerInsideALargeQueryWhileTheExitClosesTheDatabase) {
    TestInstallation installation;
    s_audio_log_path = installation.audio_log_path();
    ::setenv("ORVO_FAKE_BASS_ACTIVE", "1", 1);
    const int code = RunInChild([&] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder(installation.folder());
        ToolkitStartup();
        std::filesystem::create_directories(installation.Path("Bin/List"));
        std::filesystem::create_directories(installation.Path("Bin/config"));
        if (!orvo::library::OpenSongDatabase()) ::_exit(3);
        if (!SongDatabase.Exec("create table big (n integer); with recursive c(n) as (select 1 union all "
                               "select n + 1 from c where n < 5000) insert into big select n from c") ||
            !SongDatabase.CreateFunction("pace", 1, nullptr, PaceFunction)) {
            ::_exit(3);
        }
        s_exit_thread = orvo::testing::CurrentThreadId();
        std::thread([] {
            SqliteDatabase::Statement query = SongDatabase.Prepare("select pace(n) from big order by n");
            while (SongDatabase.Step(query)) {
            }
            (void)SongDatabase.Finalize(query);
            SqliteDatabase::Statement next = SongDatabase.Prepare("select count(*) from big");
            AppendLine(s_audio_log_path, next ? "next call succeeded" : "next call failed");
        }).detach();
        if (!orvo::testing::WaitUntil([] { return s_worker_inside.load(); })) ::_exit(6);
        ChannelHandle = 7;
        ExitApplication();
    });
    ASSERT_EQ(code, 0);
    std::vector<std::string> lines = Lines(installation.AudioLog());
    // The worker may or may not get to its next call before the process ends; it never succeeds.
    if (!lines.empty() && lines.back().starts_with("next call")) {
        EXPECT_EQ(lines.back(), "next call failed");
        lines.pop_back();
    }
    const std::vector<std::string> want = {
        "ChannelIsActive 7", "ChannelSetAttribute 7 2 0", "ChannelStop 7", "MusicFree 7", "StreamFree 7", "Free",
        "database call ends"};
    EXPECT_EQ(lines, want);
}

// ---- the fade ----------------------------------------------------------------------------------

class FadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::clock::UseManual();
        orvo::path::SetProgramFolder(m_installation.folder());
        ChannelHandle = 7;
    }
    void TearDown() override { orvo::path::SetProgramFolder(""); }

    // The volumes set, in percent.
    std::vector<int> Volumes() const {
        std::vector<int> volumes;
        for (const std::string& line : Lines(m_installation.AudioLog())) {
            unsigned channel = 0, attribute = 0;
            float value = 0;
            if (std::sscanf(line.c_str(), "ChannelSetAttribute %u %u %f", &channel, &attribute, &value) == 3) {
                volumes.push_back(static_cast<int>(value * 100.0f + 0.5f));
            }
        }
        return volumes;
    }
    TestInstallation m_installation;
};

TEST_F(FadeTest, TwentyStepsDownToZeroLeavingTheVolumeAlone) {
    struct Case {
        int32_t volume;
        std::vector<int> want;
    };
    const Case cases[] = {
        {50, {47, 45, 42, 40, 37, 35, 32, 30, 27, 25, 22, 20, 17, 15, 12, 10, 7, 5, 2, 0}},
        {0, std::vector<int>(20, 0)},
        {100, {95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0}},
    };
    for (const Case& c : cases) {
        std::remove(m_installation.audio_log_path().c_str());
        CurrentVolume = c.volume;
        const uint64_t start = orvo::clock::NowMs();
        FadeOutSong();
        EXPECT_EQ(Volumes(), c.want) << c.volume;
        EXPECT_EQ(CurrentVolume, c.volume);
        EXPECT_GE(orvo::clock::NowMs() - start, 200u) << "20 waits of 10 ms on the kernel clock";
    }
}

int s_posted = 0;
int s_timer_ticks = 0;
LRESULT FadeWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER + 1) {
        ++s_posted;
        FadeOutSong();  // a song change asked for from inside the fade
        return 0;
    }
    if (message == WM_TIMER) {
        ++s_timer_ticks;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(FadeTest, MessagesAndTimersAreHandledDuringTheFadeAndANestedFadeReturnsAtOnce) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FadeWindowProc;
    wc.lpszClassName = u"Test.Fade";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"Test.Fade", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetTimer(window, 1, 50, nullptr);
    PostMessageW(window, WM_USER + 1, 0, 0);
    CurrentVolume = 50;
    FadeOutSong();
    EXPECT_EQ(s_posted, 1);
    EXPECT_GE(s_timer_ticks, 3);
    EXPECT_EQ(Volumes().size(), 20u) << "the nested fade set no volume";
    KillTimer(window, 1);
    DestroyWindow(window);
}

}  // namespace
