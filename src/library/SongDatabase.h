#pragma once
// Where the song database lives and how it is opened: the shell's start-up opens SongDatabase (see
// SqliteDatabase.h) with OpenSongDatabase and its exit path closes it.
// Threads: the UI thread, at start-up. The exit's Close may come while workers still call (see
// SqliteDatabase.h: it waits for their calls in progress).

#include <string>

#include "library/SqliteDatabase.h"

namespace orvo::library {

// "\Bin\List\data_music.db" and "\lib\SQLibrary.dll", under the program folder.
std::string SongDatabasePath();
std::string SqliteLibraryPath();

// The database key, its bytes as given: ORVO_DB_KEY from the environment when it is set and not
// empty, else "DbKey" of section "Setting" in "\Bin\config\Setting.ini" when not empty, else the
// installation's built-in key. Never log or show it.
std::string SongDatabaseKey();

// Why the song database cannot be used; kNone when it opened and reads.
enum class SongDatabaseFault {
    kNone,
    kNoPermission,  // this user may not read and write the file, or make it in its folder
    kNotAFile,      // a folder or another kind of entry is in its place
    kNotADatabase,  // a wrong key, or a file that is not a database
    kDamaged,       // its pages do not hold together
    kLocked,        // another process kept it locked past the connection's busy wait (kSqliteBusyTimeoutMs)
    kIoError,       // the disk failed to give or take its bytes
    kOther,         // see code and reason
};

struct SongDatabaseOpening {
    bool opened = false;  // the connection is open (also when it does not read)
    SongDatabaseFault fault = SongDatabaseFault::kOther;
    int code = 0;        // SQLite's result code behind the fault; 0 when SQLite was not reached
    std::string reason;  // SQLite's words (code page 936), for the log only; never the key

    // The open itself: a database that does not read is open too.
    explicit operator bool() const { return opened; }
};

// The fault an SQLite result code (and the errno behind it, 0 when none) stands for.
SongDatabaseFault SongDatabaseFaultOf(int code, int system_error);

// Opens SongDatabase on SongDatabasePath with SongDatabaseKey, creating the file when missing (the
// folder must exist), and reads its schema once to tell whether it can be read, waiting for a lock
// held elsewhere no longer than the busy wait. Nothing is written to an existing file. A failure to
// open or to read is logged with SQLite's words.
[[nodiscard]] SongDatabaseOpening OpenSongDatabase();

}  // namespace orvo::library
