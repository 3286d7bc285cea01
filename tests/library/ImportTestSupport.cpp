/*
 * Test support for the library tests. It starts a headless UI environment once, pumps messages
 * until a condition holds, and provides FakeViews, which binds the group-list, album-grid, header,
 * audio and dialog services to in-memory lists. FakeViews records each view change as a text in
 * changes and counts each service call made off the UI thread. SongDatabaseFixture opens a new
 * song database in a temporary program folder; its TearDown first drains the UI task queue, then
 * closes the database, removes the folder and expects that count to be zero. The FakeViews
 * destructor resets the services, so no bound lambda keeps the destroyed object's this.
 */
#include "ImportTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/HeaderTexts.h"

namespace orvo::test {

void StartImportTestEnvironment() {
    // The static local runs this setup once per process. Later calls only assert the stored result
    // of UiTaskQueue::Attach.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        ToolkitStartup();
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        return UiTaskQueue::Attach();
    }();
    ASSERT_TRUE(started);
}

// The condition is checked before each pass, so a condition that already holds returns true
// without pumping. Each pass drains all pending messages, then sleeps 1 ms. False is returned once
// the limit has passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MSG msg{};
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

FakeViews::FakeViews() {
    LibraryServices& s = GetLibraryServices();
    GroupListServices& g = s.group_list;
    // Rows are 1-based. An out-of-range row reads as an empty string or 0, and writes to it are
    // ignored.
    const auto row_ok = [this](std::int32_t row) {
        return row >= 1 && row <= static_cast<std::int32_t>(groups.size());
    };
    g.HasTitle = [this](const std::string& title) {
        // Reads only call Checked, while changes go through Note, which also checks the thread. So
        // changes lists only the changes.
        Checked();
        for (const FakeGroup& group : groups) {
            if (group.title == title) return true;
        }
        return false;
    };
    g.AddItem = [this](const std::string& table) {
        Note("AddItem " + table);
        // The title is deciphered from the table name, so a table made by GroupTableName shows the
        // name it was made from.
        groups.push_back(FakeGroup{GroupNameFromTable(table, kGroupNameKey), table, {}});
    };
    g.Update = [this] { Note("GroupUpdate"); };
    g.RenameGroup = [this, row_ok](std::int32_t row, const std::string& name) {
        Note("RenameGroup " + std::to_string(row) + " " + name);
        if (row_ok(row)) groups[row - 1].title = name;
    };
    g.GetCurrent = [this] {
        Checked();
        return current;
    };
    g.GetTitle = [this, row_ok](std::int32_t row) {
        Checked();
        return row_ok(row) ? groups[row - 1].title : std::string();
    };
    g.GetTable = [this, row_ok](std::int32_t row) {
        Checked();
        return row_ok(row) ? groups[row - 1].table : std::string();
    };
    g.Count = [this] {
        Checked();
        return static_cast<std::int32_t>(groups.size());
    };
    g.SongRefCount = [this, row_ok](std::int32_t row) {
        Checked();
        return row_ok(row) ? static_cast<std::int32_t>(groups[row - 1].refs.size()) : 0;
    };
    g.TotalSongRefs = [this] {
        Checked();
        std::int32_t n = 0;
        for (const FakeGroup& group : groups) n += static_cast<std::int32_t>(group.refs.size());
        return n;
    };
    g.LikedSongRefs = [this] {
        Checked();
        std::int32_t n = 0;
        for (const FakeGroup& group : groups) {
            // A reference counts as liked only when its rating is 5.
            for (const GroupSongRef& ref : group.refs) n += ref.rating == 5 ? 1 : 0;
        }
        return n;
    };
    g.AddSongRef = [this, row_ok](std::int32_t row, const GroupSongRef& ref) {
        Note("AddSongRef " + std::to_string(row) + " " + std::to_string(ref.id) + " " + ref.path);
        if (row_ok(row)) groups[row - 1].refs.push_back(ref);
    };
    g.HasSongPath = [this](const std::string& path) {
        Checked();
        for (const FakeGroup& group : groups) {
            for (const GroupSongRef& ref : group.refs) {
                if (ref.path == path) return true;
            }
        }
        return false;
    };
    g.SongPaths = [this] {
        Checked();
        std::vector<std::string> paths;
        for (const FakeGroup& group : groups) {
            for (const GroupSongRef& ref : group.refs) paths.push_back(ref.path);
        }
        return paths;
    };

    AlbumGridServices& a = s.album_grid;
    a.FindAlbum = [this](const std::string& album) {
        Checked();
        for (size_t i = 0; i < tiles.size(); ++i) {
            // The result is the 1-based tile number, or 0 when no tile has that album.
            if (tiles[i].album == album) return static_cast<std::int32_t>(i + 1);
        }
        return 0;
    };
    a.AddAlbum = [this](const std::string& table, const std::string& album, const std::string& singer,
                        const std::optional<StoredPicture>& cover, std::int32_t number) {
        Note("AddAlbum " + album);
        tiles.push_back(FakeTile{table, album, singer, cover, number, {}});
        // The new tile's 1-based number is what AddSong later takes.
        return static_cast<std::int32_t>(tiles.size());
    };
    a.AddSong = [this](std::int32_t tile, const SongEntry& song) {
        Note("AddSong " + std::to_string(tile) + " " + std::to_string(song.id));
        // A song for a tile that does not exist is dropped, and false is returned.
        if (tile < 1 || tile > static_cast<std::int32_t>(tiles.size())) return false;
        tiles[tile - 1].songs.push_back(song);
        return true;
    };
    a.Update = [this] { Note("AlbumUpdate"); };
    a.Clear = [this] {
        Note("AlbumClear");
        tiles.clear();
    };
    a.AlbumCount = [this] {
        Checked();
        return static_cast<std::int32_t>(tiles.size());
    };
    a.SongCount = [this] {
        Checked();
        std::int32_t n = 0;
        for (const FakeTile& tile : tiles) n += static_cast<std::int32_t>(tile.songs.size());
        return n;
    };

    // The texts as the main window composes them.
    s.headers.ShowGroupAlbumsHeader = [this](std::int32_t albums, std::int32_t songs, const std::string& title) {
        // Both header forms record the same "AlbumHeader" change and overwrite the same text.
        Note("AlbumHeader");
        album_header = GroupAlbumsHeaderText(albums, songs, title);
    };
    s.headers.ShowAllAlbumsHeader = [this](std::int32_t albums) {
        Note("AlbumHeader");
        album_header = AllAlbumsHeaderText(albums);
    };
    s.headers.SetLikedTabCount = [this](std::int32_t songs) {
        Note("Tab 2");
        tabs[2] = LikedTabText(songs);
    };
    s.headers.SetAllSongsTabCount = [this](std::int32_t songs) {
        Note("Tab 3");
        tabs[3] = AllSongsTabText(songs);
    };
    s.headers.ShowBalloon = [this](const std::string& title, const std::string& text, BalloonKind kind) {
        Note("Balloon");
        // The kind is stored as an integer, so tests compare it with plain numbers such as 3.
        balloons.push_back(Balloon{title, text, static_cast<std::int32_t>(kind)});
    };

    // The length probe runs on the scan thread too: it only reads its settings.
    s.audio.Open = [this](const std::string& path) -> DWORD {
        // probes counts every open, including opens of paths listed as unreadable.
        ++probes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // While hold is set, the probe waits, at most 20 s, so a test can keep a scan busy inside
        // a measurement.
        while (hold && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const std::string& bad : unreadable) {
            if (bad == path) return 0;
        }
        struct stat st {};
        const std::string native = orvo::path::ToNativePath(path);
        // An existing non-empty file gets channel 7, and a missing or empty file gets 0, as an
        // unplayable file would.
        return ::stat(native.c_str(), &st) == 0 && st.st_size > 0 ? 7u : 0u;
    };
    // With channel 0 the length is the all-ones value. With any other channel the byte count is
    // ignored and the test's seconds value is returned, so a readable file with seconds = 2
    // measures 2 s.
    s.audio.GetLength = [](DWORD channel) -> QWORD { return channel ? 1000u : static_cast<QWORD>(-1); };
    s.audio.BytesToSeconds = [this](DWORD channel, QWORD) { return channel ? seconds : -1.0; };
    s.audio.FreeChannel = [](DWORD) {};

    s.dialogs.BrowseForFolder = [this](const std::string& title) {
        Checked();
        dialog_titles.push_back(title);
        // The title is recorded, and the test's prepared answer is returned.
        return folder_answer;
    };
    s.dialogs.OpenFiles = [this](HWND, const std::string& title, const std::string& filter, const std::string&,
                                 std::size_t buffer_size) {
        Checked();
        dialog_titles.push_back(title);
        last_filter = filter;
        // The filter and buffer size are kept so tests can check what the caller asked for.
        last_buffer_size = buffer_size;
        return open_answer;
    };
    s.dialogs.MainWindow = [] { return HWND{}; };
}

FakeViews::~FakeViews() {
    // Every service is replaced by a default-constructed one, dropping the lambdas that capture
    // this.
    GetLibraryServices() = LibraryServices{};
}

std::int32_t FakeViews::AddGroup(const std::string& table) {
    // Unlike AddItem, this records no change, so setting up a group leaves changes empty.
    groups.push_back(FakeGroup{GroupNameFromTable(table, kGroupNameKey), table, {}});
    return static_cast<std::int32_t>(groups.size());
}

void FakeViews::Note(const std::string& change) {
    Checked();
    changes.push_back(change);
}

void FakeViews::Checked() {
    if (!UiTaskQueue::IsUiThread()) ++calls_off_ui_thread;
}

void SongDatabaseFixture::SetUp() {
    StartImportTestEnvironment();
    const std::string library = SqliteLibraryPath();
    // mkdtemp replaces the XXXXXX in the buffer in place, giving each test its own folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-import-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    // Bin/List holds the database, and Album holds the cover cache files the grid looks up.
    std::filesystem::create_directories(m_folder + "/Bin/List");
    std::filesystem::create_directories(m_folder + "/Album");
    // The program folder points at the temporary folder, so program-relative paths such as the
    // Album folder resolve inside it.
    orvo::path::SetProgramFolder(m_folder);
    ASSERT_TRUE(SongDatabase.Open(m_folder + "/Bin/List/data_music.db", true, "plorvex", true, true, library));
}

void SongDatabaseFixture::TearDown() {
    // Tasks still queued by a worker run before the database closes and the folder is removed, and
    // their calls are counted in the check below.
    PumpUntil([] { return UiTaskQueue::PendingCount() == 0; });
    SongDatabase.Close();
    orvo::path::SetProgramFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    EXPECT_EQ(m_views.calls_off_ui_thread, 0);
}

std::int32_t SongDatabaseFixture::MakeGroup(const char* utf8_name) {
    // Each call enciphers with a new random salt, creates the table, and adds the row without
    // recording a change. It returns the 1-based row.
    const std::string table = GroupTableName(Gbk(utf8_name), kGroupNameKey);
    std::string error;
    EXPECT_TRUE(CreateGroupTable(table, error)) << error;
    return m_views.AddGroup(table);
}

std::vector<std::vector<std::string>> SongDatabaseFixture::Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    // Every row is read as kGroupSongColumnCount text columns.
    ScopedStatement select(SongDatabase, SongDatabase.Prepare("select * from \"" + table + "\""));
    while (SongDatabase.Step(select.get())) {
        std::vector<std::string> row;
        for (int c = 0; c < kGroupSongColumnCount; ++c) row.push_back(SongDatabase.ColumnText(select.get(), c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void SongDatabaseFixture::InsertSong(const std::string& table, int id, const std::string& path,
                                     const std::string& album, const std::string& singer, int rating) {
    std::string error;
    // Parameter ?1 is the id, ?2 the path, ?3 the album, ?4 the singer, ?5 the rating and ?6 the
    // time "03:00"; the other columns are literals.
    ASSERT_TRUE(SongDatabase.ExecWithParams(
        "insert into \"" + table + "\" values (?1,'t',?6,?2,'v',?5,'3',?4,'0','2',?3,'0','j','1999','pop')",
        {std::to_string(id), path, album, singer, std::to_string(rating), "03:00"}, &error))
        << error;
}

}  // namespace orvo::test
