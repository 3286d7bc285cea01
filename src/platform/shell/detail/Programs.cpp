/*
 * Finds the desktop's helper programs on PATH and starts them detached with posix_spawn. They get
 * the starting environment and the signal defaults given to programs of other makers, and each
 * child is reaped on a thread of its own.
 */
#include "platform/shell/detail/Programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/kernel/ChildSignalDefaults.h"
#include "platform/kernel/SessionBusAddress.h"

namespace orvo::shell {

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are skipped rather than taken as the current directory; the first
        // executable match wins.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<char*> SpawnEnvironment(std::vector<std::string>& entries) {
    entries = orvo::kernel::StartingEnvironment();
    std::vector<char*> pointers;
    // The pointers stay valid only while `entries` is neither changed nor destroyed.
    for (auto& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    std::vector<char*> environment = SpawnEnvironment(entries);
    pid_t pid = 0;
    const orvo::process::ChildSignalDefaults attributes;
    // posix_spawn does no PATH search, so `program` must already be a path, such as the one
    // FindOnPath returns.
    if (::posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environment.data()) != 0) {
        return false;
    }
    // Without this wait the ended child would stay a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace orvo::shell
