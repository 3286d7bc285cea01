#pragma once
// Filling the group list, the album grid and the song list from the song database: the start-up load
// on its own thread, the reload of tab 1, and the copies of an album, the liked songs or all songs
// into the song list or the play queue.
// Threads: LoadGroupsThread runs on the group-loading thread and only reads the database; everything
// it fills is handed to the UI thread through UiTaskQueue. All else runs on the UI thread.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/kernel/WinTypes.h"

// Kinds of CopyListItems and CollectSongs.
enum class ListCopyKind : std::int32_t { Album = 0, Liked = 1, AllSongs = 2, AlbumToQueue = 3 };

// At start-up (reload false) every table also becomes a row of the group list with its song
// references; on a reload only the grid is filled again. UI thread.
void LoadAllGroups(bool reload);
// The group-loading thread's procedure (parameter 0 at start-up): reads the tables and their songs
// and hands each group to the UI thread, in table order.
DWORD LoadGroupsThread(LPVOID parameter);
// True from the start of LoadGroupsThread until the UI thread has taken its last group.
bool IsStartupLoadRunning();
// Called on the UI thread once the start-up load has handed over its last group (start-up wiring
// sets it to the library refresh that waited for the load); none by default.
void SetStartupLoadEndHandler(std::function<void()> handler);
void CopyListItems(ListCopyKind kind, std::int32_t album);
// Every group's songs (Liked: only those rated 5) into the song list, in table order.
void CollectSongs(ListCopyKind kind, std::int32_t album);
// One table's songs; the table name is quoted as an identifier.
void CollectTableSongs(std::int32_t row, std::string_view table, ListCopyKind kind, std::int32_t album);
