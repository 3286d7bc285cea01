#pragma once
// Where the song database lives and how it is opened: the shell's start-up opens SongDatabase (see
// SqliteDatabase.h) with OpenSongDatabase and its exit path closes it.
// Threads: the UI thread, at start-up. The exit's Close may come while workers still call (see
// SqliteDatabase.h: it waits for their calls in progress).

#include <string>

namespace orvo::library {

// "\Bin\List\data_music.db" and "\lib\SQLibrary.dll", under the program folder.
std::string SongDatabasePath();
std::string SqliteLibraryPath();

// The database key, its bytes as given: ORVO_DB_KEY from the environment when it is set and not
// empty, else "DbKey" of section "Setting" in "\Bin\config\Setting.ini" when not empty, else the
// installation's built-in key. Never log or show it.
std::string SongDatabaseKey();

// Opens SongDatabase on SongDatabasePath with SongDatabaseKey, creating the file when missing. The
// folder must exist. A wrong key does not fail here but at the first read. A failure is logged.
[[nodiscard]] bool OpenSongDatabase();

}  // namespace orvo::library
