// The main window after a change of a large library, on the headless display with the window built as
// the player builds it: 20 groups of 500 songs (10,000), 300 albums of 300 artists with a 300 x 300
// JPEG picture each in the "Album" cache, every tenth song liked. Timed on the UI thread, from the
// event to its return:
// - a like and a deleted row on the "所有歌曲" page and on an album's page, as the window handles them
//   now (the change, then the window reads the library again), next to the change alone as the window
//   handled it before (the like: the row's toggle; the delete: the row removed, the tab counts and the
//   header mended);
// - the refresh alone on the album page of every group.
// Goal: a like or a delete < 100 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/WindowHooks.h"
#include "shell/GroupLoading.h"
#include "shell/LibraryRefresh.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/ShellGlobals.h"
#include "shell/Startup.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 20;
constexpr int kSongsPerGroup = 500;
constexpr int kAlbums = 300;
constexpr int kPictureSide = 300;

using orvo::cp::Utf8ToAnsi;

std::string Singer(int album) {
    return Utf8ToAnsi("歌手 ") + std::to_string(album);
}

// A photo-like picture: gradients with a little noise, so the JPEG is about as large as a real one.
std::string ArtistPicture(int seed) {
    orvo::codec::Image image;
    if (!image.Allocate(kPictureSide, kPictureSide)) return {};
    std::uint32_t noise = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (int y = 0; y < kPictureSide; ++y) {
        for (int x = 0; x < kPictureSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t n = (noise >> 16) & 15;
            const std::uint32_t r = (x + seed * 7 + n) & 255, g = (y + seed * 13 + n) & 255, b = (x + y + n) & 255;
            image.Row(y)[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    std::vector<std::uint8_t> jpeg;
    if (!orvo::codec::EncodeJpeg(image, 85, &jpeg)) return {};
    const orvo::Bytes stored = orvo::skin::SwapMarkedBytes(jpeg);
    return std::string(stored.begin(), stored.end());
}

void MakeLibrary() {
    const std::string folder = orvo::path::ProgramFolder();
    std::size_t picture_bytes = 0;
    for (int album = 0; album < kAlbums; ++album) {
        const std::string picture = ArtistPicture(album);
        picture_bytes += picture.size();
        if (!orvo::file::WriteWholeFile(CacheFilePath(folder, CacheKind::Picture, Singer(album)), picture)) {
            std::fprintf(stderr, "an artist picture was not written\n");
        }
    }
    std::fprintf(stderr, "artist pictures: %d, %zu bytes on average\n", kAlbums, picture_bytes / kAlbums);
    SongDatabase.Begin();
    int song = 0;
    for (int group = 0; group < kGroups; ++group) {
        const std::string table = GroupTableName(Utf8ToAnsi("分组 ") + std::to_string(group), kGroupNameKey);
        std::string error;
        if (!CreateGroupTable(table, error)) std::fprintf(stderr, "a group table is not made: %s\n", error.c_str());
        const std::string insert =
            "insert into " + orvo::library::QuoteIdentifier(table) +
            " values (null, ?1, '03:21', ?2, ?1, ?3, '0', ?4, '0', '0', ?5, '0', '', '2020', 'pop')";
        for (int i = 0; i < kSongsPerGroup; ++i, ++song) {
            // Each group holds 15 albums of its own, 33 or 34 songs each.
            const int album = group * (kAlbums / kGroups) + i % (kAlbums / kGroups);
            const std::string n = std::to_string(song);
            (void)SongDatabase.ExecWithParams(
                insert, {Utf8ToAnsi("歌曲 ") + n, "/music/folder/" + n + ".mp3", song % 10 == 0 ? "5" : "0",
                         Singer(album), Utf8ToAnsi("专辑 ") + std::to_string(album)});
        }
    }
    SongDatabase.Commit();
}

void LayOutProgramFolder(const std::string& folder) {
    const fs::path built = fs::path(ORVO_BINARY_DIR) / "bin";
    for (const char* sub : {"Bin/res", "Bin/config", "Bin/List", "Album"})
        fs::create_directories(fs::path(folder) / sub);
    fs::copy_file(built / "Bin" / "res" / "index.skn", fs::path(folder) / "Bin" / "res" / "index.skn");
    fs::create_directory_symlink(built / "lib", fs::path(folder) / "lib");
    fs::create_directory_symlink(built / "Plugins", fs::path(folder) / "Plugins");
    std::ofstream settings(fs::path(folder) / "Bin" / "config" / "Setting.ini", std::ios::binary);
    settings << "[Player]\r\nVoice=80\r\nPlayMode=5\r\n[Setting]\r\nMui=2\r\nsound=0\r\nAlbumMin=0\r\n";
}

std::int32_t Event(Control& sender, std::int32_t event, std::int32_t value = 0) {
    return OnMainControlEvent(MainWindowHandle, sender.GetHandle(), event, value, 0, 0, 0, 0);
}

void RunStartupLoad() {
    HANDLE thread = StartThread(LoadGroupsThread, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        orvo::testing::PumpMessages();
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0 && !IsStartupLoadRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CloseHandle(thread);
}

// The main window over the library, once per process; the folder goes with the process.
void StartPlayer() {
    static const bool started = [] {
        const std::string folder =
            (fs::temp_directory_path() / ("orvo-refresh-bench-" + std::to_string(getpid()))).string();
        fs::remove_all(folder);
        LayOutProgramFolder(folder);
        orvo::path::SetProgramFolder(folder);
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        ToolkitStartup();
        (void)UiTaskQueue::Attach();
        if (!BuildMainWindow()) std::fprintf(stderr, "the main window was not built\n");
        MakeLibrary();
        RunStartupLoad();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(orvo::path::ProgramFolder(), ignored);
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return true;
    }();
    (void)started;
}

// The grid of every group behind the page, as after a start.
void ShowAllSongs() {
    Event(TabButton(MainTab::Albums), 1);
    Event(TabButton(MainTab::AllSongs), 1);
}
void ShowAnAlbum() {
    GroupListView.SetCurrent(3);
    Event(GroupListView, 18);
    MainAlbumGrid.Select(2);
    Event(MainAlbumGrid, 18);
}
void ShowEveryGroupsAlbums() {
    Event(TabButton(MainTab::Albums), 1);
}

// The like button of a row, pressed once per iteration (like and unlike in turn, so the library stays
// about as it was).
void Like(benchmark::State& state, void (*page)(), bool refresh) {
    StartPlayer();
    page();
    const std::int32_t row = SongListView.Count() / 2;
    SongListView.SetCurrent(row);
    for (auto _ : state) {
        if (refresh) {
            Event(SongListView, 605, row);
        } else {
            SongListView.ToggleLike(row, SongListView.GetText(row, "bm"), SongListView.GetValue(row, "id"));
        }
    }
}

void BM_LikeAllSongsBefore(benchmark::State& state) {
    Like(state, ShowAllSongs, false);
}
void BM_LikeAllSongsNow(benchmark::State& state) {
    Like(state, ShowAllSongs, true);
}
void BM_LikeAlbumBefore(benchmark::State& state) {
    Like(state, ShowAnAlbum, false);
}
void BM_LikeAlbumNow(benchmark::State& state) {
    Like(state, ShowAnAlbum, true);
}
BENCHMARK(BM_LikeAllSongsBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikeAllSongsNow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikeAlbumBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikeAlbumNow)->Unit(benchmark::kMillisecond);

// The delete button of a row; the song goes back into its table (same ID) and the page is shown again
// untimed between iterations.
void DeleteRow(benchmark::State& state, void (*page)(), bool refresh) {
    StartPlayer();
    for (auto _ : state) {
        state.PauseTiming();
        page();
        const std::int32_t row = SongListView.Count() / 2;
        const std::string table = SongListView.GetText(row, "bm");
        const std::int32_t id = SongListView.GetValue(row, "id");
        const std::string copy = "create temporary table kept as select * from " +
                                 orvo::library::QuoteIdentifier(table) + " where ID = " + std::to_string(id);
        (void)SongDatabase.Exec(copy);
        state.ResumeTiming();
        if (refresh) {
            Event(SongListView, 602, row);
        } else {
            // What a delete did before: the row, the tab counts and the header mended in place.
            if (MainAlbumGrid.DeleteSong(table, id, 0, 0)) {
                SongListView.RemoveRow(row);
                SongListView.Update();
                ManageGroups(GroupOperation::kTabCountsAndHeader, 0, {});
                MainAlbumHeader.SetCountText(std::to_string(MainAlbumGrid.SelectedSongCount()));
            }
        }
        state.PauseTiming();
        (void)SongDatabase.Exec("insert into " + orvo::library::QuoteIdentifier(table) + " select * from kept");
        (void)SongDatabase.Exec("drop table kept");
        RefreshLibraryViews();
        state.ResumeTiming();
    }
}

void BM_DeleteAllSongsRowBefore(benchmark::State& state) {
    DeleteRow(state, ShowAllSongs, false);
}
void BM_DeleteAllSongsRowNow(benchmark::State& state) {
    DeleteRow(state, ShowAllSongs, true);
}
void BM_DeleteAlbumRowBefore(benchmark::State& state) {
    DeleteRow(state, ShowAnAlbum, false);
}
void BM_DeleteAlbumRowNow(benchmark::State& state) {
    DeleteRow(state, ShowAnAlbum, true);
}
BENCHMARK(BM_DeleteAllSongsRowBefore)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteAllSongsRowNow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteAlbumRowBefore)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteAlbumRowNow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshOnEveryGroupsAlbums(benchmark::State& state) {
    StartPlayer();
    ShowEveryGroupsAlbums();
    for (auto _ : state) RefreshLibraryViews();
}
BENCHMARK(BM_RefreshOnEveryGroupsAlbums)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
