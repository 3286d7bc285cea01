#include "platform/kernel/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/WinTypes.h"

// Threads: any; no state.

namespace {

// The folder exists (made now if missing), is a real folder, is ours, and only we can enter it.
bool MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

namespace orvo::kernel {

std::optional<std::string> RuntimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        struct stat st{};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            std::string path(xdg);
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            path += "/orvo";
            if (MakePrivateFolder(path)) return path;
        }
    }
    const std::string fallback = "/tmp/orvo-" + std::to_string(::geteuid());
    if (MakePrivateFolder(fallback)) return fallback;
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
}

}  // namespace orvo::kernel
