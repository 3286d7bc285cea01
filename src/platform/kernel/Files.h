#pragma once
// Files and folders with the Windows "A" names. Paths are ANSI (GB18030) text with "\" or "/"
// separators, resolved through orvo::path::ToNativePath (case-insensitive components, UTF-8 on
// disk). A path whose bytes are not valid GB18030 fails with ERROR_INVALID_NAME, an empty one with
// ERROR_PATH_NOT_FOUND. Failures set GetLastError to the code Windows gives.
// Threads: any. File handles live in the kernel handle table (platform/kernel/Handles.h); one
// handle used by two threads at once shares its file position, as on Windows.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/kernel/Handles.h"
#include "platform/kernel/WinTypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_TEMPORARY 0x100u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_COPY_ALLOWED 0x2u

struct OVERLAPPED;  // asynchronous I/O is not offered; pass nullptr

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// ---- file handles -----------------------------------------------------------------------------

// Access GENERIC_READ and/or GENERIC_WRITE (0: the file is only opened). Share modes are accepted and
// not enforced (Linux has no mandatory sharing). Attributes are ignored except
// FILE_FLAG_DELETE_ON_CLOSE. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// ERROR_ALREADY_EXISTS. A folder cannot be opened (ERROR_ACCESS_DENIED). INVALID_HANDLE_VALUE on
// failure. The descriptor is not inherited by started programs.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags_and_attributes, HANDLE template_file);
// Reads up to `bytes` (fewer only at the end of the file; 0 there, with TRUE). `overlapped` must be
// nullptr. FALSE with ERROR_ACCESS_DENIED on a handle opened without GENERIC_READ.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* bytes_read, OVERLAPPED* overlapped);
// Writes all bytes or fails (ERROR_DISK_FULL when the disk is full).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* bytes_written, OVERLAPPED* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// ---- files and folders by name --------------------------------------------------------------

// A folder fails with ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR path);
// MOVEFILE_REPLACE_EXISTING replaces a file target (never a folder); MOVEFILE_COPY_ALLOWED permits
// the move across file systems.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
// The same attributes with the times and the size (0 for a folder), as one folder listing entry has
// them; only GetFileExInfoStandard (a WIN32_FILE_ATTRIBUTE_DATA). Opens nothing. FALSE when missing.
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// shlwapi: TRUE when the file or folder exists.
BOOL PathFileExistsA(LPCSTR path);
// shlwapi: FILE_ATTRIBUTE_DIRECTORY (16) for a folder, else FALSE.
BOOL PathIsDirectoryA(LPCSTR path);
// shlwapi: the text after the last "\", "/" or ":" (stepping over two-byte characters, whose second
// byte may be "\"); a separator that ends the text is not taken, so "a\b\" gives "b\". The whole
// text when there is none; nullptr for nullptr.
LPSTR PathFindFileNameA(LPCSTR path);
// dbghelp: makes every missing folder of the path up to its last separator ("a\b\c" makes a and b,
// "a\b\" makes a and b). TRUE when they all exist afterwards.
BOOL MakeSureDirectoryPathExists(LPCSTR path);

// ---- folder listing -----------------------------------------------------------------------------

// pattern = folder + mask; the mask's "*" and "?" match without regard to ASCII case, "*.*" matches
// every name and a trailing ".*" also matches names without an extension; a mask that is an
// installation name (MapInstallName: "cod_*.dll") also matches what it maps to ("cod_midi.so"). Entries come in the
// file system's order, "." and ".." included; names that are not valid UTF-8 on disk or longer than MAX_PATH - 1 ANSI
// bytes are skipped (no A function could open them). INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

namespace orvo::file {

// Largest file ReadWholeFile reads unless told otherwise (bytes).
inline constexpr size_t kDefaultReadLimit = size_t{256} << 20;

// The file's bytes; nullopt (GetLastError set) when it cannot be read or is larger than max_bytes.
std::optional<std::string> ReadWholeFile(std::string_view ansi_path, size_t max_bytes = kDefaultReadLimit);
// Writes the bytes to a temporary file in the same folder and renames it over the path, so readers
// see the old or the new content and never a part. Keeps an existing file's permission bits.
// false (GetLastError set) when the folder is missing or the file cannot be written; the old
// content is then unchanged.
bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes);
// The same, asking `keep` once the bytes are written out and before they replace the file, so that a
// caller can write while it still decides: false leaves the file as it was (ERROR_CANCELLED).
bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes, const std::function<bool()>& keep);
// What a write does with a symbolic link at the path: WrittenThrough replaces the file the link names
// and keeps the link (the settings files); Replaced puts the file in the link's place and leaves what
// it named untouched (caches, whose names come from tags and downloads).
enum class LinkAtPath { WrittenThrough, Replaced };
// The same with the bytes in pieces written one after the other, so that parts of other buffers need
// not be joined into one first.
bool WriteWholeFile(std::string_view ansi_path, std::span<const std::string_view> pieces,
                    const std::function<bool()>& keep, LinkAtPath link = LinkAtPath::WrittenThrough);
// Removes the temporary files that writes into the folder left behind when their process ended before
// the rename: only regular files under the hidden names WriteWholeFile gives them (which carry the
// writing process's id) whose process no longer runs, so that a write under way in this or another
// process keeps its file and no other name is touched. The number removed; 0 when the folder is missing.
size_t RemoveUnfinishedWrites(std::string_view ansi_folder);
// True when nothing is at the path or a regular file that is no symbolic link: a name a cache write
// may take without writing through a link or failing on a folder.
bool IsPlainFileOrMissing(std::string_view ansi_path);
// The same on native UTF-8 paths, for code that already holds one.
std::optional<std::string> ReadWholeNativeFile(const std::string& native_path, size_t max_bytes = kDefaultReadLimit);
bool WriteWholeNativeFile(const std::string& native_path, std::string_view bytes,
                          const std::function<bool()>& keep = {});

// What tells a changed file from the same one: its length and last write time (100 ns ticks). A file
// replaced by one of the same length within one tick of the file system's clock reads as unchanged.
struct FileStamp {
    std::uint64_t bytes = 0;
    std::uint64_t written = 0;
    auto operator<=>(const FileStamp&) const = default;
};
// The file's stamp as it is now; nullopt when it is missing or a folder.
std::optional<FileStamp> StampOfFile(std::string_view ansi_path);

// Native UTF-8 path of an ANSI path, or nullopt with GetLastError set (nullptr or empty text:
// ERROR_PATH_NOT_FOUND; invalid GB18030 bytes: ERROR_INVALID_NAME).
std::optional<std::string> NativePath(LPCSTR ansi_path);

}  // namespace orvo::file
