#pragma once
// Both programs end by terminating their own process with an exit code; nothing is torn down.

#include <cstdint>

[[noreturn]] void TerminateSelf(uint32_t exit_code);
