#pragma once
// After any change of the song library (a song liked or unliked, a song or group deleted, songs
// imported, a group added), the main window shows what a fresh start would show from the same
// database: the group list's song references and with them "喜欢的(N)" and "所有歌曲(N)", the album grid
// and its header line, and the song page with its count, each read again from the database for the
// page the user is on. Every change calls RefreshLibraryViews instead of mending the parts it knows.
// Threads: the UI thread only.

#include <string>
#include <string_view>

// Which groups the album grid shows: every group's albums (at start and after the "全部专辑" tab) or one
// group's (after the group was chosen in the group list), named by its table. Once that group is
// deleted, the grid shows every group again.
void ShowAllGroupsInGrid();
void ShowGroupInGrid(std::string_view table);
// A rename gave the group of the grid a new table name.
void FollowRenamedGroup(std::string_view old_table, std::string_view new_table);

// The grid's header line for one group with the grid's counts (GroupAlbumsHeaderText).
std::string GroupAlbumsText(std::string_view group_title);

// Reads the library again into every view that shows it (see above); the current and hovered songs
// and the scroll of the song page stay. While the start-up load still hands groups over, the refresh
// runs once that load has ended.
void RefreshLibraryViews();
// After a like or an unlike of the song of that group table and ID: what RefreshLibraryViews shows,
// read again only where a rating shows (the group's references, the tab counts, the song's copy in its
// album tile, the song page); the tiles stay, since a rating changes none of them. A song no longer in
// its table, and a change during the start-up load, take RefreshLibraryViews.
void RefreshAfterRating(std::string_view table, std::int32_t id);
// Runs a refresh that waited for the start-up load; start-up wiring has the load call it at its end.
void EndStartupLoadRefresh();
