#pragma once
// The records of the song and group lists: one MusicListItem per row, and in the group list one
// GroupSongRef per song of the group. Texts are code page 936 bytes, as the database gives them.
// Plain values; their owner's thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FontSet.h"
#include "library/SongRecords.h"  // SongEntry, GroupSongRef
#include "views/PathCounts.h"

// A song of a group-list row: its ID and rating, and its path as the list keeps it, once for every row
// that holds it (MusicListView's count of paths: valid while the row is in that list).
struct GroupRowSong {
    const PathCounts::Entry* path = nullptr;
    std::int32_t id = 0;
    std::int32_t rating = 0;  // 5 liked, 0 not
};

// One row of a list: the SongEntry it was given (AddItem), which it shows, writes back to and gives
// back (GetSong), and what belongs to the row alone. In the group list only song.title (the group's
// display name), song.table (the row's own table) and song_refs are filled. Every member has its
// initializer, so a record may name only the fields it fills.
struct MusicListItem {
    SongEntry song{};
    std::int32_t zjid = 0;                  // index of the album tile or group the row was copied from
    std::vector<GroupRowSong> song_refs{};  // group list: the group's songs
};
