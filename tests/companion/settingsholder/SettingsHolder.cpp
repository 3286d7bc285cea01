// The other program holding the settings lock, for the settings window's tests: it takes the lock
// the settings writes take (an exclusive flock on the file itself) and keeps it until another
// process waits for it, then, under the lock, adds a key of its own as its change of the file and
// lets go.
//
//   settings_holder <settings file> <ready file> <grace ms> [<watch file> <watch text>]
//
// The ready file is created once the lock is held. After a waiter appears, the lock is kept until
// the watch file holds the watch text or <grace ms> have passed, so that a message the test
// expects before the write is seen while the write still waits. The key added is
// "[Holder]" / "Held=1". Exit code 0 after a waiter was seen, 3 when none came within 20 seconds
// (the lock is let go all the same), 2 for bad arguments or a file that cannot be locked.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// True when /proc/locks lists a process blocked on an flock of the inode ("-> FLOCK ... maj:min:inode").
bool SomeoneWaits(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string suffix = ":" + std::to_string(inode);
    while (std::getline(locks, line)) {
        if (line.find("->") == std::string::npos || line.find("FLOCK") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            if (field.size() > suffix.size() &&
                field.compare(field.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool FileHolds(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) return 2;
    const int fd = ::open(argv[1], O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 2;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 2;
    std::ofstream(argv[2]) << "held\n";

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    bool waited = false;
    while (!(waited = SomeoneWaits(st.st_ino)) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (waited) {
        const auto grace_end = Clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
        while (argc == 6 && !FileHolds(argv[4], argv[5]) && Clock::now() < grace_end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Our change of the file, made under the lock as the other program's writes are.
        const std::string added = "[Holder]\r\nHeld=1\r\n";
        ::lseek(fd, 0, SEEK_END);
        if (::write(fd, added.data(), added.size()) != static_cast<ssize_t>(added.size())) return 2;
    }
    ::close(fd);  // lets go of the lock
    return waited ? 0 : 3;
}
