#include "library/SongDatabase.h"

#include <cstdlib>

#include "library/SqliteDatabase.h"
#include "platform/kernel/Paths.h"

namespace orvo::library {

namespace {

// The one place that holds the built-in database key, the default of the setting.
constexpr char kDefaultSongDatabaseKey[] = "plorvex";
constexpr char kSongDatabaseKeyVariable[] = "ORVO_DB_KEY";

}  // namespace

std::string SongDatabasePath() {
    return path::ProgramFolder() + "\\Bin\\List\\data_music.db";
}

std::string SqliteLibraryPath() {
    return path::ProgramFolder() + "\\lib\\SQLibrary.dll";
}

std::string SongDatabaseKey() {
    const char* from_environment = std::getenv(kSongDatabaseKeyVariable);
    if (from_environment && *from_environment) return from_environment;
    return kDefaultSongDatabaseKey;
}

bool OpenSongDatabase() {
    return SongDatabase.Open(SongDatabasePath(), true, SongDatabaseKey(), true, true, SqliteLibraryPath());
}

}  // namespace orvo::library
