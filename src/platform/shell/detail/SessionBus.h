#pragma once
// The layer's one private connection to the session bus, opened on the first use of a service that
// needs it: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when that socket exists (see
// platform/kernel/SessionBusAddress.h); never an autolaunched bus. A bus that went away is tried
// again at a later use (a second after the last try, twice as long after each failed one, up to 64 s),
// and every service's set-up runs again on the new connection.
// Threads: any. s_mutex (SessionBus.cpp) guards the connection object; calls on the connection
// itself are libdbus's to lock.

#include <functional>
#include <string>

#include "platform/shell/detail/BusConnection.h"

namespace orvo::shell {

// The connection, or nullptr with no bus. The pointer stays valid until CloseSessionBus.
BusConnection* SessionBus();
// Each service adds its handlers and matches here; `setup` runs on every new connection (at once
// when one is up), on the thread that opened it.
void AddSessionBusSetup(std::function<void(BusConnection&)> setup);
// Closes the connection (tests that change DBUS_SESSION_BUS_ADDRESS; the next use connects anew).
void CloseSessionBus();

}  // namespace orvo::shell
