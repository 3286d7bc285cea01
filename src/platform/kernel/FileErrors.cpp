/*
 * Maps errno values from failed file calls to Windows error codes and stores them as the last
 * error. ENOENT is refined by checking whether the path's parent folder exists.
 */
#include "platform/kernel/FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

namespace orvo::file {

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBUSY:
            return ERROR_SHARING_VIOLATION;
        // Any errno not listed here is reported as access denied.
        default:
            return ERROR_ACCESS_DENIED;
    }
}

void SetErrorFromErrno(int err, const std::string& native_path) {
    if (err == ENOENT) {
        const size_t slash = native_path.rfind('/');
        // Examples: "a/b" has parent "a", "/x" has parent "/", and "x" has parent ".".
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : native_path.substr(0, slash);
        struct stat st {};
        const bool parent_is_folder = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        SetLastError(parent_is_folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return;
    }
    SetLastError(ErrorFromErrno(err));
}

}  // namespace orvo::file
