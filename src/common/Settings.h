#pragma once
// The settings file both programs share, program folder + "\Bin\config\Setting.ini", and the one
// rule that turns a setting's text into a number. Every read opens the file afresh and every write
// is one locked change of it (read, change, temporary file, rename), so a value the other program
// wrote is seen at once and neither program loses the other's keys. A write never waits long for
// another process: while one holds the file, changes are kept in order and written when it frees
// (PendingSettings.h), and reads see them meanwhile. Texts are ANSI (GB18030) bytes.
// Threads: any (the programs call in from their UI threads); state: the kept changes, the "write
// failed" note (SettingsWriteFailure.h) and whether the defaults hold in memory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// program folder + "\Bin\config\Setting.ini".
std::string SettingsFilePath();

// The value of section/key, or "" when the file, the section or the key is missing. Leading bytes
// of value 32 or less are skipped in the path, the section and the key; when one of them is then
// empty the result is "" without reading. A value longer than 10239 bytes comes back cut to that.
std::string ReadSetting(std::string_view section, std::string_view key);

// Sets section/key to value ("key=" for an empty value); nothing is ever removed. A write that
// fails (a full disk, a missing folder, a read-only file) is held in memory and written with the
// next write that succeeds (reads give the file's value meanwhile); the first such failure of a run
// leaves one line in the log and is told to the user once (SettingsWriteFailure.h). While another
// process holds the file's lock the change is kept and written when the lock frees; the caller waits
// at most PendingSettings::kCallerLockWait.
void WriteSetting(std::string_view section, std::string_view key, std::string_view value);
// As WriteSetting, then `after` once the write is over (written or failed): at once on this thread,
// or, when the change was kept, on the thread that writes it once the lock frees. For a notice that
// makes the other program re-read the key, which must not come before the value.
void WriteSettingThen(std::string_view section, std::string_view key, std::string_view value,
                      std::function<void()> after);
// A process's orderly end: waits at most `bound` (real time) for the changes kept while the file was
// held to be written, then writes the values held from failed writes (a full disk that has room
// again). False when some are still unwritten then (a log line names them; they are lost when the
// process ends).
bool WriteKeptSettings(std::chrono::milliseconds bound);

// The 40 defaults (the 14 of "Player", "Setting" and "LrcWindow", then the 26 of "EQconfig") as
// one change of the file: it holds all of them or none, byte for byte what 40 single writes in
// the table's order would make. Kept as WriteSetting keeps its change.
void WriteDefaultSettings();
// The 26 defaults of "EQconfig" ("OFF" = "假", "RQ1".."RQ10" and "EQ1".."EQ15" = "15") as one change.
void WriteDefaultEqSettings();
// Adds each of the 40 defaults that the file lacks, in the table's order, as one change; every key
// present keeps its value (an empty one too). A missing file gets all 40, as WriteDefaultSettings
// makes them. One log line names the keys added to an existing file, or the failure. The file's
// lock is waited for at most orvo::kernel::kRuntimeLockBound: false, with nothing written or
// logged, when another process held it longer; true otherwise. When the file cannot be written
// (read-only, or no folder) every key it lacks reads as its default for the rest of the run.
[[nodiscard]] bool CompleteDefaultSettings();

// The integer rule every reader of a number uses: an optional "-" (ASCII or the full-width "－"),
// then the leading decimal digits (full-width "０".."９" count as digits); anything else gives 0.
// "07" 7, "１２" 12, "12abc" 12, "-1" -1, "－１" -1; "", "abc", " 5", "+5", "-", "--1" 0. Values
// beyond the 32-bit range saturate.
int32_t SettingToInt(std::string_view ansi_text);
// The decimal text of a number, as the programs write numbers into the file.
std::string SettingFromInt(int64_t value);
