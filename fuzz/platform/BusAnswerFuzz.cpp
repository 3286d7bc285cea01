// The start-up bus check's reader of a daemon's answers on arbitrary bytes (the first byte picks the
// handshake step): at every length of what came, a whole answer never reaches past it, and once whole
// it stays the same answer as more bytes come.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/kernel/BusAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using orvo::kernel::BusStep;
    const BusStep step = data[0] % 3 == 0   ? BusStep::kAuthentication
                         : data[0] % 3 == 1 ? BusStep::kUnixFdOffer
                                            : BusStep::kHello;
    const std::string_view received(reinterpret_cast<const char*>(data + 1), size - 1);
    // The check reads at most the cap; longer inputs are only checked whole.
    const size_t step_bytes = received.size() <= orvo::kernel::kBusAnswerCap ? 1 : received.size();
    size_t whole = 0;
    for (size_t length = 0; length <= received.size(); length += step_bytes) {
        const size_t found = orvo::kernel::BusAnswerLength(step, received.substr(0, length));
        if (found > length) std::abort();
        if (whole != 0 && found != whole) std::abort();
        whole = found;
    }
    return 0;
}
