#include "platform/shell/detail/SessionBus.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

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
