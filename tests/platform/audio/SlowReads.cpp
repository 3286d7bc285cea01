/*
 * Replaces the process's pread so that reads of one file, matched by its device and inode, sleep
 * before reading, as if the disk gave bytes at a set rate. Other files go straight to the next
 * pread in symbol lookup order. SlowDownReads stores the file and rate, and EndSlowReads turns the
 * slowing off.
 */
#include "SlowReads.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> s_slow{false};
std::atomic<dev_t> s_device{0};
std::atomic<ino_t> s_inode{0};
std::atomic<int64_t> s_rate{0};
std::atomic<int64_t> s_bytes{0};

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

PreadFunction RealPread() {
    // RTLD_NEXT finds the pread that comes after this one, so the call never lands back here; it
    // is looked up once.
    static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, "pread"));
    return real;
}

bool IsSlowFile(int fd) {
    if (!s_slow) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == s_device && st.st_ino == s_inode;
}

}  // namespace

// The process's pread: the slowed file's reads wait for their bytes' time first.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (IsSlowFile(fd)) {
        const int64_t rate = s_rate;
        // The wait is count at the rate, in microseconds: 4096 bytes at 8192 bytes per second
        // sleeps 500000 µs.
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(count) * 1000000 / rate));
        const ssize_t got = RealPread()(fd, buffer, count, offset);
        if (got > 0) s_bytes += got;
        return got;
    }
    return RealPread()(fd, buffer, count, offset);
}

namespace orvo::testing {

bool SlowDownReads(const std::string& native_path, int64_t bytes_per_second) {
    struct stat st {};
    if (::stat(native_path.c_str(), &st) != 0 || bytes_per_second <= 0) return false;
    s_device = st.st_dev;
    s_inode = st.st_ino;
    s_rate = bytes_per_second;
    s_bytes = 0;
    // The flag is set last, so a read that sees it set already finds the device, inode and rate
    // stored.
    s_slow = true;
    return true;
}

void EndSlowReads() {
    s_slow = false;
}

int64_t SlowBytesRead() {
    return s_bytes;
}

}  // namespace orvo::testing
