#pragma once
// A group's songs live in one table of SongDatabase, a GroupSongTable, named by GroupTableName after
// the group's display name. Readers address its 15 columns by position. LoadGroupTable and
// ManageGroups fill the group list and the album grid through LibraryServices.
// Threads: any that may use SongDatabase (see SqliteDatabase.h). LoadGroupTable and ManageGroups may
// be called from any thread: their changes to views, labels and balloons run on the UI thread,
// directly when called there, else posted through UiTaskQueue in call order.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/SongRecords.h"
#include "library/SqliteDatabase.h"

// Column positions of a GroupSongTable (0-based, as SqliteDatabase::ColumnText takes them).
enum GroupSongColumn : int {
    kGroupSongId = 0,            // ID: Integer Primary Key AutoIncrement
    kGroupSongTitle = 1,         // 歌曲名称: the file name without its extension
    kGroupSongTime = 2,          // 歌曲时间: "mm:ss"
    kGroupSongPath = 3,          // 歌曲路径: the full path of the audio file
    kGroupSongId3v2 = 4,         // ID3V2: the title from the tags, else from the file name
    kGroupSongRating = 5,        // 评级: 5 liked, 0 not
    kGroupSongPlayCount = 6,     // 播放次数
    kGroupSongSinger = 7,        // 歌手
    kGroupSongIsWebAddress = 8,  // 是否网址: 1 when the path is a web address
    kGroupSongEq = 9,            // EQ: the song's equaliser setting
    kGroupSongAlbum = 10,        // 专辑
    kGroupSongFaulty = 11,       // 是否错误: 1 when the song cannot be read or played
    kGroupSongLastPlayed = 12,   // 播放最后记录: date of the last play, as text
    kGroupSongYear = 13,         // 年份
    kGroupSongGenre = 14,        // 流派
    kGroupSongColumnCount = 15,
};

// The 15 column definitions, names in code page 936.
std::span<const ColumnDef> GroupSongTableColumns();

// Creates the empty table of a group on SongDatabase. table must be a name GroupTableName makes;
// anything else is refused before it reaches SQL. error receives Exec's text (or the refusal).
[[nodiscard]] bool CreateGroupTable(std::string_view table, std::string& error);
// Renames a group's table (its songs move with it) and drops one; the names go into SQL quoted.
// error receives SQLite's text.
[[nodiscard]] bool RenameGroupTable(std::string_view table, std::string_view new_table, std::string& error);
[[nodiscard]] bool DropGroupTable(std::string_view table, std::string& error);

// The names of the tables of SongDatabase that are group tables, in the database's order: a name the
// cipher made and at least the group's 15 columns. Any other table is the user's or another program's:
// it is left out (one log line each) so that nothing shows it as a group, reads it or drops it.
std::vector<std::string> ListGroupTables();
// A statement over every row of `table` when it is a group table (the cipher's name and at least the
// group's 15 columns); otherwise an empty statement, with one log line saying why.
ScopedStatement SelectGroupTableRows(std::string_view table);

// Loads every row of the table into the album grid (joining the tile of the row's album, over all
// groups, or adding one with the artist's cached picture), and, unless no_song_refs, one
// GroupSongRef per row into that row of the group list. A table the cipher did not make, or one that
// cannot be read, loads nothing. Nothing is redrawn. The rows are read on the calling thread.
void LoadGroupTable(std::int32_t group_row, std::string_view table, bool no_song_refs);

// The group operations.
enum class GroupOperation : std::int32_t {
    kAddGroup = 1,     // add a group named `name`
    kRenameGroup = 2,  // rename the group of `group_row` to `name`, then the album header
    kAlbumCountHeader = 3,
    kReloadCurrent = 4,  // reload the current group into the album grid
    kTabCounts = 5,
    kTabCountsAndHeader = 6,
};

// After an import wrote rows into table: the headers' RefreshLibraryViews when the shell bound it;
// else their references appended to the group-list row that holds the table now (a row gone meanwhile
// gets none, with a log line), the current group reloaded into the album grid, then the tab counts and
// the album header. UI thread.
void ShowImportedSongs(std::string_view table, std::span<const GroupSongRef> added);

// Runs the operation on the UI thread (posted when called elsewhere); a value outside the enum does
// nothing.
void ManageGroups(GroupOperation operation, std::int32_t group_row = 0, std::string_view name = {});
