#include "library/SongDatabase.h"

#include <cstdlib>

#include "library/SqliteDatabase.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Paths.h"

namespace orvo::library {

namespace {

// The one place that holds the built-in database key, the default of the setting.
constexpr char kDefaultSongDatabaseKey[] = "plorvex";
constexpr char kSongDatabaseKeyVariable[] = "ORVO_DB_KEY";
constexpr char kSettingSection[] = "Setting";
constexpr char kSettingKey[] = "DbKey";
constexpr DWORD kSettingBufferBytes = 10240;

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
    const std::string settings = path::ProgramFolder() + "\\Bin\\config\\Setting.ini";
    const DWORD length = GetPrivateProfileStringA(kSettingSection, kSettingKey, kDefaultSongDatabaseKey, value.data(),
                                                  kSettingBufferBytes, settings.c_str());
    value.resize(length);
    return value.empty() ? std::string(kDefaultSongDatabaseKey) : value;
}

bool OpenSongDatabase() {
    return SongDatabase.Open(SongDatabasePath(), true, SongDatabaseKey(), true, true, SqliteLibraryPath());
}

}  // namespace orvo::library
