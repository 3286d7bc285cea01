#pragma once
// The per-user runtime folder that the programs share for instance locks and window registrations:
// $XDG_RUNTIME_DIR/orvo when that variable names a folder of ours, else /tmp/orvo-<uid>. One rule
// for every user of it: the folder is made with mode 0700 when missing; one of ours with a wider
// mode is set to 0700 (with a log line); one that belongs to another user, is not a folder or
// cannot be made or set private is not used at all, and the failure names it and says why.
// Threads: any (read afresh on each call, so tests may point XDG_RUNTIME_DIR away).

#include <chrono>
#include <optional>
#include <string>

namespace orvo::kernel {

// Why the runtime folder, or a lock file in it, cannot be used.
enum class RuntimeFault {
    kNone,
    kOwnedByAnotherUser,  // owner: the folder's owner
    kNotAFolder,          // a file, a link or another kind of entry is in its place
    kCannotMake,          // error: mkdir's errno
    kModeNotSet,          // mode: the folder's mode bits; error: chmod's errno
    kLockUnusable,        // a lock file in it cannot be opened or locked; error: errno
    kLockHeld,            // a lock file stayed held by another process past the bound
};

struct RuntimeProblem {
    RuntimeFault fault = RuntimeFault::kNone;
    std::string path;    // native: the folder, or the lock file
    int error = 0;       // errno, where the fault has one
    unsigned owner = 0;  // user id, for kOwnedByAnotherUser
    unsigned mode = 0;   // permission bits, for kModeNotSet

    // The errno's text ("Permission denied"); empty without one.
    std::string ErrorText() const;
};

// Native path without a trailing "/"; nullopt when it cannot be used (GetLastError
// ERROR_ACCESS_DENIED, LastRuntimeProblem() says why).
std::optional<std::string> RuntimeFolder();

// Why the last failed RuntimeFolder() or named lock of this thread failed (like GetLastError, only
// meaningful right after a failure).
const RuntimeProblem& LastRuntimeProblem();
// For the lock code beside this: records the failure that LastRuntimeProblem() tells.
void SetRuntimeProblem(RuntimeProblem problem);

// How long a lock on a file of the runtime folder is waited for: a process that holds one longer
// is stuck, and the start ends with the lock's failure rather than hang.
constexpr std::chrono::milliseconds kRuntimeLockBound{3000};

// flock(fd, operation) (LOCK_EX or LOCK_SH) waited for at most `bound` (real time); 0, or the errno
// (EWOULDBLOCK when the bound passed).
[[nodiscard]] int LockRuntimeFile(int fd, int operation, std::chrono::milliseconds bound = kRuntimeLockBound);

}  // namespace orvo::kernel
