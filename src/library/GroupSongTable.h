#pragma once
// A group's songs live in one table of SongDatabase, a GroupSongTable, named by GroupTableName after
// the group's display name. Readers address its 15 columns by position.
// Threads: any that may use SongDatabase (see SqliteDatabase.h).

#include <span>
#include <string>
#include <string_view>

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
bool CreateGroupTable(std::string_view table, std::string& error);
