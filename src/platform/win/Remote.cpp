// Windows of the user's other processes. Every top-level window is registered in the per-user
// runtime folder (platform/kernel/RuntimeFolder.h; when it cannot be used nothing is shared) as
// "<hwnd>.win" holding its process, class and title, rewritten when the title changes and removed
// when the window goes or its process ends itself. Each process listens on "<pid>.sock", a
// datagram socket: a message posted to a window of another process is one 40-byte datagram there,
// checked (sender of the same user, exact size, a live window of the receiver, no pointer message)
// and posted to the window's queue; a ShowWindow asked by another process travels the same way and
// is carried out on the window's thread. A post never waits: when the receiver's queue is full it
// fails at once (ERROR_NOT_ENOUGH_QUOTA). A record also holds its process's start time, so a record
// left by an ended program is skipped and removed even when its process number was given to another
// process. A runtime folder too deep for whole socket paths shares nothing. Registered message
// numbers are shared through the "messages" file, under a bounded flock.
// Threads: any; s_mutex guards the folder and socket set-up; the receiver is a thread of its own.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

namespace orvo::win {
namespace {

constexpr char kMagic[4] = {'O', 'R', 'V', 'W'};
constexpr uint32_t kVersion = 1;

struct Datagram {
    char magic[4];
    uint32_t version;
    uint64_t hwnd;
    uint32_t msg;
    uint32_t kind;  // kPost or kShowWindow (msg then holds the SW_* command)
    uint64_t wp;
    int64_t lp;
};
constexpr uint32_t kPost = 0;
constexpr uint32_t kShowWindow = 1;
static_assert(sizeof(Datagram) == 40);

std::mutex s_mutex;
bool s_folder_checked = false;
std::string s_folder;  // empty: nothing is shared
int s_socket = -1;
uint32_t s_socket_pid = 0;

void RemoveOwnFiles();

// The runtime folder (one rule for the whole process: platform/kernel/RuntimeFolder.h), looked up
// on first use; empty when it cannot be used (each program's instance lock, taken next, ends the
// start with a box and a log line saying why). s_mutex held.
const std::string& FolderLocked() {
    if (s_folder_checked) return s_folder;
    s_folder_checked = true;
    const auto folder = orvo::kernel::RuntimeFolder();
    if (!folder) return s_folder;
    // "<folder>/<pid>.sock" must fit a socket address whole, or another process could share a cut name.
    constexpr size_t kLongestSocketName = sizeof("/4294967295.sock") - 1;
    if (folder->size() + kLongestSocketName >= sizeof(sockaddr_un{}.sun_path)) {
        OrvoLog("windows", "runtime folder %s is too deep for socket paths: nothing is shared", folder->c_str());
        return s_folder;
    }
    s_folder = *folder;
    orvo::process::AtOwnEnd(RemoveOwnFiles);
    return s_folder;
}

std::string Folder() {
    std::lock_guard lock(s_mutex);
    return FolderLocked();
}

std::string Hex(uint64_t v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

uint32_t PidOf(HWND hwnd) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd) >> 32);
}

bool ProcessAlive(uint32_t pid) {
    return pid != 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Field 22 of /proc/<pid>/stat (clock ticks after boot): with the process number it names one
// process for good, so a record of an ended program is told from a new one that got its number.
// 0 when the process does not exist.
uint64_t ProcessStartTime(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) return 0;
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

sockaddr_un SocketAddress(const std::string& folder, uint32_t pid) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = folder + "/" + std::to_string(pid) + ".sock";
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    return addr;
}

void Receive(int fd) {
    for (;;) {
        Datagram d{};
        iovec iov{&d, sizeof d};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr mh{};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &mh, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bool same_user = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                same_user = cred.uid == ::getuid();
            }
        }
        if (!same_user || n != static_cast<ssize_t>(sizeof d) || (mh.msg_flags & MSG_TRUNC) ||
            std::memcmp(d.magic, kMagic, 4) != 0 || d.version != kVersion) {
            continue;  // not ours to take
        }
        const auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(d.hwnd));
        WindowPtr w = Find(hwnd);
        if (!w) continue;
        if (d.kind == kShowWindow && d.msg <= 11) {
            const int command = static_cast<int>(d.msg);
            RunOnQueue(*w->queue, [hwnd, command] { ShowWindow(hwnd, command); });
        } else if (d.kind == kPost && !CarriesPointer(d.msg)) {
            PostMessageW(hwnd, d.msg, static_cast<WPARAM>(d.wp), static_cast<LPARAM>(d.lp));
        }
    }
}

// At this process's own end: its window records and its socket, so that the folder keeps only
// what killed programs left (cleared by the next listing). Skipped when another thread holds the
// set-up lock, rather than wait at the end.
void RemoveOwnFiles() {
    std::unique_lock lock(s_mutex, std::try_to_lock);
    if (!lock.owns_lock() || s_folder.empty()) return;
    const uint32_t pid = CurrentPid();
    if (s_socket >= 0 && s_socket_pid == pid) ::unlink(SocketAddress(s_folder, pid).sun_path);
    const std::string prefix = Hex(static_cast<uint64_t>(pid) << 32).substr(0, 8);
    DIR* dir = ::opendir(s_folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() == 20 && name.substr(0, 8) == prefix && name.substr(16) == ".win") {
            ::unlink((s_folder + "/" + std::string(name)).c_str());
        }
    }
    ::closedir(dir);
}

// Starts this process's socket and its receiver (once per process; again after a fork).
void EnsureListening(const std::string& folder) {
    std::lock_guard lock(s_mutex);
    if (s_socket >= 0 && s_socket_pid == CurrentPid()) return;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    const sockaddr_un addr = SocketAddress(folder, CurrentPid());
    ::unlink(addr.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return;
    }
    s_socket = fd;
    s_socket_pid = CurrentPid();
    std::thread(Receive, fd).detach();
}

struct Record {
    uint32_t pid = 0;
    uint64_t start_time = 0;  // of the process, see ProcessStartTime
    std::string class_name;   // UTF-8
    std::string title;        // UTF-8
};

// "ORVO2\n<pid>\n<start time>\n<class bytes>\n<class>\n<title bytes>\n<title>": lengths first, so
// any text fits.
std::string Encode(const Record& r) {
    std::ostringstream out;
    out << "ORVO2\n"
        << r.pid << "\n"
        << r.start_time << "\n"
        << r.class_name.size() << "\n"
        << r.class_name << "\n"
        << r.title.size() << "\n"
        << r.title << "\n";
    return out.str();
}

// A decimal number and its '\n' at `at`, which moves past them; false when there is none.
bool ReadNumberLine(std::string_view text, size_t& at, uint64_t* value) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, *value);
    if (error != std::errc() || stop != text.data() + end) return false;
    at = end + 1;
    return true;
}

bool Decode(std::string_view text, Record* r) {
    constexpr std::string_view kMagicLine = "ORVO2\n";
    if (text.substr(0, kMagicLine.size()) != kMagicLine) return false;
    size_t at = kMagicLine.size();
    const auto read_text = [&](std::string* out) {
        uint64_t size = 0;
        if (!ReadNumberLine(text, at, &size) || size > 65536 || text.size() - at < size) return false;
        out->assign(text.substr(at, size));
        at += size;
        if (at < text.size() && text[at] == '\n') ++at;
        return true;
    };
    uint64_t pid = 0;
    if (!ReadNumberLine(text, at, &pid) || pid > UINT32_MAX || !ReadNumberLine(text, at, &r->start_time)) return false;
    r->pid = static_cast<uint32_t>(pid);
    return read_text(&r->class_name) && read_text(&r->title);
}

void WriteRecord(const Window& w) {
    const std::string folder = Folder();
    if (folder.empty()) return;
    EnsureListening(folder);
    const Record r{CurrentPid(), ProcessStartTime(CurrentPid()), orvo::cp::WideToUtf8(w.cls->name),
                   orvo::cp::WideToUtf8(w.text)};
    const std::string name = folder + "/" + Hex(reinterpret_cast<uintptr_t>(w.hwnd));
    const std::string temp = name + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << Encode(r);
    }
    std::rename(temp.c_str(), (name + ".win").c_str());
}

// With plain system calls: every look-up of another program's window reads each of its records.
bool ReadRecord(const std::string& path, Record* r) {
    // The head and two texts of at most 64 KiB each: anything longer is no record of ours.
    constexpr size_t kLongestRecord = 2 * 65536 + 128;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kLongestRecord) break;
    }
    ::close(fd);
    return text.size() <= kLongestRecord && Decode(text, r);
}

void RemoveProcessFiles(const std::string& folder, uint32_t pid) {
    ::unlink((folder + "/" + std::to_string(pid) + ".sock").c_str());
}

}  // namespace

void RegisterRemoteWindow(const Window& window) {
    WriteRecord(window);
}

// Also inside the window's WM_DESTROY, where other processes still find it, as on Windows: a title
// set there (an exiting program's main window giving its title up) is the one they read.
void UpdateRemoteTitle(const Window& window) {
    if (window.alive.load()) WriteRecord(window);
}

void UnregisterRemoteWindow(HWND hwnd) {
    const std::string folder = Folder();
    if (folder.empty()) return;
    ::unlink((folder + "/" + Hex(reinterpret_cast<uintptr_t>(hwnd)) + ".win").c_str());
}

namespace {

// The window's record when the window is alive: the record names the process the handle names,
// and that process still runs with the start time recorded.
bool ReadLiveRecord(HWND hwnd, Record* r) {
    const std::string folder = Folder();
    if (folder.empty() || !ReadRecord(folder + "/" + Hex(reinterpret_cast<uintptr_t>(hwnd)) + ".win", r)) {
        return false;
    }
    return r->pid == PidOf(hwnd) && ProcessAlive(r->pid) && ProcessStartTime(r->pid) == r->start_time;
}

}  // namespace

bool IsRemoteWindowAlive(HWND hwnd) {
    Record r;
    return ReadLiveRecord(hwnd, &r);
}

std::u16string RemoteWindowTitle(HWND hwnd) {
    Record r;
    return ReadLiveRecord(hwnd, &r) ? orvo::cp::Utf8ToWide(r.title) : std::u16string();
}

std::vector<RemoteWindow> ListRemoteWindows() {
    std::vector<RemoteWindow> out;
    const std::string folder = Folder();
    if (folder.empty()) return out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    std::map<uint32_t, bool> alive;            // asked once per process and listing
    std::map<uint32_t, uint64_t> start_times;  // read once per process and listing
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != 20 || name.compare(16, 4, ".win") != 0) continue;
        const uint64_t value = std::strtoull(name.substr(0, 16).c_str(), nullptr, 16);
        const auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        if (PidOf(hwnd) == CurrentPid()) continue;  // our own windows are listed from memory
        Record r;
        if (!ReadRecord(folder + "/" + name, &r) || r.pid != PidOf(hwnd)) continue;
        auto living = alive.find(r.pid);
        if (living == alive.end()) living = alive.emplace(r.pid, ProcessAlive(r.pid)).first;
        if (!living->second) {
            // Left behind by a process that ended without cleaning up.
            ::unlink((folder + "/" + name).c_str());
            RemoveProcessFiles(folder, r.pid);
            continue;
        }
        auto known = start_times.find(r.pid);
        if (known == start_times.end()) known = start_times.emplace(r.pid, ProcessStartTime(r.pid)).first;
        if (known->second != r.start_time) {
            // Its number now belongs to another process, whose own socket stays.
            ::unlink((folder + "/" + name).c_str());
            continue;
        }
        out.push_back({hwnd, orvo::cp::Utf8ToWide(r.class_name), orvo::cp::Utf8ToWide(r.title)});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const RemoteWindow& a, const RemoteWindow& b) { return a.hwnd < b.hwnd; });
    return out;
}

namespace {

BOOL SendDatagram(HWND hwnd, uint32_t kind, UINT msg, WPARAM wp, LPARAM lp) {
    const std::string folder = Folder();
    if (folder.empty() || !IsRemoteWindowAlive(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Datagram d{};
    std::memcpy(d.magic, kMagic, 4);
    d.version = kVersion;
    d.hwnd = reinterpret_cast<uintptr_t>(hwnd);
    d.msg = msg;
    d.kind = kind;
    d.wp = wp;
    d.lp = lp;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    const sockaddr_un addr = SocketAddress(folder, PidOf(hwnd));
    // Never waits: a receiver whose queue is full (stopped or stuck) makes the post fail at once.
    const ssize_t sent =
        ::sendto(fd, &d, sizeof d, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    if (sent != static_cast<ssize_t>(sizeof d)) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL PostRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return SendDatagram(hwnd, kPost, msg, wp, lp);
}

BOOL ShowRemoteWindow(HWND hwnd, int command) {
    if (command < 0 || command > 11) return FALSE;
    return SendDatagram(hwnd, kShowWindow, static_cast<UINT>(command), 0, 0);
}

UINT RegisterSharedMessage(const std::u16string& folded_name) {
    // Once the table could not be locked, later names take numbers of this process at once rather
    // than wait out the bound again.
    static std::atomic<bool> s_table_unusable{false};
    const std::string folder = Folder();
    if (folder.empty() || s_table_unusable.load()) return 0;
    const int fd = ::open((folder + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    UINT id = 0;
    if (const int error = orvo::kernel::LockRuntimeFile(fd, LOCK_EX); error != 0) {
        s_table_unusable.store(true);
        OrvoLog("windows", "the shared message numbers in %s/messages cannot be locked: %s", folder.c_str(),
                error == EWOULDBLOCK ? "held by another process" : ::strerrordesc_np(error));
    } else {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        // One line per name: "<number> <name as UTF-8 hex>".
        std::string hex;
        for (unsigned char c : orvo::cp::WideToUtf8(folded_name)) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", c);
            hex += h;
        }
        std::istringstream in(text);
        std::string line;
        UINT count = 0;
        while (std::getline(in, line)) {
            ++count;
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, std::string::npos, hex) == 0) {
                id = static_cast<UINT>(std::strtoul(line.c_str(), nullptr, 10));
                break;
            }
        }
        if (id == 0 && count < 0x3FFF) {
            id = 0xC000u + count;
            const std::string entry = std::to_string(id) + " " + hex + "\n";
            if (::lseek(fd, 0, SEEK_END) < 0 ||
                ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
                id = 0;
            }
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return id;
}

}  // namespace orvo::win
