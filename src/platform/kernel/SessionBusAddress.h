#pragma once
// The session bus's address, and the one check of it before any library of the process uses it.
// The bus library waits without a bound for a daemon that accepts a connection but never answers,
// and starts a bus daemon of its own (that outlives the program) when it finds no address. So before
// SDL starts, a missing address, or a bus whose daemon does not serve within a short bound, turns the
// session bus off for this process and the companion it starts: DBUS_SESSION_BUS_ADDRESS is set to
// an address no library can open. SDL itself, which would connect on its own while its video and
// audio start, never gets the bus (StartSdlOffTheBus): a bus can serve the check and stall the next
// connection. Programs of other makers (the browser, the file manager, the dialog helper) are started
// with the address this process was started with, through StartingEnvironment.
// Threads: SettleSessionBus and StartSdlOffTheBus's first call run on the first thread that starts
// SDL, before other threads use the environment; SessionBusAddress on any thread.

#include <functional>
#include <string>
#include <vector>

namespace orvo::kernel {

// DBUS_SESSION_BUS_ADDRESS, else "unix:path=$XDG_RUNTIME_DIR/bus" when that socket exists (the bus
// library's own order); empty when there is none or the session bus is off for this process.
std::string SessionBusAddress();

// Once per process: turns the session bus off (one log line saying why) when there is no address,
// an "autolaunch:" one, or a unix-socket bus whose daemon does not answer, within 1 s in all, every
// step the bus library's own connection waits for: the authentication, the offer to pass file
// descriptors, and the bus's first request (Hello). A bus turned off by the program that started this
// one stays off.
void SettleSessionBus();

// Runs `start`, a start of an SDL subsystem, after SettleSessionBus; the first time in the process
// with the session bus out of SDL's reach. SDL opens a bus connection of its own at its first start
// (for screen-saver inhibition, input methods over the bus, thread priorities), which waits without a
// bound on a bus that passed the check and stalls a later connection; once that connection fails, SDL
// never tries again, and the program needs none of those. So DBUS_SESSION_BUS_ADDRESS names no bus
// while that first start runs, and is put back after it. `start`'s result.
bool StartSdlOffTheBus(const std::function<bool()>& start);

// The environment ("NAME=value" entries) for a program of another maker: this process's own, with
// the session bus address as the first of ours was started with (unset when it had none).
std::vector<std::string> StartingEnvironment();

}  // namespace orvo::kernel
