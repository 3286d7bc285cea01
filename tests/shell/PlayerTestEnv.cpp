/*
 * Sets up one shared player for the shell tests: a temporary program folder holding the built
 * skin, symlinked libraries and plug-ins and a prepared settings file, plus the headless display,
 * the manual clock, the main window, the audio and the tray icon. StartPlayerForTests must run
 * first, and it does its work only once per process. ResetPlayer returns that window to an empty,
 * stopped state between tests. AdvanceMs drives the manual clock, and the database helpers create,
 * read and drop song tables. A and U convert text between UTF-8 and the ANSI code page.
 */
#include "PlayerTestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WindowHooks.h"
#include "shell/GroupLoading.h"
#include "shell/MainWindow.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/Startup.h"
#include "shell/TrayIcon.h"

namespace fs = std::filesystem;

namespace orvo::test {

namespace {

// On destruction, removes the whole tree; the error_code overload keeps a missing or partly
// removed folder from throwing.
struct OwnedFolder {
    std::string path;
    ~OwnedFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
// the pattern; on failure this returns an empty string.
std::string MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvo-shell-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

// The settings are written with CRLF line ends, and the OFF value is in the ANSI code page; lib
// and Plugins are symlinked to the build output rather than copied.
void LayOutProgramFolder(const std::string& folder) {
    const fs::path built = fs::path(ORVO_BINARY_DIR) / "bin";
    fs::create_directories(fs::path(folder) / "Bin" / "res");
    fs::create_directories(fs::path(folder) / "Bin" / "config");
    fs::create_directories(fs::path(folder) / "Bin" / "List");
    fs::copy_file(built / "Bin" / "res" / "index.skn", fs::path(folder) / "Bin" / "res" / "index.skn");
    fs::create_directory_symlink(built / "lib", fs::path(folder) / "lib");
    fs::create_directory_symlink(built / "Plugins", fs::path(folder) / "Plugins");
    std::ofstream settings(fs::path(folder) / "Bin" / "config" / "Setting.ini", std::ios::binary);
    settings << "[Player]\r\nVoice=80\r\nPlayMode=5\r\nBkgColor=0\r\n"
             << "[Setting]\r\nMui=2\r\nsound=0\r\nspeSet=1\r\nAlbumMin=0\r\nStartWithWindows=0\r\n"
             << "[EQconfig]\r\nOFF=" << cp::Utf8ToAnsi("假") << "\r\nRQ1=3\r\nRQ2=abc\r\nEQ1=99\r\nEQ15=-4\r\n";
}

// Stays true until StartPlayerForTests records the strip's visibility.
bool s_badges_shown_at_start = true;

}  // namespace

bool BadgesShownAtStart() {
    return s_badges_shown_at_start;
}

const std::string& PlayerFolder() {
    // A function-local static, so the folder is made on the first call only, and every call
    // returns the same path.
    static const OwnedFolder folder{MakeFolder()};
    return folder.path;
}

void StartPlayerForTests() {
    // The lambda runs once per process, however many tests call this.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        // The process ends as the player does, without tearing its window's globals down one by one
        // (their destructors would run after the toolkit's own tables are gone); runs after gtest's
        // report, before the destructors of everything made so far.
        std::atexit([] {
            std::fflush(nullptr);
            // _Exit skips the remaining atexit handlers and static destructors, so the exit status
            // is taken from gtest's overall result instead of main's return value.
            std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        });
        // The folder is laid out and set as the program folder before the toolkit or window can
        // read from it.
        LayOutProgramFolder(PlayerFolder());
        orvo::path::SetProgramFolder(PlayerFolder());
        ToolkitStartup();
        if (!UiTaskQueue::Attach()) ADD_FAILURE() << "no UI task queue";
        if (!BuildMainWindow()) ADD_FAILURE() << "the main window was not built";
        // Read right after the window is built, before the audio and the tray icon are set up.
        s_badges_shown_at_start = MainBadgeStrip.Visible();
        InitAudio();
        MainTrayIcon.Add(MainWindowHandle, GetSkinFile("\\icons\\icon_32.ico"), TitleTexts[2]);
        orvo::testing::PumpMessages();
        return true;
    }();
    (void)started;
}

void ResetPlayer() {
    // The channel is stopped before it is freed; zeroing the handle leaves no freed channel for
    // later calls.
    MainAudioEngine.Stop(ChannelHandle);
    MainAudioEngine.FreeChannel(ChannelHandle);
    ChannelHandle = 0;
    SetPlayState(PlayStateCode::Stopped);
    ResetPlaybackController();
    SongListView.Clear();
    GroupListView.Clear();
    MainPlayQueue.Clear();
    CurrentIndex = PreviousIndex = NextIndex = 0;
    // No row is drawn as playing, and so none answers with play/pause and the heart.
    PlayingSongPath.clear();
    SongListView.SetPlayingPath({});
    MainPlayQueue.SetPlayingPath({});
    PlayerState.source = PlaySource::None;
    PlayerState.mode = PlayMode::Loop;
    // 80 matches the Voice=80 in the laid-out Setting.ini.
    CurrentVolume = 80;
    // Handles the messages queued by the clearing before the next test runs.
    orvo::testing::PumpMessages();
}

void AdvanceMs(std::uint64_t ms) {
    // The total rounds up to a multiple of 10. For example, ms=25 steps at done=0, 10 and 20, so
    // 30 ms pass; ms=0 advances nothing.
    for (std::uint64_t done = 0; done < ms; done += 10) orvo::testing::AdvanceAndPump(10);
}

std::string AddGroupTable(const std::string& name, std::initializer_list<SongRow> songs) {
    const std::string table = GroupTableName(A(name), kGroupNameKey);
    std::string error;
    EXPECT_TRUE(CreateGroupTable(table, error)) << error;
    for (const SongRow& song : songs) {
        // The placeholders are numbered, so ?7 binds the seventh value, the time. The path is
        // passed unconverted because it is already ANSI. A failed insert is reported but the loop
        // goes on.
        EXPECT_TRUE(SongDatabase.ExecWithParams(
            "insert into " + orvo::library::QuoteIdentifier(table) +
                A(" (歌曲名称, 歌曲时间, 歌曲路径, 评级, 播放次数, 歌手, 专辑, 是否错误, 播放最后记录)"
                  " values (?1, ?7, ?2, ?3, ?4, ?5, ?6, 0, '')"),
            {A(song.title), song.path, std::to_string(song.rating), std::to_string(song.play_count), A("歌手"),
             A(song.album), song.time},
            &error))
            << error;
    }
    return table;
}

void RunStartupLoad() {
    // Messages are pumped while waiting. The wait is bounded by the steady clock, not the manual
    // one, and ends once the thread has ended and no load is running.
    HANDLE thread = StartThread(LoadGroupsThread, nullptr);
    // On failure, ASSERT_NE returns from this function before the wait.
    ASSERT_NE(thread, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        orvo::testing::PumpMessages();
        // A zero timeout polls the thread's state without blocking.
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0 && !IsStartupLoadRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(IsStartupLoadRunning());
    CloseHandle(thread);
}

std::string ColumnOfFirstRow(const std::string& table, const std::string& column) {
    // Without an order by, the first row is whatever the query steps to first; the text is "" when
    // the table is empty.
    SqliteDatabase::Statement statement = SongDatabase.Prepare("select " + orvo::library::QuoteIdentifier(column) +
                                                               " from " + orvo::library::QuoteIdentifier(table));
    std::string text;
    if (SongDatabase.Step(statement)) text = SongDatabase.ColumnText(statement, 0);
    SongDatabase.Finalize(statement);
    return text;
}

void DropAllTables() {
    // All names are collected first, then dropped, so no table is dropped while the listing
    // statement is still stepping.
    std::vector<std::string> tables;
    const ScopedStatement statement(SongDatabase, SongDatabase.ListTables());
    while (SongDatabase.Step(statement.get())) tables.push_back(SongDatabase.ColumnText(statement.get(), 0));
    for (const std::string& table : tables) {
        if (!SongDatabase.Exec("drop table " + orvo::library::QuoteIdentifier(table))) ADD_FAILURE() << "a table stays";
    }
}

std::string NewBalloons() {
    // Shared across calls. For example, with 3 balloons and then 5, the second call returns only
    // entries 3 and 4.
    static size_t seen = 0;
    const std::vector<orvo::testing::BalloonState> balloons = orvo::testing::Balloons();
    std::string text;
    for (size_t i = seen; i < balloons.size(); ++i) text += U(balloons[i].title) + " " + U(balloons[i].text) + "\n";
    seen = balloons.size();
    return text;
}

std::string A(const std::string& utf8) {
    return cp::Utf8ToAnsi(utf8);
}
std::string U(const std::string& ansi) {
    return cp::AnsiToUtf8(ansi);
}

}  // namespace orvo::test
