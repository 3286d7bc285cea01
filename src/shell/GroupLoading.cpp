#include "shell/GroupLoading.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/UiTaskQueue.h"
#include "library/GroupSongRows.h"
#include "library/LibraryJob.h"
#include "platform/kernel/Memory.h"
#include "shell/MainWindow.h"

namespace {

std::atomic<bool> s_startup_load_running{false};
// Touched on the UI thread only.
std::function<void()> s_startup_load_end;

constexpr std::int32_t kLikedRating = 5;

template <typename List>
void AddAlbumSongs(List& list, std::int32_t album) {
    // A tile gathers an album's songs from every group, so each row keeps its own song's table: the
    // play count, rating and deletion of a row go to the row that holds that song.
    for (std::int32_t i = 1; i <= MainAlbumGrid.SelectedSongCount(); ++i) {
        const std::optional<SongEntry> song = MainAlbumGrid.SelectedSong(i);
        if (song) list.AddItem(*song, album);
    }
}

}  // namespace

bool IsStartupLoadRunning() {
    return s_startup_load_running.load();
}

void SetStartupLoadEndHandler(std::function<void()> handler) {
    s_startup_load_end = std::move(handler);
}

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
            UiTaskQueue::Post([row, table, refs = ReadGroupSongRefs(table)] {
                GroupListView.AddItem(table);
                for (const GroupSongRef& ref : refs) GroupListView.AddSongRef(row, ref.path, ref.id, ref.rating);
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
        if (s_startup_load_end) s_startup_load_end();
        // The rows read for the lists went through the loading thread's own heap, which keeps
        // their pages once they are freed.
        orvo::kernel::ReturnFreedMemory();
    });
    return 0;
}

void CopyListItems(ListCopyKind kind, std::int32_t album) {
    switch (kind) {
        case ListCopyKind::Album:
            if (MainAlbumGrid.SelectedSongCount() > 0) {
                SongListView.Clear();
                AddAlbumSongs(SongListView, MainAlbumGrid.Select());
            }
            SongListView.Update();
            break;
        case ListCopyKind::Liked:
        case ListCopyKind::AllSongs:
            SongListView.Clear();
            CollectSongs(kind, album);
            SongListView.Update();
            break;
        case ListCopyKind::AlbumToQueue:
            if (MainAlbumGrid.SelectedSongCount() > 0) {
                AddAlbumSongs(MainPlayQueue, MainAlbumGrid.Select());
                MainPlayQueue.Update();
                QueueCountLabel().SetTextAnsi(std::to_string(MainPlayQueue.Count()));
            }
            break;
    }
}

void CollectSongs(ListCopyKind kind, std::int32_t album) {
    const std::vector<std::string> tables = ListGroupTables();
    std::int32_t row = 0;
    for (const std::string& table : tables) CollectTableSongs(++row, table, kind, album);
}

void CollectTableSongs(std::int32_t, std::string_view table, ListCopyKind kind, std::int32_t album) {
    ForEachGroupSong(table, [kind, album](const SongEntry& song) {
        if (kind == ListCopyKind::Liked && song.pj != kLikedRating) return;
        SongListView.AddItem(song, album);
    });
}
