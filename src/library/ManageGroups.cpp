// ManageGroups: adding and renaming groups, and the header counts that follow loads and imports;
// ShowImportedSongs.
#include <string>

#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryJob.h"
#include "library/LibraryServices.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace {

using orvo::cp::Utf8ToAnsi;

// Rejects a name whose title already shows. Otherwise it creates the database table before adding
// the row, so a failed creation leaves the list unchanged.
void AddGroup(const std::string& name) {
    const GroupListServices& groups = GetLibraryServices().group_list;
    // With HasTitle unbound there is no duplicate check, and the table is still created.
    if (groups.HasTitle && groups.HasTitle(name)) {
        ShowBalloon(Utf8ToAnsi("增加分组重复！"), Utf8ToAnsi("已经存在分组：") + name, BalloonKind::kError);
        return;
    }
    // Uses one round with the shared key; because the salt is random, the same name need not give
    // the same table name twice.
    const std::string table = GroupTableName(name, kGroupNameKey);
    std::string error;
    if (!CreateGroupTable(table, error)) {
        ShowBalloon(Utf8ToAnsi("增加分组！"), Utf8ToAnsi("增加分组失败，错误信息：") + error, BalloonKind::kError);
        return;
    }
    // AddItem derives the row's title back from the table name.
    if (groups.AddItem) groups.AddItem(table);
    if (groups.Update) groups.Update();
}

// The current group's albums, songs and title.
void AlbumHeader() {
    const LibraryServices& services = GetLibraryServices();
    // Unbound counts read as 0 and an unbound GetTitle as empty; with no current row, row 0 gives
    // an empty title.
    const std::int32_t tiles = services.album_grid.AlbumCount ? services.album_grid.AlbumCount() : 0;
    const std::int32_t songs = services.album_grid.SongCount ? services.album_grid.SongCount() : 0;
    const std::int32_t row = services.group_list.GetCurrent ? services.group_list.GetCurrent() : 0;
    const std::string title = services.group_list.GetTitle ? services.group_list.GetTitle(row) : std::string();
    if (const auto& show = services.headers.ShowGroupAlbumsHeader) show(tiles, songs, title);
}

void AlbumCountHeader() {
    const LibraryServices& services = GetLibraryServices();
    // The grid is updated first; then its count is read, the header is shown and the group list is
    // laid out again.
    if (services.album_grid.Update) services.album_grid.Update();
    const std::int32_t tiles = services.album_grid.AlbumCount ? services.album_grid.AlbumCount() : 0;
    if (const auto& show = services.headers.ShowAllAlbumsHeader) show(tiles);
    if (services.group_list.Update) services.group_list.Update();
}

void ReloadCurrentGroup() {
    const LibraryServices& services = GetLibraryServices();
    // The grid is cleared first, so the reload does not put new tiles next to the old ones.
    if (services.album_grid.Clear) services.album_grid.Clear();
    const std::int32_t row = services.group_list.GetCurrent ? services.group_list.GetCurrent() : 0;
    const std::string table = services.group_list.GetTable ? services.group_list.GetTable(row) : std::string();
    // no_song_refs is true because the row already holds its GroupSongRefs, and adding them again
    // would double its counts. Called on the UI thread, as RunGroupOperation and FinishScan do,
    // LoadGroupTable applies the rows at once, so the tiles exist before the Update below.
    LoadGroupTable(row, table, true);
    if (services.album_grid.Update) services.album_grid.Update();
}

void TabCounts() {
    const LibraryServices& services = GetLibraryServices();
    const HeaderServices& headers = services.headers;
    // Nothing is counted when neither tab label is bound.
    if (!headers.SetLikedTabCount && !headers.SetAllSongsTabCount) return;
    const std::int32_t liked = services.group_list.LikedSongRefs ? services.group_list.LikedSongRefs() : 0;
    const std::int32_t total = services.group_list.TotalSongRefs ? services.group_list.TotalSongRefs() : 0;
    if (headers.SetLikedTabCount) headers.SetLikedTabCount(liked);
    if (headers.SetAllSongsTabCount) headers.SetAllSongsTabCount(total);
}

void RunGroupOperation(GroupOperation operation, std::int32_t group_row, const std::string& name) {
    switch (operation) {
        case GroupOperation::kAddGroup:
            AddGroup(name);
            break;
        case GroupOperation::kRenameGroup:
            // The header is redrawn after the rename because it shows the current group's title.
            if (const auto& rename = GetLibraryServices().group_list.RenameGroup) rename(group_row, name);
            AlbumHeader();
            break;
        case GroupOperation::kAlbumCountHeader:
            AlbumCountHeader();
            break;
        case GroupOperation::kReloadCurrent:
            ReloadCurrentGroup();
            break;
        case GroupOperation::kTabCounts:
            TabCounts();
            break;
        case GroupOperation::kTabCountsAndHeader:
            TabCounts();
            AlbumHeader();
            break;
    }
}

// The group-list row that holds the table now, 0 when none does.
std::int32_t RowOfTable(std::string_view table) {
    const GroupListServices& groups = GetLibraryServices().group_list;
    // Without Count or GetTable no row can be found, and ShowImportedSongs treats that as a
    // vanished row.
    if (!groups.Count || !groups.GetTable) return 0;
    const std::int32_t count = groups.Count();
    for (std::int32_t row = 1; row <= count; ++row) {
        // Rows are one-based and table names are compared byte for byte, so a group renamed since
        // then, which now has a new table name, is not found.
        if (groups.GetTable(row) == table) return row;
    }
    return 0;
}

}  // namespace

void ShowImportedSongs(std::string_view table, std::span<const GroupSongRef> added) {
    // When the main window can read the whole library again, that call replaces every step below.
    if (const auto& refresh = GetLibraryServices().headers.RefreshLibraryViews) {
        refresh();
        return;
    }
    const GroupListServices& groups = GetLibraryServices().group_list;
    // The row is looked up by table name because the rows may have changed since the import fixed
    // its target.
    const std::int32_t row = RowOfTable(table);
    if (row != 0 && groups.AddSongRef) {
        for (const GroupSongRef& ref : added) groups.AddSongRef(row, ref);
    } else if (row == 0 && !added.empty()) {
        OrvoLog("library", "import: the group's row is gone; its songs show when the groups load again");
    }
    // The current group is reloaded whichever group received the songs; the tab counts and the
    // header then follow the new totals.
    ReloadCurrentGroup();
    TabCounts();
    AlbumHeader();
}

void ManageGroups(GroupOperation operation, std::int32_t group_row, std::string_view name) {
    // Values outside the enum's range are dropped before anything is posted.
    if (operation < GroupOperation::kAddGroup || operation > GroupOperation::kTabCountsAndHeader) return;
    // The name is copied into the task because the string_view may not outlive a posted call; on
    // the UI thread the operation runs at once.
    RunOnUiThread([operation, group_row, text = std::string(name)] { RunGroupOperation(operation, group_row, text); });
}
