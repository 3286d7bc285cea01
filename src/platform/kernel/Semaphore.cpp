#include "platform/kernel/Semaphore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/ProbeAnswerer.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/UnixSocketOwner.h"

// Threads: any. s_registry_mutex guards the map of named semaphores open in this process; each
// semaphore object guards its count (or its held locks) with its own mutex. Order: registry, then
// object; no other lock is held while waiting.
//
// A named semaphore "N" is three kinds of files in the runtime folder: "sem-N.gate" (held briefly,
// exclusively, while a process opens the semaphore), "sem-N.live" (held shared by every process
// that has it open, so an exclusive try tells whether it exists; its creator writes the maximum
// count into it), and "sem-N.<i>" for each unit i of the maximum count (held exclusively by the
// process that took the unit). A cleaner of temporary folders may remove these files under a running
// program, and a lock on a file that is gone keeps no one else out: so a taken unit is also an
// abstract unix socket bound to a name made of the user, the runtime folder and the unit, which no
// file operation removes and the kernel frees when its process ends. Abstract names have no
// permissions and the folder's path is no secret: any account can bind a unit's name first. So the
// bound socket listens, and a name found bound counts as held only when the socket takes a
// connection with this user's credentials (SO_PEERCRED), or, when its queue is full, when the kernel
// says the socket is this user's (or cannot say); a name held otherwise is passed over and the file
// lock alone keeps the unit. The holder accepts and closes every such probe (ProbeAnswerer), so any
// number of starts finds the queue open.

namespace {

using orvo::kernel::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr LONG kMaxNamedUnits = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// Connections a unit's socket queues until the holder's answering thread takes them: each one is a
// process that found the unit's file lock free while the unit was held, which happens only after its
// files were removed.
constexpr int kClaimBacklog = 16;

class LocalSemaphore : public orvo::kernel::KernelObject {
  public:
    LocalSemaphore(LONG initial, LONG maximum) : m_count(initial), m_maximum(maximum) {}

    DWORD Wait(DWORD timeout_ms) override {
        std::unique_lock lock(m_mutex);
        auto ready = [&] { return m_count > 0; };
        if (timeout_ms == INFINITE) {
            m_changed.wait(lock, ready);
        } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
            return WAIT_TIMEOUT;
        }
        --m_count;
        return WAIT_OBJECT_0;
    }

    bool Release(LONG count, LONG* previous) {
        std::lock_guard lock(m_mutex);
        if (count <= 0 || count > m_maximum - m_count) {
            SetLastError(count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous) *previous = m_count;
        m_count += count;
        m_changed.notify_all();
        return true;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    LONG m_count;
    LONG m_maximum;
};

class NamedSemaphore : public orvo::kernel::KernelObject {
  public:
    // Opens or creates the semaphore; false with GetLastError set and the file at fault recorded
    // (orvo::kernel::LastRuntimeProblem) on failure. `created` tells whether no process had it
    // open before. Waits for the gate and the live lock at most orvo::kernel::kRuntimeLockBound.
    bool Open(const std::string& folder, const std::string& file_name, LONG initial, LONG maximum, bool& created) {
        const std::string base = folder + "/sem-" + file_name;
        UniqueFd gate = OpenLockFile(base + ".gate");
        if (!gate) return Fail(base + ".gate", errno);
        m_live = OpenLockFile(base + ".live");
        if (!m_live) return Fail(base + ".live", errno);
        if (const int error = orvo::kernel::LockRuntimeFile(gate.get(), LOCK_EX)) return Fail(base + ".gate", error);
        // Under the gate no other process tests or converts the live lock, so the exclusive try and
        // the step down to a shared lock are one step for everyone else.
        created = Flock(m_live.get(), LOCK_EX | LOCK_NB);
        if (const int error = orvo::kernel::LockRuntimeFile(m_live.get(), LOCK_SH)) {
            return Fail(base + ".live", error);
        }
        // The creator records the maximum in the live file; later openers read it from there.
        if (created) {
            m_maximum = std::min(maximum, kMaxNamedUnits);
            const std::string text = std::to_string(m_maximum);
            if (::ftruncate(m_live.get(), 0) != 0 ||
                ::pwrite(m_live.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
                return Fail(base + ".live", errno);
            }
        } else {
            char text[16] = {};
            const ssize_t n = ::pread(m_live.get(), text, sizeof text - 1, 0);
            m_maximum = n > 0 ? std::clamp<LONG>(static_cast<LONG>(std::atol(text)), 1, kMaxNamedUnits)
                              : std::min(maximum, kMaxNamedUnits);
        }
        for (LONG i = 0; i < m_maximum; ++i) {
            const std::string unit = base + "." + std::to_string(i);
            m_units.push_back(OpenLockFile(unit));
            m_claim_names.push_back(ClaimName(unit));
            m_claims.emplace_back();
            m_held.push_back(false);
            if (!m_units.back()) return Fail(unit, errno);
        }
        if (created) {
            // Units missing from the initial count are held by the creator until it releases them.
            for (LONG i = 0; i < m_maximum - std::min(initial, m_maximum); ++i) TakeOne();
        }
        return true;
    }

    DWORD Wait(DWORD timeout_ms) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (TakeOne()) return WAIT_OBJECT_0;
            }
            if (timeout_ms != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
            std::this_thread::sleep_for(kPollInterval);
        }
    }

    bool Release(LONG count, LONG* previous) {
        std::lock_guard lock(m_mutex);
        const auto held = static_cast<LONG>(std::count(m_held.begin(), m_held.end(), true));
        if (count <= 0 || count > held) {
            SetLastError(count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous) *previous = FreeUnits();
        for (size_t i = 0; i < m_units.size() && count > 0; ++i) {
            if (!m_held[i]) continue;
            DropClaim(i);
            ::flock(m_units[i].get(), LOCK_UN);
            m_held[i] = false;
            --count;
        }
        return true;
    }

    // The process of this user whose socket answers on the name of a unit this process does not
    // hold; nullopt when none does.
    std::optional<DWORD> Holder() {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_claim_names.size(); ++i) {
            if (m_held[i]) continue;
            if (const std::optional<pid_t> pid = AnsweringProcess(m_claim_names[i])) return static_cast<DWORD>(*pid);
        }
        return std::nullopt;
    }

    ~NamedSemaphore() override {
        for (size_t i = 0; i < m_claims.size(); ++i) DropClaim(i);
    }

  private:
    // A lock file that could not be opened or locked (EWOULDBLOCK: held past the bound).
    static bool Fail(const std::string& path, int error) {
        orvo::kernel::RuntimeProblem problem;
        problem.fault =
            error == EWOULDBLOCK ? orvo::kernel::RuntimeFault::kLockHeld : orvo::kernel::RuntimeFault::kLockUnusable;
        problem.path = path;
        problem.error = error == EWOULDBLOCK ? 0 : error;
        orvo::kernel::SetRuntimeProblem(std::move(problem));
        SetLastError(error == EWOULDBLOCK ? ERROR_TIMEOUT : ERROR_ACCESS_DENIED);
        return false;
    }
    static UniqueFd OpenLockFile(const std::string& path) {
        return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    }
    static bool Flock(int fd, int operation) {
        int rc;
        do {
            rc = ::flock(fd, operation);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }

    // The abstract socket name of a unit's file (its path names the user's runtime folder): the
    // path itself, or a digest of it when it is too long for a socket address.
    static std::string ClaimName(const std::string& unit_path) {
        const std::string name = "orvo-sem:" + unit_path;
        if (name.size() < sizeof(sockaddr_un{}.sun_path) - 1) return name;
        uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a
        for (const char c : unit_path) digest = (digest ^ static_cast<uint8_t>(c)) * 0x100000001b3u;
        return "orvo-sem:" + std::to_string(::getuid()) + ":" + std::to_string(digest);
    }

    // Binds the unit's abstract socket and listens on it: the bound socket; an empty one when the
    // system offers no such socket, or when the name is held by another account or by a socket that
    // is none of ours (the file lock alone then keeps the unit); nullopt when a process of this user
    // holds it.
    static std::optional<UniqueFd> Claim(const std::string& name) {
        // Non-blocking: the answering thread accepts until none is left.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd) return UniqueFd();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            // Listening is what lets the next process ask who holds the name.
            if (::listen(fd.get(), kClaimBacklog) != 0) {
                OrvoLog("kernel", "the instance name %s cannot listen (errno %d)", name.c_str(), errno);
            } else {
                static_cast<void>(orvo::kernel::ProbeAnswerer::Instance().Add(fd.get()));
            }
            return fd;
        }
        if (errno != EADDRINUSE) return UniqueFd();
        return HeldByThisUser(address, length, name) ? std::nullopt : std::optional<UniqueFd>(UniqueFd());
    }

    // Whether the socket bound to the name belongs to a process of this user: it takes a connection
    // and its credentials say so, or its queue is full (a holder that is stopped, or more probes at
    // once than it has answered) and the kernel says it is this user's or cannot say. Ours always
    // listen; a socket that refuses is another's. The first name passed over leaves one log line.
    static bool HeldByThisUser(const sockaddr_un& address, socklen_t length, const std::string& name) {
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!probe) return true;  // cannot ask: the name keeps counting as held, as without the check
        ucred holder{};
        socklen_t size = sizeof holder;
        const bool connected = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
        const int refusal = connected ? 0 : errno;
        std::optional<uid_t> owner;
        if (connected && ::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0) {
            owner = holder.uid;
        } else if (refusal == EAGAIN) {
            owner = orvo::kernel::ListeningSocketOwner(name);
            if (!owner) return true;  // the kernel cannot say: a full queue counts as held
        }
        if (owner == ::geteuid()) return true;
        static std::atomic<bool> s_logged{false};
        if (!s_logged.exchange(true)) {
            if (owner) {
                OrvoLog("kernel", "the instance name %s is held by another account (user %u): passed over",
                        name.c_str(), static_cast<unsigned>(*owner));
            } else {
                OrvoLog("kernel",
                        "the instance name %s is held by a socket that does not answer (errno %d): passed over",
                        name.c_str(), refusal);
            }
        }
        return false;
    }

    // The process of this user listening on the abstract name, when it takes a connection; nullopt
    // when nothing listens there, the queue is full or the listener is another account's.
    static std::optional<pid_t> AnsweringProcess(const std::string& name) {
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!probe) return std::nullopt;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return std::nullopt;
        ucred holder{};
        socklen_t size = sizeof holder;
        if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) != 0) return std::nullopt;
        if (holder.uid != ::geteuid() || holder.pid <= 0) return std::nullopt;
        return holder.pid;
    }

    // Closes unit i's socket once the answering thread has let it go (caller holds m_mutex or is
    // being destroyed).
    void DropClaim(size_t i) {
        if (m_claims[i]) orvo::kernel::ProbeAnswerer::Instance().Remove(m_claims[i].get());
        m_claims[i].Reset();
    }

    // Takes unit i when it is free: its file lock, then its socket (caller holds m_mutex or is still
    // constructing).
    bool TakeUnit(size_t i) {
        if (m_held[i] || !Flock(m_units[i].get(), LOCK_EX | LOCK_NB)) return false;
        std::optional<UniqueFd> claim = Claim(m_claim_names[i]);
        if (!claim) {
            ::flock(m_units[i].get(), LOCK_UN);
            return false;
        }
        m_claims[i] = std::move(*claim);
        m_held[i] = true;
        return true;
    }

    // Takes a free unit (caller holds m_mutex or is still constructing); false when none is free.
    bool TakeOne() {
        for (size_t i = 0; i < m_units.size(); ++i) {
            if (TakeUnit(i)) return true;
        }
        return false;
    }

    // Units no process holds at this moment (caller holds m_mutex).
    LONG FreeUnits() {
        LONG free = 0;
        for (size_t i = 0; i < m_units.size(); ++i) {
            if (!TakeUnit(i)) continue;
            DropClaim(i);
            ::flock(m_units[i].get(), LOCK_UN);
            m_held[i] = false;
            ++free;
        }
        return free;
    }

    std::mutex m_mutex;
    UniqueFd m_live;
    std::vector<UniqueFd> m_units;
    std::vector<std::string> m_claim_names;
    std::vector<UniqueFd> m_claims;  // bound abstract sockets of the units held, else empty
    std::vector<bool> m_held;
    LONG m_maximum = 0;
};

std::mutex s_registry_mutex;
std::map<std::string, std::weak_ptr<NamedSemaphore>>& Registry() {
    static auto* registry = new std::map<std::string, std::weak_ptr<NamedSemaphore>>;
    return *registry;
}

// Object names may hold any byte; file names keep letters, digits, "-" and "_" and escape the rest.
std::string FileNameOf(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' || b == '_') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

}  // namespace

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES /*security*/, LONG initial_count, LONG maximum_count, LPCSTR name) {
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!name || !*name) {
        HANDLE handle = orvo::kernel::AddHandle(std::make_shared<LocalSemaphore>(initial_count, maximum_count));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::lock_guard lock(s_registry_mutex);
    if (auto open = Registry()[name].lock()) {
        HANDLE handle = orvo::kernel::AddHandle(open);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    const auto folder = orvo::kernel::RuntimeFolder();
    if (!folder) return nullptr;
    auto semaphore = std::make_shared<NamedSemaphore>();
    bool created = false;
    if (!semaphore->Open(*folder, FileNameOf(name), initial_count, maximum_count, created)) return nullptr;
    Registry()[name] = semaphore;
    HANDLE handle = orvo::kernel::AddHandle(std::move(semaphore));
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous_count) {
    auto object = orvo::kernel::LookupHandle(semaphore);
    if (auto local = std::dynamic_pointer_cast<LocalSemaphore>(object)) {
        return local->Release(count, previous_count) ? TRUE : FALSE;
    }
    if (auto named = std::dynamic_pointer_cast<NamedSemaphore>(object)) {
        return named->Release(count, previous_count) ? TRUE : FALSE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

std::optional<DWORD> orvo::kernel::NamedSemaphoreHolder(HANDLE semaphore) {
    if (auto named = std::dynamic_pointer_cast<NamedSemaphore>(orvo::kernel::LookupHandle(semaphore))) {
        return named->Holder();
    }
    return std::nullopt;
}
