#include "platform/testing/PeakMemory.h"

#include <fstream>
#include <string>

namespace orvo::testing {

namespace {

// A field of /proc/self/status ("VmHWM", "VmRSS"), given there in kB, in bytes; -1 when absent.
int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return -1;
}

}  // namespace

int64_t PeakMemoryGrowth(const std::function<void()>& run) {
    {
        // 5: the peak resident size becomes the present one.
        std::ofstream clear("/proc/self/clear_refs");
        if (!(clear << "5" << std::flush)) return -1;
    }
    const int64_t before = StatusBytes("VmRSS");
    run();
    const int64_t peak = StatusBytes("VmHWM");
    if (before < 0 || peak < 0) return -1;
    return peak - before;
}

}  // namespace orvo::testing
