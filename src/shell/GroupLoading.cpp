#include "shell/GroupLoading.h"

#include <atomic>
#include <string>
#include <vector>

#include "framework/UiTaskQueue.h"
#include "library/LibraryJob.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Log.h"
#include "library/GroupSongTable.h"
#include "shell/MainWindow.h"

namespace {

std::atomic<bool> s_startup_load_running{false};

constexpr int kColumnId = 0, kColumnTitle = 1, kColumnTime = 2, kColumnPath = 3, kColumnRating = 5,
              kColumnPlayCount = 6, kColumnSinger = 7, kColumnAlbum = 10, kColumnError = 11, kColumnLastPlayed = 12;
constexpr std::int32_t kLiked = 5;

// A song of a group as the group row keeps it.
struct SongRefRow {
    std::string path;
    std::int32_t id = 0;
    std::int32_t rating = 0;
};

std::vector<SongRefRow> ReadSongRefs(const std::string& table) {
    std::vector<SongRefRow> refs;
    SqliteDatabase::Statement statement =
        SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(table));
    if (!statement) {
        OrvoLog("shell", "a group table does not read");
        return refs;
    }
    while (SongDatabase.Step(statement)) {
        refs.push_back(SongRefRow{SongDatabase.ColumnText(statement, kColumnPath),
                                  SongDatabase.ColumnInt(statement, kColumnId),
                                  SongDatabase.ColumnInt(statement, kColumnRating)});
    }
    SongDatabase.Finalize(statement);
    return refs;
}

template <typename List>
void AddAlbumSongs(List& list, std::int32_t album) {
    const std::string table = MainAlbumGrid.SelectedTable();
    for (std::int32_t i = 1; i <= MainAlbumGrid.SelectedSongCount(); ++i) {
        list.AddItem(MainAlbumGrid.GetSongText(i, "title"), table, MainAlbumGrid.GetSongText(i, "gs"),
                     MainAlbumGrid.GetSongText(i, "path"), MainAlbumGrid.GetSongText(i, "time"),
                     MainAlbumGrid.GetSongValue(i, "id"), MainAlbumGrid.GetSongValue(i, "cw"),
                     MainAlbumGrid.GetSongValue(i, "pj"), MainAlbumGrid.GetSongValue(i, "cs"),
                     MainAlbumGrid.GetSongText(i, "zj"), MainAlbumGrid.GetSongText(i, "jl"), album);
    }
}

}  // namespace

bool IsStartupLoadRunning() { return s_startup_load_running.load(); }

void LoadAllGroups(bool reload) {
    std::int32_t row = 0;
    for (const std::string& table : ListGroupTables()) {
        ++row;
        if (!reload) GroupListView.AddItem(table);
        LoadGroupTable(row, table, reload);
    }
    ManageGroups(GroupOperation::kAlbumCountHeader, 0, {});
    if (!reload) ManageGroups(GroupOperation::kTabCounts, 0, {});
}

DWORD LoadGroupsThread(LPVOID parameter) {
    const auto reload = static_cast<std::int32_t>(reinterpret_cast<intptr_t>(parameter));
    s_startup_load_running = true;
    // A folder scan or file import asked for meanwhile is refused by the library.
    const bool marked = TryBeginLibraryJob(LibraryJob::kGroupLoading);
    const std::vector<std::string> tables = ListGroupTables();
    std::int32_t row = 0;
    for (const std::string& table : tables) {
        ++row;
        if (reload == 0) {
            UiTaskQueue::Post([row, table, refs = ReadSongRefs(table)] {
                GroupListView.AddItem(table);
                for (const SongRefRow& ref : refs) GroupListView.AddSongRef(row, ref.path, ref.id, ref.rating);
            });
        }
        // Reads here; its grid fill and the label follow on the UI thread, after the group's row.
        LoadGroupTable(row, table, true);
        ManageGroups(GroupOperation::kAlbumCountHeader);
    }
    UiTaskQueue::Post([reload, marked] {
        if (reload == 0) ManageGroups(GroupOperation::kTabCounts);
        GroupListView.Update();
        MainAlbumGrid.Update();
        if (marked) EndLibraryJob(LibraryJob::kGroupLoading);
        s_startup_load_running = false;
    });
    return 0;
}

void CopyListItems(ListCopyKind kind, std::int32_t album) {
    switch (kind) {
        case kCopyAlbum:
            if (MainAlbumGrid.SelectedSongCount() > 0) {
                SongListView.Clear();
                AddAlbumSongs(SongListView, MainAlbumGrid.Select());
            }
            SongListView.Update();
            break;
        case kCopyLiked:
        case kCopyAllSongs:
            SongListView.Clear();
            CollectSongs(kind, album);
            SongListView.Update();
            break;
        case kCopyAlbumToQueue:
            if (MainAlbumGrid.SelectedSongCount() > 0) {
                AddAlbumSongs(MainPlayQueue, MainAlbumGrid.Select());
                MainPlayQueue.Update();
                QueueCountLabel().SetTextAnsi(std::to_string(MainPlayQueue.Count()));
            }
            break;
        default: break;
    }
}

void CollectSongs(ListCopyKind kind, std::int32_t album) {
    const std::vector<std::string> tables = ListGroupTables();
    std::int32_t row = 0;
    for (const std::string& table : tables) CollectTableSongs(++row, table, kind, album);
}

void CollectTableSongs(std::int32_t, std::string_view table, ListCopyKind kind, std::int32_t album) {
    SqliteDatabase::Statement statement =
        SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(table));
    if (!statement) return;
    while (SongDatabase.Step(statement)) {
        if (kind == kCopyLiked && SongDatabase.ColumnInt(statement, kColumnRating) != kLiked) continue;
        SongListView.AddItem(SongDatabase.ColumnText(statement, kColumnTitle), table,
                             SongDatabase.ColumnText(statement, kColumnSinger),
                             SongDatabase.ColumnText(statement, kColumnPath),
                             SongDatabase.ColumnText(statement, kColumnTime),
                             SongDatabase.ColumnInt(statement, kColumnId), SongDatabase.ColumnInt(statement, kColumnError),
                             SongDatabase.ColumnInt(statement, kColumnRating),
                             SongDatabase.ColumnInt(statement, kColumnPlayCount),
                             SongDatabase.ColumnText(statement, kColumnAlbum),
                             SongDatabase.ColumnText(statement, kColumnLastPlayed), album);
    }
    SongDatabase.Finalize(statement);
}
