#include "platform/kernel/BusAnswer.h"

#include <cstdint>

namespace orvo::kernel {
namespace {

// The 32-bit number at `at` in the message's byte order ('l' little-endian, else big-endian).
std::uint64_t Read32(std::string_view message, size_t at) {
    std::uint64_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(message[at + (message[0] == 'l' ? i : 3 - i)]);
        value |= static_cast<std::uint64_t>(byte) << (8 * i);
    }
    return value;
}

}  // namespace

size_t BusAnswerLength(BusStep step, std::string_view received) {
    switch (step) {
        case BusStep::kAuthentication:
        case BusStep::kUnixFdOffer: {
            const size_t end = received.find("\r\n");
            return end == std::string_view::npos ? 0 : end + 2;
        }
        case BusStep::kHello: {
            // Bytes 4-7 hold the body's length, 12-15 the header fields' (padded to 8 after them).
            if (received.size() < 16) return 0;
            const std::uint64_t whole = 16 + (Read32(received, 12) + 7) / 8 * 8 + Read32(received, 4);
            return whole <= received.size() ? static_cast<size_t>(whole) : 0;
        }
    }
    return 0;
}

}  // namespace orvo::kernel
