#include "shell/LibraryRefresh.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/GroupSongRows.h"
#include "library/GroupSongTable.h"
#include "shell/GroupLoading.h"
#include "shell/HeaderTexts.h"
#include "shell/MainPages.h"
#include "shell/MainWindow.h"
#include "views/AlbumGridView.h"
#include "views/AlbumInfoHeader.h"
#include "views/MusicListView.h"

namespace {

// The table of the one group the grid shows; none while it shows every group.
std::optional<std::string> s_grid_group;
// A refresh was asked for while the start-up load ran.
bool s_refresh_after_load = false;

std::int32_t RowOfTable(std::string_view table) {
    for (std::int32_t row = 1; row <= GroupListView.Count(); ++row) {
        if (GroupListView.GetTable(row) == table) return row;
    }
    return 0;
}

// Each group row's references as its table holds them now: ratings, deleted and added songs.
void ReadGroupSongRefsAgain() {
    for (std::int32_t row = 1; row <= GroupListView.Count(); ++row) {
        const std::vector<GroupSongRef> refs = ReadGroupSongRefs(GroupListView.GetTable(row));
        GroupListView.ClearSongRefs(row);
        for (const GroupSongRef& ref : refs) GroupListView.AddSongRef(row, ref.path, ref.id, ref.rating);
    }
}

void RefillAlbumGrid() {
    const std::string selected = MainAlbumGrid.SelectedName();
    MainAlbumGrid.Clear();  // its decoded covers stay for the tiles added again
    const std::int32_t row = s_grid_group ? RowOfTable(*s_grid_group) : 0;
    if (s_grid_group && row == 0) {
        // The group it showed is gone: the grid shows every group, as at start and under "全部专辑".
        ShowAllGroupsInGrid();
        if (AlbumPage().Visible()) SwitchTab(MainTab::Albums);
    }
    if (s_grid_group) {
        LoadGroupTable(row, *s_grid_group, true);
        MainAlbumGrid.Update();
        AlbumCountLabel().SetTextAnsi(GroupAlbumsText(GroupListView.GetTitle(row)));
    } else {
        LoadAllGroups(true);  // with its header line "全部专辑(N张)"
    }
    MainAlbumGrid.ReselectAlbum(selected);
}

// The song page as its tab or album fills it, where the user left it.
void RefillSongPage() {
    if (!SongPage().Visible()) return;  // every way onto the page fills it first
    const MusicListView::Place place = SongListView.GetPlace();
    std::int32_t count = 0;
    switch (MainAlbumHeader.Kind()) {
        case HeaderKind::Liked:
        case HeaderKind::All:
            CopyListItems(MainAlbumHeader.Kind() == HeaderKind::Liked ? ListCopyKind::Liked : ListCopyKind::AllSongs,
                          MainAlbumGrid.Select());
            count = SongListView.Count();
            break;
        default:
            SongListView.Clear();  // an album that is gone leaves its page empty
            CopyListItems(ListCopyKind::Album, MainAlbumGrid.Select());
            count = MainAlbumGrid.SelectedSongCount();
            break;
    }
    SongListView.RestorePlace(place);
    MainAlbumHeader.SetCountText(std::to_string(count));
}

}  // namespace

void ShowAllGroupsInGrid() {
    s_grid_group.reset();
}

void ShowGroupInGrid(std::string_view table) {
    s_grid_group = std::string(table);
}

void FollowRenamedGroup(std::string_view old_table, std::string_view new_table) {
    if (s_grid_group && *s_grid_group == old_table) s_grid_group = std::string(new_table);
}

std::string GroupAlbumsText(std::string_view group_title) {
    return GroupAlbumsHeaderText(MainAlbumGrid.AlbumCount(), MainAlbumGrid.SongCount(), group_title);
}

void RefreshLibraryViews() {
    if (IsStartupLoadRunning()) {
        s_refresh_after_load = true;
        return;
    }
    ReadGroupSongRefsAgain();
    ManageGroups(GroupOperation::kTabCounts);
    RefillAlbumGrid();
    RefillSongPage();
}

void RefreshAfterRating(std::string_view table, std::int32_t id) {
    const std::int32_t row = RowOfTable(table);
    if (IsStartupLoadRunning() || row == 0) {
        RefreshLibraryViews();
        return;
    }
    const std::vector<GroupSongRef> refs = ReadGroupSongRefs(table);
    const auto song = std::find_if(refs.begin(), refs.end(), [id](const GroupSongRef& ref) { return ref.id == id; });
    if (song == refs.end() || !MainAlbumGrid.SetSongRating(table, id, song->rating)) {
        RefreshLibraryViews();
        return;
    }
    GroupListView.ClearSongRefs(row);
    for (const GroupSongRef& ref : refs) GroupListView.AddSongRef(row, ref.path, ref.id, ref.rating);
    ManageGroups(GroupOperation::kTabCounts);
    RefillSongPage();
}

void EndStartupLoadRefresh() {
    if (!s_refresh_after_load) return;
    s_refresh_after_load = false;
    RefreshLibraryViews();
}
