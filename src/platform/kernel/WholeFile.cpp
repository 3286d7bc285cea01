#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A temporary file is "." + the target's name + this suffix, in the target's folder.
constexpr char kTempSuffixFormat[] = ".%016llx.tmp";
constexpr size_t kTempSuffixBytes = 21;  // "." + 16 hexadecimal digits + ".tmp"

bool IsTemporaryName(std::string_view name) {
    if (name.size() <= 1 + kTempSuffixBytes || name.front() != '.' || !name.ends_with(".tmp")) return false;
    const std::string_view suffix = name.substr(name.size() - kTempSuffixBytes);
    return suffix.front() == '.' &&
           suffix.substr(1, 16).find_first_not_of("0123456789abcdef") == std::string_view::npos;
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
                 const std::function<bool()>& keep) {
    using orvo::file::ErrorFromErrno;
    using orvo::file::SetErrorFromErrno;
    const std::string target = RealTarget(native_path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct stat old {};
    const bool had_file = ::stat(target.c_str(), &old) == 0;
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
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, kTempSuffixFormat, static_cast<unsigned long long>(generator()));
        temp = (folder == "/" ? "/." : folder + "/.") + name + suffix;
        file = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, had_file ? 0600 : 0666));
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
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(::dirfd(folder.get()), entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

std::optional<std::string> ReadWholeFile(std::string_view ansi_path, size_t max_bytes) {
    const std::string text(ansi_path);
    const auto native = NativePath(text.c_str());
    if (!native) return std::nullopt;
    return ReadWholeNativeFile(*native, max_bytes);
}

bool WriteWholeNativeFile(const std::string& native_path, std::string_view bytes, const std::function<bool()>& keep) {
    return WritePieces(native_path, std::span(&bytes, 1), keep);
}

bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes) {
    return WriteWholeFile(ansi_path, bytes, {});
}

bool WriteWholeFile(std::string_view ansi_path, std::string_view bytes, const std::function<bool()>& keep) {
    return WriteWholeFile(ansi_path, std::span(&bytes, 1), keep);
}

bool WriteWholeFile(std::string_view ansi_path, std::span<const std::string_view> pieces,
                    const std::function<bool()>& keep) {
    const std::string text(ansi_path);
    const auto native = NativePath(text.c_str());
    if (!native) return false;
    return WritePieces(*native, pieces, keep);
}

}  // namespace orvo::file
