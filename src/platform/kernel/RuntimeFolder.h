#pragma once
// The per-user runtime folder that the programs share for instance locks and window registrations:
// $XDG_RUNTIME_DIR/orvo when that variable names a folder of ours, else /tmp/orvo-<uid>; created
// with mode 0700. Threads: any (read afresh on each call, so tests may point XDG_RUNTIME_DIR away).

#include <optional>
#include <string>

namespace orvo::kernel {

// Native path without a trailing "/"; nullopt when it cannot be made safe (it exists but belongs to
// another user or is not a folder; GetLastError ERROR_ACCESS_DENIED).
std::optional<std::string> RuntimeFolder();

}  // namespace orvo::kernel
