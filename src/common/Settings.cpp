/*
 * Reads and writes the shared settings file and turns its texts into numbers. A read asks
 * PendingSettings for a kept value before it opens the file. Every write goes through the local
 * Write, which hands the changes to PendingSettings and reports a failure once per process. When
 * CompleteDefaultSettings cannot write the defaults, it sets a flag that makes ReadSetting answer
 * lacking keys from the default tables.
 */
#include "common/Settings.h"

#include <array>
#include <atomic>
#include <limits>
#include <vector>

#include "common/PendingSettings.h"
#include "common/SettingsTable.h"
#include "common/SettingsWriteFailure.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/IniDocument.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/RuntimeFolder.h"

namespace {

// GetPrivateProfileStringA's buffer: values come back cut to this less the terminator.
constexpr DWORD kReadBufferBytes = 10240;

// Set by the first read of a missing file of the run, so the log names the file once.
std::atomic<bool> s_missing_file_logged{false};
// Set when the defaults could not be written at start (a read-only file or folder): a key the file
// lacks then reads as its default, so the run behaves as with a complete file.
std::atomic<bool> s_defaults_in_memory{false};

// Drops every leading byte up to 32 (space and control bytes), so "  Player" becomes "Player"; an
// all-blank text becomes empty.
std::string_view SkipLowBytes(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    return text.substr(i);
}

// The first failed write of the run is logged and told to the user; later ones leave nothing.
void NoteWriteFailure(const std::string& path, std::string_view what_becomes_of_them) {
    const auto error = static_cast<unsigned>(GetLastError());
    const SettingsWriteFailure failure = SettingsWriteFailureOf(path, error);
    // False after the first failure of this process, which then leaves no log line.
    if (!ReportSettingsWriteFailure(failure)) return;
    OrvoLog("settings", "cannot write %s (error %u%s); %.*s", failure.native_path.c_str(), error,
            failure.not_a_file ? ", not a file" : "", static_cast<int>(what_becomes_of_them.size()),
            what_becomes_of_them.data());
}

// Flattens the tables in order for AddMissingProfileStrings; WriteAll does the same into
// SettingChange values.
std::vector<orvo::ini::ProfileEntry> Entries(
    std::initializer_list<std::span<const orvo::settings::DefaultSetting>> tables) {
    std::vector<orvo::ini::ProfileEntry> entries;
    for (const auto& table : tables) {
        for (const auto& row : table) entries.push_back({row.section, row.key, row.value});
    }
    return entries;
}

// One change of the file; kept for later when another process holds it (see PendingSettings.h).
void Write(std::vector<orvo::settings::SettingChange> changes, std::function<void()> after = {}) {
    const std::string path = SettingsFilePath();
    using orvo::settings::WriteOutcome;
    // A kept change is not a failure, and a failed one is already held for the next write, so only
    // kFailed is noted.
    if (orvo::settings::PendingSettings::Instance().Write(path, std::move(changes), std::move(after)) ==
        WriteOutcome::kFailed) {
        NoteWriteFailure(path, "the changed settings go with the next write that succeeds");
    }
}

void WriteAll(std::initializer_list<std::span<const orvo::settings::DefaultSetting>> tables) {
    std::vector<orvo::settings::SettingChange> changes;
    for (const auto& table : tables) {
        for (const auto& row : table) changes.push_back({row.section, row.key, row.value});
    }
    Write(std::move(changes));
}

// Compares without case, main table first; the pointer is into a static table and stays valid for
// the run.
const std::string* DefaultValue(std::string_view section, std::string_view key) {
    for (const auto& table : {orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()}) {
        for (const auto& row : table) {
            if (orvo::ini::EqualNoCase(row.section, section) && orvo::ini::EqualNoCase(row.key, key)) return &row.value;
        }
    }
    return nullptr;
}

}  // namespace

std::string SettingsFilePath() {
    return orvo::path::ProgramFolder() + "\\Bin\\config\\Setting.ini";
}

std::string ReadSetting(std::string_view section, std::string_view key) {
    const std::string full_path = SettingsFilePath();
    const std::string path(SkipLowBytes(full_path));
    const std::string section_name(SkipLowBytes(section));
    const std::string key_name(SkipLowBytes(key));
    if (path.empty() || section_name.empty() || key_name.empty()) return {};
    if (auto kept = orvo::settings::PendingSettings::Instance().Find(full_path, section_name, key_name)) {
        // Cut to 10239 bytes so a kept value reads the same as it will from the file through the
        // buffer below.
        kept->resize(std::min<size_t>(kept->size(), kReadBufferBytes - 1));
        return *kept;
    }
    // One buffer per thread: no 10 KB on each call's stack, and threads that read at once do not
    // share it.
    thread_local std::array<char, kReadBufferBytes> buffer;
    const DWORD length = GetPrivateProfileStringA(section_name.c_str(), key_name.c_str(), "", buffer.data(),
                                                  kReadBufferBytes, path.c_str());
    std::string value(buffer.data(), length);
    // The defaults answer here when they are held in memory; otherwise the log step checks that
    // the file itself is missing before it says so.
    if (length == 0 && GetLastError() == ERROR_FILE_NOT_FOUND) {
        if (s_defaults_in_memory.load()) {
            if (const std::string* fallback = DefaultValue(section_name, key_name)) return *fallback;
        }
        // The cheap load skips the disk check once the line is logged; exchange lets only one of
        // several racing readers write the line.
        if (!s_missing_file_logged.load() && !PathFileExistsA(path.c_str()) && !s_missing_file_logged.exchange(true)) {
            OrvoLog("settings", "%s is missing: every setting reads empty", orvo::path::ToNativePath(path).c_str());
        }
    }
    return value;
}

void WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    Write({{std::string(section), std::string(key), std::string(value)}});
}

void WriteSettingThen(std::string_view section, std::string_view key, std::string_view value,
                      std::function<void()> after) {
    Write({{std::string(section), std::string(key), std::string(value)}}, std::move(after));
}

bool WriteKeptSettings(std::chrono::milliseconds bound) {
    using orvo::settings::PendingSettings;
    PendingSettings& pending = PendingSettings::Instance();
    const bool drained = pending.Drain(bound) == 0;
    // A file still held after the bound gets only a caller's short wait more.
    const bool written = pending.WriteUnwritten(drained ? bound : PendingSettings::kCallerLockWait);
    return drained && written;
}

void WriteDefaultSettings() {
    WriteAll({orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()});
}

void WriteDefaultEqSettings() {
    WriteAll({orvo::settings::EqDefaultSettings()});
}

bool CompleteDefaultSettings() {
    const std::string path = SettingsFilePath();
    const bool existed = PathFileExistsA(path.c_str());
    const std::vector<orvo::ini::ProfileEntry> entries =
        Entries({orvo::settings::MainDefaultSettings(), orvo::settings::EqDefaultSettings()});
    const std::optional<size_t> added =
        orvo::ini::AddMissingProfileStrings(path.c_str(), entries, orvo::kernel::kRuntimeLockBound);
    // A lock time-out returns false before any state changes, so a later call can try again with
    // nothing logged.
    if (!added && GetLastError() == ERROR_TIMEOUT) return false;
    // Set on any other failure and cleared on success, so ReadSetting answers missing keys from
    // the table only while the file cannot be written.
    s_defaults_in_memory = !added;
    if (!added) {
        NoteWriteFailure(path, "the defaults are not written");
        OrvoLog("settings", "the defaults hold in memory for the keys %s lacks",
                orvo::path::ToNativePath(path).c_str());
    } else if (existed && *added > 0) {
        OrvoLog("settings", "%s lacked %zu of the %zu default keys; they were added with their defaults",
                orvo::path::ToNativePath(path).c_str(), *added, entries.size());
    }
    return true;
}

int32_t SettingToInt(std::string_view text) {
    // GB18030 full-width forms: "０".."９" are A3 B0..A3 B9, "－" is A3 AD.
    auto full_width = [&](size_t at, unsigned char low, unsigned char high) {
        // True when a two-byte full-width form with a second byte in [low, high] starts at `at`;
        // the at + 1 check stops a trailing 0xA3 reading past the end.
        return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xA3 &&
               static_cast<unsigned char>(text[at + 1]) >= low && static_cast<unsigned char>(text[at + 1]) <= high;
    };
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        at += 1;
    } else if (full_width(at, 0xAD, 0xAD)) {
        negative = true;
        at += 2;
    }
    int64_t value = 0;
    // 2147483648, one above the int32 maximum, so "-2147483648" can give INT32_MIN while a
    // positive value is clamped to INT32_MAX at the end.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (;;) {
        int digit;
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            digit = text[at] - '0';
            at += 1;
        } else if (full_width(at, 0xB0, 0xB9)) {
            digit = static_cast<unsigned char>(text[at + 1]) - 0xB0;
            at += 2;
        } else {
            break;
        }
        // Clamping each step keeps value at most 2^31, so value * 10 + 9 never overflows int64;
        // "99999999999" stops at 2147483648 and returns 2147483647.
        value = std::min(value * 10 + digit, kLimit);
    }
    // At most -2147483648 here, which fits; for example "-12abc" reaches this with value 12 and
    // gives -12.
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

std::string SettingFromInt(int64_t value) {
    return std::to_string(value);
}
