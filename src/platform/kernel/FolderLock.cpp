/*
 * Takes an exclusive flock on a folder by opening the folder itself read-only and locking that
 * descriptor through LockRuntimeFile, waiting at most wait_ms. The descriptor is kept only when
 * the lock is granted, so Held() reports the outcome. Each failure path sets GetLastError and
 * leaves m_fd at -1, and the destructor's close is what releases the lock.
 */
#include "platform/kernel/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/UniqueFd.h"

namespace orvo::file {

FolderLock::FolderLock(std::string_view ansi_folder, DWORD wait_ms) {
    const std::string text(ansi_folder);
    const auto native = NativePath(text.c_str());
    if (!native) return;
    // UniqueFd closes the folder on every early return below. Only Release hands it over to m_fd.
    kernel::UniqueFd folder(::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        SetErrorFromErrno(errno, *native);
        return;
    }
    const int error = kernel::LockRuntimeFile(folder.get(), LOCK_EX, std::chrono::milliseconds(wait_ms));
    // EWOULDBLOCK from LockRuntimeFile is turned into ERROR_TIMEOUT.
    if (error == EWOULDBLOCK) {
        SetLastError(ERROR_TIMEOUT);
        return;
    }
    if (error != 0) {
        // These three errno values are reported as ERROR_NOT_SUPPORTED; any other error is
        // translated by ErrorFromErrno.
        SetLastError(error == ENOLCK || error == EINVAL || error == EBADF ? ERROR_NOT_SUPPORTED
                                                                          : ErrorFromErrno(error));
        return;
    }
    m_fd = folder.Release();
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing lets go of the lock
}

}  // namespace orvo::file
