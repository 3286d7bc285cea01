#pragma once
// The records of the song and group lists: one MusicListItem per row, and in the group list one
// GroupSongRef per song of the group. Texts are code page 936 bytes, as the database gives them.
// Plain values; their owner's thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FontSet.h"
#include "library/SongRecords.h"  // GroupSongRef
#include "views/PathCounts.h"

// A song of a group-list row: its ID and rating, and its path as the list keeps it, once for every row
// that holds it (MusicListView's count of paths: valid while the row is in that list).
struct GroupRowSong {
    const PathCounts::Entry* path = nullptr;
    std::int32_t id = 0;
    std::int32_t rating = 0;  // 5 liked, 0 not
};

// One row of a list: what the list keeps of the SongEntry it was given (AddItem) and gives back
// (GetSong), the fields it shows and writes back. In the group list only title, bm and song_refs are
// filled.
struct MusicListItem {
    std::string title;        // the song's title; in the group list the group's display name
    std::string bm;           // the group table holding the song; in the group list the row's own table
    std::int32_t zjid = 0;    // index of the album tile or group the row was copied from
    std::int32_t id = 0;      // the song's ID in its table
    std::vector<GroupRowSong> song_refs;  // group list: the group's songs
    std::string gs;           // singer (歌手)
    std::string path;         // full path of the audio file (歌曲路径)
    std::string time;         // duration text (歌曲时间)
    std::int32_t cw = 0;      // error flag (是否错误): 1 when unreadable at import or unplayable
    std::int32_t pj = 0;      // rating (评级): 5 liked, 0 not
    std::int32_t cs = 0;      // play count (播放次数)
    std::string zj;           // album (专辑)
    std::string jl;           // last played (播放最后记录), "2024年3月7日" without leading zeros
};
