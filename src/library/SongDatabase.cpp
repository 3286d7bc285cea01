#include "library/SongDatabase.h"

#include <cerrno>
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
// SQLite's primary result codes that name a fault of their own.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteRow = 100;

// Reads the schema once: the first read of a keyed file is where a wrong key, a file that is not a
// database, a damaged one and a lock held by another process show. Waits at most the connection's
// busy wait.
SongDatabaseOpening ProbeRead() {
    SongDatabaseOpening opening{.opened = true, .fault = SongDatabaseFault::kNone, .code = 0, .reason = {}};
    const ScopedStatement probe(SongDatabase, SongDatabase.Prepare("select count(*) from sqlite_master"));
    const int code = probe ? SongDatabase.StepCode(probe.get()) : SongDatabase.ErrorCode();
    if (code == kSqliteRow) return opening;
    opening.code = code;
    opening.fault = SongDatabaseFaultOf(code, 0);
    opening.reason = SongDatabase.ErrorMessage();
    return opening;
}

}  // namespace

SongDatabaseFault SongDatabaseFaultOf(int code, int system_error) {
    const int primary = code & 0xFF;
    // SQLite keeps the errno for these two only.
    if (primary == kSqliteCantOpen || primary == kSqliteIoErr) {
        switch (system_error) {
            case EACCES:
            case EPERM:
            case EROFS:
                return SongDatabaseFault::kNoPermission;
            case EISDIR:
                return SongDatabaseFault::kNotAFile;
            default:
                break;
        }
    }
    switch (primary) {
        case kSqlitePerm:
        case kSqliteReadOnly:
            return SongDatabaseFault::kNoPermission;
        case kSqliteNotADatabase:
            return SongDatabaseFault::kNotADatabase;
        case kSqliteCorrupt:
            return SongDatabaseFault::kDamaged;
        case kSqliteBusy:
        case kSqliteLocked:
            return SongDatabaseFault::kLocked;
        case kSqliteIoErr:
            return SongDatabaseFault::kIoError;
        case kSqliteCantOpen:
        default:
            return SongDatabaseFault::kOther;
    }
}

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
    const std::string native = orvo::path::ToNativePath(path);
    if (!SongDatabase.Open(path, true, SongDatabaseKey(), true, true, SqliteLibraryPath())) {
        const SqliteDatabase::OpenFailure why = SongDatabase.LastOpenFailure();
        SongDatabaseOpening failed;
        failed.code = why.code;
        failed.fault = SongDatabaseFaultOf(why.code, why.system_error);
        failed.reason = why.message;
        OrvoLog("db", "cannot open %s with %s: %s (SQLite code %d, errno %d)", native.c_str(),
                orvo::path::ToNativePath(SqliteLibraryPath()).c_str(), why.message.c_str(), why.code, why.system_error);
        return failed;
    }
    // A wrong key does not fail the open; one read tells (the log never names the key). First, so
    // that a file held locked elsewhere costs one busy wait, not one per statement.
    const SongDatabaseOpening opening = ProbeRead();
    switch (opening.fault) {
        case SongDatabaseFault::kNone:
            // Most of what the connection reads it reads once, a group table from start to end (the load at
            // start, a group's songs when asked), which a large page cache does not speed up; SQLite's
            // default of 2 MB, once a large library has filled it, stays held for the whole run. A size for
            // this connection, not stored in the file.
            if (std::string error; !SongDatabase.Exec(kPageCacheSize, &error)) {
                OrvoLog("db", "the page cache size is not set: %s", error.c_str());
            }
            break;
        case SongDatabaseFault::kNotADatabase:
            OrvoLog("db", "%s cannot be read (wrong key, or not a database): %s", native.c_str(),
                    opening.reason.c_str());
            break;
        case SongDatabaseFault::kLocked:
            OrvoLog("db", "%s stayed locked by another process for more than %d ms: %s", native.c_str(),
                    kSqliteBusyTimeoutMs, opening.reason.c_str());
            break;
        case SongDatabaseFault::kNoPermission:
        case SongDatabaseFault::kNotAFile:
        case SongDatabaseFault::kDamaged:
        case SongDatabaseFault::kIoError:
        case SongDatabaseFault::kOther:
            OrvoLog("db", "%s cannot be read: %s (SQLite code %d)", native.c_str(), opening.reason.c_str(),
                    opening.code);
            break;
    }
    return opening;
}

}  // namespace orvo::library
