#include "platform/testing/ThreadWait.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace orvo::testing {

namespace {

// The state letter of /proc/self/task/<tid>/stat, which follows the command name's closing bracket;
// 0 when the file cannot be read.
char ThreadState(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

pid_t CurrentThreadId() {
    return ::gettid();
}

bool WaitUntilThreadSleeps(pid_t tid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const char state = ThreadState(tid);
        if (state == 'S' || state == 'D') return true;
        if (state == 0 || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace orvo::testing
