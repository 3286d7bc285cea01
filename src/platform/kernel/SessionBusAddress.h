#pragma once
// The session bus's address, and the one check of it before any library of the process uses it.
// SDL connects to the session bus on its own while its video and audio start (for input methods and
// thread priorities), through the bus library, which waits without a bound for a daemon that
// accepts the connection but never answers, and which starts a bus daemon of its own (that outlives
// the program) when it finds no address. So before SDL starts, a missing address, or a bus whose
// daemon does not serve within a short bound, turns the session bus off for this process and the
// companion it starts: DBUS_SESSION_BUS_ADDRESS is set to an address no library can open. Programs
// of other makers (the browser, the file manager, the dialog helper) are started with the address
// this process was started with, through StartingEnvironment.
// Threads: SettleSessionBus runs once, on the first thread that starts SDL (before other threads use
// the environment); SessionBusAddress on any thread.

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

// The environment ("NAME=value" entries) for a program of another maker: this process's own, with
// the session bus address as the first of ours was started with (unset when it had none).
std::vector<std::string> StartingEnvironment();

}  // namespace orvo::kernel
