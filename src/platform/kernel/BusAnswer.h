#pragma once
// How much of what a session bus daemon has sent is its whole answer to one step of the bus
// library's handshake, as the start-up check (platform/kernel/SessionBusAddress.h) reads it. The
// bytes come from outside: lengths read from them are checked against what came.
// Threads: any.

#include <cstddef>
#include <string_view>

namespace orvo::kernel {

enum class BusStep {
    kAuthentication,  // "AUTH EXTERNAL ...": one line back
    kUnixFdOffer,     // "NEGOTIATE_UNIX_FD": one line back
    kHello,           // BEGIN and the bus's first request: one message back
};

// The most of one step's answer the check reads (bytes): a daemon that sends more without a whole
// answer is no bus the program can use.
inline constexpr size_t kBusAnswerCap = 64 * 1024;

// The length of the whole answer at the start of `received` (a line with its "\r\n", or one message
// with its header, padding and body); 0 while it has not all come.
size_t BusAnswerLength(BusStep step, std::string_view received);

}  // namespace orvo::kernel
