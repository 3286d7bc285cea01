#pragma once
// FolderLock: an exclusive lock on a folder, shared by every process that takes it on the same folder
// (an flock on the folder itself, which the kernel lets go when its holder ends), for writers in
// several processes whose steps in that folder must not interleave. It adds no file to the folder.
// Threads: any; an owner is used by one thread at a time. Two owners in one process exclude each
// other as two processes do.

#include <string_view>

#include "platform/kernel/WinTypes.h"

namespace orvo::file {

class FolderLock {
  public:
    // Waits at most wait_ms (real time: the holder is another process) for the lock. When it is not
    // taken, Held() is false and GetLastError tells why: ERROR_TIMEOUT once the wait ran out, the
    // folder's error when it cannot be opened, ERROR_NOT_SUPPORTED where its file system locks nothing.
    FolderLock(std::string_view ansi_folder, DWORD wait_ms);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    [[nodiscard]] bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;  // the open folder, locked; -1 when not held
};

}  // namespace orvo::file
