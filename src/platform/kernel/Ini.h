#pragma once
// INI (profile) files with the Windows names. Every call reads the file afresh (no cache), so a
// value written by the other program is seen at once. A write locks the file (flock), reads it,
// changes one line, writes a temporary file beside it and renames it into place, so two programs
// writing one file lose neither's keys and a reader never sees half a file.
// Paths are ANSI, resolved as by the file functions (platform/kernel/Files.h).
// Threads: any; no state is kept between calls.

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "platform/kernel/WinTypes.h"

// The value of section/key, or the default ("" for nullptr, trailing blanks removed) when the file,
// section or key is missing (GetLastError ERROR_FILE_NOT_FOUND). Returns the bytes copied without
// the terminator; a longer value is cut to size - 1 bytes and size - 1 is returned.
// With section nullptr the buffer receives every section name, with key nullptr every key of the
// section, each zero-terminated and the list ended by one more zero; a list that does not fit is
// cut and size - 2 is returned. A file larger than 64 MiB reads as missing.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size, LPCSTR path);
// Sets section/key to value ("key=value", bytes as given, CRLF line ends). A value of nullptr
// deletes the key, a key of nullptr the whole section. A value is cut at its first line break, so it
// cannot add lines of its own; a section or key name with a line break fails with
// ERROR_INVALID_PARAMETER. The file is created when its folder exists; a missing folder is not
// created and the write fails (ERROR_PATH_NOT_FOUND), as does a read-only file (ERROR_ACCESS_DENIED).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path);

namespace orvo::ini {

// How long a write waits for the file's lock while another writer holds it (real time): a bound
// that passes fails with ERROR_TIMEOUT and writes nothing. kLockWaitUntilFree waits as long as the
// holder keeps it, which only a thread that nothing else waits on may do.
using LockWait = std::chrono::milliseconds;
inline constexpr LockWait kLockWaitUntilFree = LockWait::max();

struct ProfileEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Sets every entry in order as ONE locked change of the file (as WritePrivateProfileStringA would,
// entry by entry, so the bytes equal those of the single writes): another program sees the file
// before or after all of them, never some. False with GetLastError set as WritePrivateProfileStringA.
[[nodiscard]] bool WriteProfileStrings(LPCSTR path, std::span<const ProfileEntry> entries,
                                       LockWait wait = kLockWaitUntilFree);
// Sets only the entries whose key the file lacks, in order, as ONE locked change (a missing file is
// made with all of them); keys present keep their values, empty ones included. The number of keys
// added, or nullopt with GetLastError set as WritePrivateProfileStringA.
[[nodiscard]] std::optional<size_t> AddMissingProfileStrings(LPCSTR path, std::span<const ProfileEntry> entries,
                                                             LockWait wait = kLockWaitUntilFree);

}  // namespace orvo::ini
