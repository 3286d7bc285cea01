#pragma once
// The rows of a group table (see GroupSongTable.h): every statement the views and the shell run on a
// song row lives here, each behind an operation with a name. Tables are named as GroupTableName makes
// them; another name is refused before it reaches SQL (an empty read, or false with the refusal as
// the error text). Values are bound, never written into the SQL text. Failures are values.
// Threads: any that may use SongDatabase (see SqliteDatabase.h); nothing here touches a view.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/GroupSongTable.h"
#include "library/SongRecords.h"

// Calls visit with each row of the table as a SongEntry (its table set to `table`), in the table's
// order. A table that is no group or does not read visits nothing (one log line).
void ForEachGroupSong(std::string_view table, const std::function<void(SongEntry song)>& visit);

// The rating, path and ID of each row of the table, in the table's order (empty as ForEachGroupSong).
std::vector<GroupSongRef> ReadGroupSongRefs(std::string_view table);

// Sets one column of the song `id` of the table to value (bound as text: numeric texts become numbers,
// as the column's affinity says). The column is one of the table's own (not kGroupSongId). error
// receives SQLite's text or the refusal.
[[nodiscard]] bool UpdateGroupSong(std::string_view table, GroupSongColumn column, const std::string& value,
                                   std::int32_t id, std::string& error);

// Deletes the song `id` (its rowid) from the table; error as UpdateGroupSong's.
[[nodiscard]] bool DeleteGroupSong(std::string_view table, std::int32_t id, std::string& error);
