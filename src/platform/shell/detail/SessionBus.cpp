#include "platform/shell/detail/SessionBus.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/kernel/SessionBusAddress.h"
#include "platform/shell/detail/ShellHooks.h"

namespace orvo::shell {
namespace {

std::mutex s_mutex;
std::unique_ptr<BusConnection> s_bus;
std::vector<std::function<void(BusConnection&)>> s_setups;
std::chrono::steady_clock::time_point s_last_try{};
std::string s_last_address;
// Failed tries in a row at s_last_address: each doubles the time before the next (1 s up to 64 s),
// so that a bus whose daemon does not answer costs the caller its bound only now and then.
int s_failures = 0;
pid_t s_owner_pid = 0;  // the process that opened s_bus (a forked child must not use its copy)
// How long the process end waits for what is queued on the bus to be written (ms): the last signals
// (the tray item gone, the taskbar progress hidden) reach the desktop, and a daemon that stopped
// reading costs no more than this.
constexpr auto kEndFlushBound = std::chrono::milliseconds(500);

// At the process end (any thread, others stopped or not): writes what is queued, within the bound.
// The lock is only tried: the thread that ends the process may hold it.
void FlushAtEnd() {
    std::unique_lock lock(s_mutex, std::try_to_lock);
    if (!lock || !s_bus || s_owner_pid != ::getpid()) return;
    DBusConnection* connection = s_bus->Get();
    if (!connection) return;
    const auto end = std::chrono::steady_clock::now() + kEndFlushBound;
    while (dbus_connection_has_messages_to_send(connection) && dbus_connection_get_is_connected(connection)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        dbus_connection_read_write(connection, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

}  // namespace

BusConnection* SessionBus() {
    std::vector<std::function<void(BusConnection&)>> setups;
    BusConnection* opened = nullptr;
    {
        std::lock_guard lock(s_mutex);
        if (s_bus && s_owner_pid != ::getpid()) {
            // A copy made by fork: its socket is the parent's and its thread does not exist here.
            static_cast<void>(s_bus.release());
            s_last_address.clear();
        }
        if (s_bus && s_bus->IsConnected()) return s_bus.get();
        const std::string address = orvo::kernel::SessionBusAddress();
        const auto now = std::chrono::steady_clock::now();
        if (address != s_last_address) s_failures = 0;
        if (address == s_last_address && now - s_last_try < std::chrono::seconds(1 << std::min(s_failures, 6))) {
            return nullptr;
        }
        s_last_try = now;
        s_last_address = address;
        if (s_bus) s_bus->Close();
        if (!s_bus) s_bus = std::make_unique<BusConnection>();
        s_owner_pid = ::getpid();
        if (!s_bus->Open(address)) {
            ++s_failures;
            return nullptr;
        }
        s_failures = 0;
        static std::once_flag s_flush_registered;
        std::call_once(s_flush_registered, [] { orvo::process::AtOwnEnd(&FlushAtEnd); });
        opened = s_bus.get();
        setups = s_setups;
    }
    for (auto& setup : setups) setup(*opened);
    return opened;
}

void AddSessionBusSetup(std::function<void(BusConnection&)> setup) {
    BusConnection* bus = nullptr;
    {
        std::lock_guard lock(s_mutex);
        s_setups.push_back(setup);
        if (s_bus && s_bus->IsConnected()) bus = s_bus.get();
    }
    if (bus) setup(*bus);
}

void CloseSessionBus() {
    std::lock_guard lock(s_mutex);
    if (s_bus && s_owner_pid != ::getpid()) static_cast<void>(s_bus.release());
    if (s_bus) s_bus->Close();
    s_last_address.clear();
    s_last_try = {};
    s_failures = 0;
}

void ReconnectSessionBus() {
    CloseSessionBus();
}

}  // namespace orvo::shell
