#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/UniqueFd.h"

// Whole-file reads, and writes that replace a file atomically (temporary file + rename).
// Threads: any. Each thread keeps its own generator for temporary names.

namespace {

using orvo::kernel::UniqueFd;

// A temporary file is "." + the target's name + "." + the writing process's id + this suffix, in the
// target's folder: the id tells a write under way in another process from one whose process ended.
constexpr char kTempSuffixFormat[] = ".%ld-%016llx.tmp";
constexpr size_t kTempRandomDigits = 16;

// The writing process's id when the name is one WritePieces gives its temporary files; nullopt for
// any other name (a user's file with a look-alike name included).
std::optional<pid_t> TemporaryWriter(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(".tmp")) return std::nullopt;
    name.remove_suffix(4);
    if (name.size() < kTempRandomDigits + 1) return std::nullopt;
    const std::string_view random = name.substr(name.size() - kTempRandomDigits);
    if (random.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    name.remove_suffix(kTempRandomDigits);
    if (!name.ends_with('-')) return std::nullopt;
    name.remove_suffix(1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 2) return std::nullopt;  // "." + a name of one byte at least
    const std::string_view digits = name.substr(dot + 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0' || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// False only when no process with the id runs (one of another user does run).
bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A symbolic link is followed, so that the file it names is replaced and the link kept.
std::string RealTarget(const std::string& native) {
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
    std::unique_ptr<char, decltype(&::free)> real(::realpath(native.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : native;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetLastError(n == 0 ? ERROR_DISK_FULL : orvo::file::ErrorFromErrno(errno));
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

namespace orvo::file {

std::optional<std::string> ReadWholeNativeFile(const std::string& native_path, size_t max_bytes) {
    UniqueFd file(::open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0) {
        SetErrorFromErrno(errno, native_path);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    if (static_cast<uint64_t>(st.st_size) > max_bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        // Past the length fstat gave, the file may have grown: what follows is read into a small buffer
        // first, so that the end of a file that did not grow costs no copy of the whole file.
        char more[4096];
        const bool past_length = done == bytes.size();
        if (past_length && bytes.size() >= max_bytes) break;
        char* into = past_length ? more : bytes.data() + done;
        const size_t room = past_length ? std::min(sizeof more, max_bytes - bytes.size()) : bytes.size() - done;
        const ssize_t n = ::read(file.get(), into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        if (past_length) bytes.append(more, static_cast<size_t>(n));
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace orvo::file

namespace {

bool WritePieces(const std::string& native_path, std::span<const std::string_view> pieces,
                 const std::function<bool()>& keep, orvo::file::LinkAtPath link) {
    using orvo::file::ErrorFromErrno;
    using orvo::file::LinkAtPath;
    using orvo::file::SetErrorFromErrno;
    const std::string target = link == LinkAtPath::WrittenThrough ? RealTarget(native_path) : native_path;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // A link left at the path (LinkAtPath::Replaced) is no file to keep the permissions of: the rename
    // replaces the link itself and its target stays as it was.
    struct stat old {};
    const int found = link == LinkAtPath::Replaced ? ::lstat(target.c_str(), &old) : ::stat(target.c_str(), &old);
    const bool had_file = found == 0 && !S_ISLNK(old.st_mode);
    if (had_file && S_ISDIR(old.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The replacement must not bypass a read-only file: Windows refuses the write.
    if (had_file && ::access(target.c_str(), W_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, kTempSuffixFormat, static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(generator()));
        temp = (folder == "/" ? "/." : folder + "/.") + name + suffix;
        file = UniqueFd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, had_file ? 0600 : 0666));
        if (!file && errno != EEXIST) break;
    }
    if (!file) {
        SetErrorFromErrno(errno, temp);
        return false;
    }
    bool ok = true;
    for (const std::string_view piece : pieces) ok = ok && WriteAll(file.get(), piece);
    if (ok && had_file) ::fchmod(file.get(), old.st_mode & 07777);
    if (ok && ::fsync(file.get()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        ok = false;
    }
    if (file.Reset() != 0 && ok) {
        SetLastError(ErrorFromErrno(errno));
        ok = false;
    }
    if (ok && keep && !keep()) {
        SetLastError(ERROR_CANCELLED);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        SetErrorFromErrno(errno, target);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

namespace orvo::file {

size_t RemoveUnfinishedWrites(std::string_view ansi_folder) {
    const std::string text(ansi_folder);
    const auto native = NativePath(text.c_str());
    if (!native) return 0;
    struct CloseFolder {
        void operator()(DIR* folder) const { ::closedir(folder); }
    };
    const std::unique_ptr<DIR, CloseFolder> folder(::opendir(native->c_str()));
    if (!folder) return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::optional<pid_t> writer = TemporaryWriter(entry->d_name);
        if (!writer || ProcessRuns(*writer)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(::dirfd(folder.get()), entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

bool IsPlainFileOrMissing(std::string_view ansi_path) {
    const std::string text(ansi_path);
    const auto native = NativePath(text.c_str());
    if (!native) return false;
    struct stat st {};
    if (::lstat(native->c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

std::optional<std::string> ReadWholeFile(std::string_view ansi_path, size_t max_bytes) {
    const std::string text(ansi_path);
    const auto native = NativePath(text.c_str());
    if (!native) return std::nullopt;
    return ReadWholeNativeFile(*native, max_bytes);
}

bool WriteWholeNativeFile(const std::string& native_path, std::string_view bytes, const std::function<bool()>& keep) {
    return WritePieces(native_path, std::span(&bytes, 1), keep, LinkAtPath::WrittenThrough);
}

bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes) {
    return WriteWholeFile(ansi_path, bytes, {});
}

bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes, const std::function<bool()>& keep) {
    return WriteWholeFile(ansi_path, std::span(&bytes, 1), keep);
}

bool WriteWholeFile(std::string_view ansi_path, std::span<const std::string_view> pieces,
                    const std::function<bool()>& keep, LinkAtPath link) {
    const std::string text(ansi_path);
    const auto native = NativePath(text.c_str());
    if (!native) return false;
    return WritePieces(*native, pieces, keep, link);
}

}  // namespace orvo::file
