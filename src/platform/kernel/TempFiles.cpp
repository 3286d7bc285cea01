/*
 * Provides GetTempPathA and GetTempFileNameA. The temporary folder is TMPDIR when it is an
 * absolute path to an existing folder, else /tmp, given in the program's path form with exactly
 * one trailing slash. GetTempFileNameA forms a name from up to three prefix characters, a
 * hexadecimal number and ".TMP". With a nonzero `unique` it only forms that name; with zero it
 * creates the file, trying numbers from a random start.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"

// The temporary folder and unique temporary names. Threads: any; the name search relies on
// O_EXCL, not on a lock, so two threads or programs never get the same file.

namespace {

std::string TempFolderAnsi() {
    std::string native = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env && *env == '/') {
        struct stat st {};
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) native = env;
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    std::string ansi = orvo::path::FromNativePath(native);
    if (ansi.back() != '/') ansi.push_back('/');
    return ansi;
}

}  // namespace

DWORD GetTempPathA(DWORD buffer_chars, LPSTR buffer) {
    const std::string folder = TempFolderAnsi();
    // A missing or too small buffer gets the size needed, terminator included; on success the
    // length without it. For "/tmp/" (5 characters), buffer_chars 5 returns 6, while 6 copies the
    // folder and returns 5.
    if (!buffer || buffer_chars <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
    if (!folder || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto native = orvo::file::NativePath(folder);
    if (!native) return 0;
    struct stat st {};
    if (::stat(native->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // At most three characters of the prefix (a two-byte character is not cut).
    std::string head;
    if (prefix) {
        const std::string_view p(prefix);
        for (size_t i = 0, chars = 0; i < p.size() && chars < 3; ++chars) {
            const size_t length = orvo::cp::CharLength(p, i);
            head.append(p.substr(i, length));
            i += length;
        }
    }
    std::string base(folder);
    // The separator added follows the folder's own form: '/' when the folder holds any, else '\'.
    if (base.back() != '\\' && base.back() != '/') base.push_back(base.find('/') != std::string::npos ? '/' : '\\');

    auto form = [&](UINT number) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", number);
        return head + hex + ".TMP";
    };
    auto store = [&](const std::string& name) {
        const std::string text = base + name;
        if (text.size() >= MAX_PATH) return false;
        std::memcpy(out, text.c_str(), text.size() + 1);
        return true;
    };
    if (unique != 0) {
        // Only the low 16 bits count: 0x12345 forms "…2345.TMP" and returns 0x2345. No file is
        // made or checked.
        const UINT number = unique & 0xFFFFu;
        if (!store(form(number))) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        return number;
    }
    std::random_device device;
    // Numbers run from 1 to 0xFFFF and wrap from 0xFFFF back to 1, so the 0xFFFF attempts try each
    // number once. 0 is never used, since it is the failure result.
    UINT number = (device() % 0xFFFFu) + 1;
    for (int attempt = 0; attempt < 0xFFFF; ++attempt, number = number % 0xFFFFu + 1) {
        const std::string name = form(number);
        // The file is made at the native path, while `out` gets the folder as the caller wrote it
        // plus the ANSI name.
        const std::string path = *native + (*native == "/" ? "" : "/") + orvo::cp::AnsiToUtf8(name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            orvo::file::SetErrorFromErrno(errno, path);
            return 0;
        }
        ::close(fd);
        // A result too long for MAX_PATH deletes the file just created, so this failure leaves no
        // file behind.
        if (!store(name)) {
            ::unlink(path.c_str());
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        return number;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
