#include "library/SongDatabase.h"

#include <cstdlib>

#include "common/Settings.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace orvo::library {

namespace {

// The one place that holds the built-in database key, the default of the setting.
constexpr char kDefaultSongDatabaseKey[] = "plorvex";
constexpr char kSongDatabaseKeyVariable[] = "ORVO_DB_KEY";
constexpr char kSettingSection[] = "Setting";
constexpr char kSettingKey[] = "DbKey";
constexpr DWORD kSettingBufferBytes = 10240;
// KiB (a negative size counts KiB rather than pages).
constexpr char kPageCacheSize[] = "pragma cache_size = -256";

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
    std::string value(kSettingBufferBytes, '\0');
    const std::string settings = SettingsFilePath();
    const DWORD length = GetPrivateProfileStringA(kSettingSection, kSettingKey, kDefaultSongDatabaseKey, value.data(),
                                                  kSettingBufferBytes, settings.c_str());
    value.resize(length);
    return value.empty() ? std::string(kDefaultSongDatabaseKey) : value;
}

bool OpenSongDatabase() {
    const std::string path = SongDatabasePath();
    if (!SongDatabase.Open(path, true, SongDatabaseKey(), true, true, SqliteLibraryPath())) {
        OrvoLog("db", "cannot open %s with %s: %s", orvo::path::ToNativePath(path).c_str(), orvo::path::ToNativePath(SqliteLibraryPath()).c_str(),
                SongDatabase.Handle() ? SongDatabase.ErrorMessage().c_str() : "no connection");
        return false;
    }
    // Most of what the connection reads it reads once, a group table from start to end (the load at
    // start, a group's songs when asked), which a large page cache does not speed up; SQLite's
    // default of 2 MB, once a large library has filled it, stays held for the whole run. A size for
    // this connection, not stored in the file.
    if (std::string error; !SongDatabase.Exec(kPageCacheSize, &error)) {
        OrvoLog("db", "the page cache size is not set: %s", error.c_str());
    }
    // A wrong key does not fail the open; one read tells, so the log can say so (never the key).
    if (LogEnabled()) {
        const ScopedStatement probe(SongDatabase, SongDatabase.Prepare("select count(*) from sqlite_master"));
        if (!probe) {
            OrvoLog("db", "%s cannot be read (wrong key, or not a database): %s", orvo::path::ToNativePath(path).c_str(),
                    SongDatabase.ErrorMessage().c_str());
        }
    }
    return true;
}

}  // namespace orvo::library
