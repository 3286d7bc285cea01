/*
 * Finds and prepares the per-user runtime folder, keeps per thread why it could not be used, and
 * waits for file locks in it with a bound. RuntimeFolder picks the path and hands it to
 * MakePrivateFolder, which makes or checks it. A failure is stored in t_last_problem and read back
 * through LastRuntimeProblem; SetRuntimeProblem lets the lock code store its own. LockRuntimeFile
 * polls a non-blocking flock until its deadline.
 */
#include "platform/kernel/RuntimeFolder.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/kernel/Log.h"
#include "platform/kernel/WinTypes.h"

// Threads: any; the last problem is kept per thread.

namespace orvo::kernel {
namespace {

thread_local RuntimeProblem t_last_problem;

// Applies the folder rule to `path`; kNone when the folder is now ours, a folder, and mode 0700.
RuntimeProblem MakePrivateFolder(const std::string& path) {
    RuntimeProblem problem;
    problem.path = path;
    // EEXIST is no failure: the existing entry then goes through the same checks as a new folder.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem.fault = RuntimeFault::kCannotMake;
        problem.error = errno;
        return problem;
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link in the folder's place is not followed and fails
    // as kNotAFolder.
    if (::lstat(path.c_str(), &st) != 0) {
        problem.fault = RuntimeFault::kCannotMake;
        problem.error = errno;
        return problem;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem.fault = RuntimeFault::kNotAFolder;
        return problem;
    }
    if (st.st_uid != ::geteuid()) {
        problem.fault = RuntimeFault::kOwnedByAnotherUser;
        problem.owner = st.st_uid;
        return problem;
    }
    const unsigned mode = st.st_mode & 07777;
    // Only the group and other bits count: mode 0755 has 055 set and becomes 0700, while 0500 is
    // left as it is.
    if ((mode & 077) != 0) {
        if (::chmod(path.c_str(), 0700) != 0) {
            problem.fault = RuntimeFault::kModeNotSet;
            problem.mode = mode;
            problem.error = errno;
            return problem;
        }
        OrvoLog("runtime", "the runtime folder %s had mode %03o; set to 700", path.c_str(), mode);
    }
    return problem;
}

}  // namespace

std::string RuntimeProblem::ErrorText() const {
    if (error == 0) return {};
    const char* text = ::strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

std::optional<std::string> RuntimeFolder() {
    std::string path;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            path = xdg;
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            path += "/orvo";
        }
    }
    // Reached when XDG_RUNTIME_DIR is unset or empty, is not absolute, or is not a folder owned by
    // this user.
    if (path.empty()) path = "/tmp/orvo-" + std::to_string(::geteuid());
    RuntimeProblem problem = MakePrivateFolder(path);
    if (problem.fault == RuntimeFault::kNone) return path;
    // Only a failure overwrites the stored problem; a success leaves the previous one in place.
    t_last_problem = std::move(problem);
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
}

const RuntimeProblem& LastRuntimeProblem() {
    return t_last_problem;
}

void SetRuntimeProblem(RuntimeProblem problem) {
    t_last_problem = std::move(problem);
}

int LockRuntimeFile(int fd, int operation, std::chrono::milliseconds bound) {
    // Real time: the holder is another process, which the manual clock does not drive.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        const int error = errno;
        // An interrupted try is repeated at once, without checking the deadline.
        if (error == EINTR) continue;
        // Any errno other than EWOULDBLOCK is returned at once; EWOULDBLOCK is returned only after
        // the deadline.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace orvo::kernel
