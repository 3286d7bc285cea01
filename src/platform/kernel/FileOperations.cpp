/*
 * Implements DeleteFileA and MoveFileExA on native paths and reports failures as Windows errors.
 * Move resolves both names, treats a target that resolves to the source itself as a change of the
 * name's case, checks the replace rules, and then renames. A rename across devices can fall back
 * to CopyNative followed by unlinking the source.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/UniqueFd.h"

// Delete, copy and move by name. Threads: any; no shared state.

namespace {

using orvo::kernel::UniqueFd;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies a regular file's bytes and permission bits; GetLastError set on failure.
bool CopyNative(const std::string& from, const std::string& to, bool fail_if_exists) {
    // O_NONBLOCK keeps the open from blocking on a FIFO or device before the regular-file check
    // below rejects it.
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat src {};
    if (!in || ::fstat(in.get(), &src) != 0) {
        orvo::file::SetErrorFromErrno(errno, from);
        return false;
    }
    if (!S_ISREG(src.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat dst {};
    if (::stat(to.c_str(), &dst) == 0) {
        if (fail_if_exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // Truncating the target would destroy the source itself.
        if (SameFile(src, dst)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        if (!S_ISREG(dst.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    // O_EXCL makes the open fail if a file appears between the stat above and this open while
    // fail_if_exists is set.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0),
                        src.st_mode & 07777));
    if (!out) {
        orvo::file::SetErrorFromErrno(errno, to);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        // An interrupted read is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(orvo::file::ErrorFromErrno(errno));
            return false;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write that makes no progress is reported as a full disk.
                SetLastError(w == 0 ? ERROR_DISK_FULL : orvo::file::ErrorFromErrno(errno));
                return false;
            }
            done += w;
        }
    }
    ::fchmod(out.get(), src.st_mode & 07777);
    // A failing Reset also fails the copy, with its errno mapped to an error.
    if (out.Reset() != 0) {
        SetLastError(orvo::file::ErrorFromErrno(errno));
        return false;
    }
    return true;
}

// The native target of a rename. When the name resolves (case-insensitively) to the source itself,
// the caller is changing the name's case: the last component is then taken as written.
std::string RenameTarget(LPCSTR target, const std::string& native_target, const std::string& native_source) {
    struct stat a {};
    struct stat b {};
    if (::lstat(native_source.c_str(), &a) != 0 || ::lstat(native_target.c_str(), &b) != 0 || !SameFile(a, b)) {
        return native_target;
    }
    // Example: renaming "Foo.txt" to "foo.txt" resolves the target to the existing "Foo.txt" (same
    // inode), so the last part becomes "foo.txt" as written, converted to UTF-8.
    const std::string utf8 = orvo::cp::AnsiToUtf8(PathFindFileNameA(target));
    const size_t slash = native_target.rfind('/');
    return slash == std::string::npos ? utf8 : native_target.substr(0, slash + 1) + utf8;
}

BOOL Move(LPCSTR existing, LPCSTR target, DWORD flags) {
    const auto from = orvo::file::NativePath(existing);
    if (!from) return FALSE;
    const auto resolved_to = orvo::file::NativePath(target);
    if (!resolved_to) return FALSE;
    struct stat src {};
    if (::lstat(from->c_str(), &src) != 0) {
        orvo::file::SetErrorFromErrno(errno, *from);
        return FALSE;
    }
    const std::string to = RenameTarget(target, *resolved_to, *from);
    // Nothing to do when the target is the source under the very same name.
    if (to == *from) return TRUE;
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat dst {};
    // A target that is the same inode as the source (a hard link or a case variant) does not count
    // as existing.
    const bool target_exists = ::lstat(to.c_str(), &dst) == 0 && !SameFile(src, dst);
    // Even with replace set, a folder is never replaced and is never moved onto an existing
    // target.
    if (target_exists && (!replace || S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode))) {
        SetLastError(replace ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    int rc = replace ? ::rename(from->c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::rename(from->c_str(), to.c_str());  // file systems without RENAME_NOREPLACE
    }
    if (rc == 0) return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // The copy fallback runs only for regular files when the caller allows copying; the source is
    // removed only after a complete copy.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(src.st_mode)) {
        if (!CopyNative(*from, to, !replace)) return FALSE;
        if (::unlink(from->c_str()) != 0) {
            orvo::file::SetErrorFromErrno(errno, *from);
            return FALSE;
        }
        return TRUE;
    }
    orvo::file::SetErrorFromErrno(errno, to);
    return FALSE;
}

}  // namespace

BOOL DeleteFileA(LPCSTR path) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    // lstat is used so that a symbolic link to a folder is deleted as a link; a real folder is
    // refused with access denied.
    if (::lstat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(native->c_str()) != 0) {
        orvo::file::SetErrorFromErrno(errno, *native);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    return Move(existing, target, flags);
}
