#pragma once
// Who holds a listening unix socket of an abstract name, asked of the kernel (the unix sockets'
// diagnostics over netlink), without connecting to it: a socket whose queue of connections is full
// refuses every connection and tells nothing through one.
// Threads: any.

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace orvo::kernel {

// The user id of the account whose listening socket is bound to the abstract name `name` (without
// its leading NUL byte) in this process's network namespace; nullopt when none is listening there
// or the kernel does not tell (no unix diagnostics, or no user ids in them before Linux 5.3).
std::optional<uid_t> ListeningSocketOwner(std::string_view name);

}  // namespace orvo::kernel
