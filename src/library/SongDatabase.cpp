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
// SQLite's primary result codes the read probe tells apart.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteRow = 100;

// Reads the schema once: the first read of a keyed file is where a wrong key, a file that is not a
// database and a lock held by another process show. Waits at most the connection's busy wait.
SongDatabaseOpening ProbeRead() {
    SongDatabaseOpening opening{.opened = true, .read = SongDatabaseRead::kReadable, .reason = {}};
    const ScopedStatement probe(SongDatabase, SongDatabase.Prepare("select count(*) from sqlite_master"));
    const int code = probe ? SongDatabase.StepCode(probe.get()) : SongDatabase.ErrorCode();
    if (code == kSqliteRow) return opening;
    opening.reason = SongDatabase.ErrorMessage();
    switch (code & 0xFF) {
        case kSqliteNotADatabase:
            opening.read = SongDatabaseRead::kNotADatabase;
            break;
        case kSqliteBusy:
        case kSqliteLocked:
            opening.read = SongDatabaseRead::kLocked;
            break;
        default:
            opening.read = SongDatabaseRead::kFailed;
            break;
    }
    return opening;
}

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

SongDatabaseOpening OpenSongDatabase() {
    const std::string path = SongDatabasePath();
    if (!SongDatabase.Open(path, true, SongDatabaseKey(), true, true, SqliteLibraryPath())) {
        SongDatabaseOpening failed;
        failed.reason = SongDatabase.Handle() ? SongDatabase.ErrorMessage() : "no connection";
        OrvoLog("db", "cannot open %s with %s: %s", orvo::path::ToNativePath(path).c_str(),
                orvo::path::ToNativePath(SqliteLibraryPath()).c_str(), failed.reason.c_str());
        return failed;
    }
    // A wrong key does not fail the open; one read tells (the log never names the key). First, so
    // that a file held locked elsewhere costs one busy wait, not one per statement.
    const SongDatabaseOpening opening = ProbeRead();
    switch (opening.read) {
        case SongDatabaseRead::kReadable:
            // Most of what the connection reads it reads once, a group table from start to end (the load at
            // start, a group's songs when asked), which a large page cache does not speed up; SQLite's
            // default of 2 MB, once a large library has filled it, stays held for the whole run. A size for
            // this connection, not stored in the file.
            if (std::string error; !SongDatabase.Exec(kPageCacheSize, &error)) {
                OrvoLog("db", "the page cache size is not set: %s", error.c_str());
            }
            break;
        case SongDatabaseRead::kNotADatabase:
            OrvoLog("db", "%s cannot be read (wrong key, or not a database): %s",
                    orvo::path::ToNativePath(path).c_str(), opening.reason.c_str());
            break;
        case SongDatabaseRead::kLocked:
            OrvoLog("db", "%s stayed locked by another process for more than %d ms: %s",
                    orvo::path::ToNativePath(path).c_str(), kSqliteBusyTimeoutMs, opening.reason.c_str());
            break;
        case SongDatabaseRead::kFailed:
            OrvoLog("db", "%s cannot be read: %s", orvo::path::ToNativePath(path).c_str(), opening.reason.c_str());
            break;
    }
    return opening;
}

}  // namespace orvo::library
