/*
 * Writes time-stamped diagnostic lines to a target that is chosen from ORVO_LOG on first use or
 * set by SetLogTarget. Every entry point takes s_mutex first, and ConfigureLocked reads the
 * environment at most once. SetLogTarget marks the log configured, so ORVO_LOG can no longer
 * replace its choice. The target is stderr, a file opened for appending that the code owns and
 * closes when it is replaced, or null for off.
 */
#include "platform/kernel/Log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

// Threads: any caller; s_mutex guards the target and every write, so lines never interleave.

namespace orvo {
namespace {

std::mutex s_mutex;
bool s_configured = false;
FILE* s_target = nullptr;  // stderr, a file we opened, or nullptr (off)
bool s_owns_target = false;

void CloseTargetLocked() {
    if (s_owns_target && s_target != nullptr) std::fclose(s_target);
    s_target = nullptr;
    s_owns_target = false;
}

void OpenTargetLocked(const char* spec) {
    CloseTargetLocked();
    // Null, empty and "0" all leave the target null, which LogEnabled and OrvoLog treat as off.
    if (spec == nullptr || *spec == '\0' || std::strcmp(spec, "0") == 0) return;
    if (std::strcmp(spec, "1") == 0) {
        s_target = stderr;
        return;
    }
    // "a" appends to the existing log, and glibc's "e" opens it close-on-exec so that spawned
    // programs do not inherit the descriptor.
    s_target = std::fopen(spec, "ae");
    if (s_target == nullptr) {
        std::fprintf(stderr, "orvo: cannot open the log file %s: %s\n", spec, std::strerror(errno));
        return;
    }
    s_owns_target = true;
}

void ConfigureLocked() {
    if (s_configured) return;
    s_configured = true;
    OpenTargetLocked(std::getenv("ORVO_LOG"));
}

}  // namespace

bool LogEnabled() {
    std::lock_guard lock(s_mutex);
    ConfigureLocked();
    return s_target != nullptr;
}

void SetLogTarget(const std::string& path) {
    std::lock_guard lock(s_mutex);
    s_configured = true;
    OpenTargetLocked(path.empty() ? nullptr : path.c_str());
}

void OrvoLog(const char* area, const char* format, ...) {
    std::lock_guard lock(s_mutex);
    ConfigureLocked();
    if (s_target == nullptr) return;

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Only the part below one second: 1734182436512 ms gives 512, printed through "%03d" so that 5
    // appears as "005".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    char message[2048];
    va_list args;
    va_start(args, format);
    // A message longer than 2047 bytes is cut short by vsnprintf; the line still gets its newline
    // below.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    std::fprintf(s_target, "%s.%03d [%ld] %s: %s\n", stamp, static_cast<int>(ms),
                 static_cast<long>(syscall(SYS_gettid)), area != nullptr ? area : "-", message);
    // Flushed after each line, so every line is in the file as soon as OrvoLog returns.
    std::fflush(s_target);
}

}  // namespace orvo
