#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"

// Folders and the shlwapi path tests. Threads: any; no shared state.

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// stat of a native path; on failure sets the last error from errno and returns false.
bool StatOrSetError(const std::string& native, struct stat* st) {
    if (::stat(native.c_str(), st) == 0) return true;
    orvo::file::SetErrorFromErrno(errno, native);
    return false;
}

}  // namespace

BOOL PathFileExistsA(LPCSTR path) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    if (!StatOrSetError(*native, &st)) return FALSE;
    return TRUE;
}

BOOL PathIsDirectoryA(LPCSTR path) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    if (!StatOrSetError(*native, &st)) return FALSE;
    return S_ISDIR(st.st_mode) ? static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY) : FALSE;
}

LPSTR PathFindFileNameA(LPCSTR path) {
    if (!path) return nullptr;
    const std::string_view text(path);
    size_t name = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = orvo::cp::CharLength(text, i);
        const char c = text[i];
        if (length == 1 && (IsSeparator(c) || c == ':') && i + 1 < text.size() && !IsSeparator(text[i + 1])) {
            name = i + 1;
        }
        i += length;
    }
    return const_cast<LPSTR>(path + name);
}

BOOL MakeSureDirectoryPathExists(LPCSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The folder part: everything up to the last separator (the rest names a file, or is empty).
    const std::string_view text(path);
    size_t end = std::string_view::npos;
    for (size_t i = 0; i < text.size(); i += orvo::cp::CharLength(text, i)) {
        if (IsSeparator(text[i])) end = i;
    }
    if (end == std::string_view::npos) return TRUE;
    if (end == 0) return TRUE;  // the root
    const std::string folder(text.substr(0, end));
    const auto native = orvo::file::NativePath(folder.c_str());
    if (!native) return FALSE;
    // mkdir each prefix in turn; ToNativePath kept the components that do not exist as written.
    for (size_t slash = native->find('/', 1);; slash = native->find('/', slash + 1)) {
        const std::string prefix = native->substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            orvo::file::SetErrorFromErrno(errno, prefix);
            return FALSE;
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(native->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
