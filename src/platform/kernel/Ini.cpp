#include "platform/kernel/Ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/IniDocument.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/UniqueFd.h"

// Threads: any. Writers in this and other processes are serialised by an flock on the INI file
// itself (taken on the file that is current after the lock is granted); readers take no lock, since
// the file is only ever replaced whole by rename.

namespace {

constexpr size_t kMaxIniBytes = size_t{64} << 20;

using orvo::kernel::UniqueFd;  // closing it also releases the flock

std::optional<orvo::ini::IniDocument> ReadDocument(LPCSTR path) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return std::nullopt;
    auto bytes = orvo::file::ReadWholeNativeFile(*native, kMaxIniBytes);
    if (!bytes) return std::nullopt;
    return orvo::ini::ParseIni(*bytes);
}

// Copies text into buffer as Windows does; returns the count it reports.
DWORD CopyValue(std::string_view text, LPSTR buffer, DWORD size) {
    const size_t room = size - 1;
    const size_t n = std::min<size_t>(text.size(), room);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of zero-terminated names ended by one more zero; cut to fit, returning size - 2 then.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list.push_back('\0');
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Opens and locks the current file at native (creating it when `create`); fd -1 with GetLastError
// set on failure, or with ERROR_FILE_NOT_FOUND when it is missing and not to be created. A bounded
// wait gives up after `wait` in all with ERROR_TIMEOUT; kLockWaitUntilFree blocks in flock until the
// holder lets go.
UniqueFd LockCurrentFile(const std::string& native, bool create, orvo::ini::LockWait wait) {
    const bool bounded = wait != orvo::ini::kLockWaitUntilFree;
    const auto deadline = std::chrono::steady_clock::now() + (bounded ? wait : orvo::ini::LockWait::zero());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        UniqueFd file(::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0), 0666));
        if (!file) {
            orvo::file::SetErrorFromErrno(errno, native);
            return file;
        }
        struct stat locked {};
        if (::fstat(file.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return UniqueFd();
        }
        if (bounded) {
            const auto left =
                std::chrono::duration_cast<orvo::ini::LockWait>(deadline - std::chrono::steady_clock::now());
            const int error =
                orvo::kernel::LockRuntimeFile(file.get(), LOCK_EX, std::max(left, orvo::ini::LockWait::zero()));
            if (error != 0) {
                SetLastError(error == EWOULDBLOCK ? ERROR_TIMEOUT : ERROR_LOCK_VIOLATION);
                return UniqueFd();
            }
        } else {
            int rc;
            do {
                rc = ::flock(file.get(), LOCK_EX);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                SetLastError(ERROR_LOCK_VIOLATION);
                return UniqueFd();
            }
        }
        // The writer we waited for may have renamed a new file into place: lock that one instead.
        struct stat current {};
        if (::fstat(file.get(), &locked) == 0 && ::stat(native.c_str(), &current) == 0 &&
            locked.st_dev == current.st_dev && locked.st_ino == current.st_ino) {
            return file;
        }
    }
    SetLastError(ERROR_LOCK_VIOLATION);
    return UniqueFd();
}

std::optional<std::string> ReadLocked(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > kMaxIniBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(orvo::file::ErrorFromErrno(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR path) {
    if (!buffer || size == 0) return 0;
    const auto document = path ? ReadDocument(path) : std::nullopt;
    if (!section) return CopyList(document ? document->SectionNames() : std::vector<std::string>{}, buffer, size);
    if (!key) return CopyList(document ? document->KeyNames(section) : std::vector<std::string>{}, buffer, size);
    if (document) {
        if (const std::string* value = document->Find(section, key)) {
            SetLastError(ERROR_SUCCESS);
            return CopyValue(*value, buffer, size);
        }
    }
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(fallback, buffer, size);
}

namespace {

// One change of the file at path under its lock: read it, let `change` edit the document, write a
// temporary file beside it and rename it into place. `create` makes a missing file (its folder must
// exist); without it a missing file is left alone and TRUE returned. No write when nothing changed.
BOOL ChangeLocked(LPCSTR path, bool create, const std::function<void(orvo::ini::IniDocument&)>& change,
                  orvo::ini::LockWait wait = orvo::ini::kLockWaitUntilFree) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return FALSE;
    UniqueFd file = LockCurrentFile(*native, create, wait);
    if (!file) {
        // Nothing to delete from a file that does not exist.
        return !create && GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
    }
    const auto old_bytes = ReadLocked(file.get());
    if (!old_bytes) return FALSE;
    orvo::ini::IniDocument document = orvo::ini::ParseIni(*old_bytes);
    change(document);
    const std::string new_bytes = orvo::ini::SerializeIni(document);
    if (new_bytes == *old_bytes) return TRUE;
    return orvo::file::WriteWholeNativeFile(*native, new_bytes) ? TRUE : FALSE;
}

std::string_view FirstLine(std::string_view value) {
    return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path) {
    if (!section && !key && !value) return TRUE;  // Windows: flush the cache; we keep none
    if (!section || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view section_name = orvo::ini::TrimBlanks(section);
    const std::string_view key_name = key ? orvo::ini::TrimBlanks(key) : std::string_view();
    if (HasLineBreak(section_name) || HasLineBreak(key_name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view new_value = FirstLine(value ? std::string_view(value) : std::string_view());
    const bool deleting = !key || !value;
    return ChangeLocked(path, !deleting, [&](orvo::ini::IniDocument& document) {
        if (!key) {
            document.DeleteSection(section_name);
        } else if (!value) {
            document.DeleteKey(section_name, key_name);
        } else {
            document.SetValue(section_name, key_name, new_value);
        }
    });
}

namespace orvo::ini {

namespace {

bool ValidEntries(LPCSTR path, std::span<const ProfileEntry> entries) {
    bool valid = path != nullptr;
    for (const ProfileEntry& entry : entries) {
        if (HasLineBreak(TrimBlanks(entry.section)) || HasLineBreak(TrimBlanks(entry.key))) valid = false;
    }
    if (!valid) SetLastError(ERROR_INVALID_PARAMETER);
    return valid;
}

}  // namespace

bool WriteProfileStrings(LPCSTR path, std::span<const ProfileEntry> entries, LockWait wait) {
    if (!ValidEntries(path, entries)) return false;
    const auto change = [&](IniDocument& document) {
        for (const ProfileEntry& entry : entries) {
            document.SetValue(TrimBlanks(entry.section), TrimBlanks(entry.key), FirstLine(entry.value));
        }
    };
    return ChangeLocked(path, true, change, wait) != FALSE;
}

std::optional<size_t> AddMissingProfileStrings(LPCSTR path, std::span<const ProfileEntry> entries, LockWait wait) {
    if (!ValidEntries(path, entries)) return std::nullopt;
    size_t added = 0;
    const BOOL written = ChangeLocked(
        path, true,
        [&](IniDocument& document) {
            for (const ProfileEntry& entry : entries) {
                const std::string_view section = TrimBlanks(entry.section), key = TrimBlanks(entry.key);
                if (document.Find(section, key)) continue;
                document.SetValue(section, key, FirstLine(entry.value));
                ++added;
            }
        },
        wait);
    if (!written) return std::nullopt;
    return added;
}

}  // namespace orvo::ini
