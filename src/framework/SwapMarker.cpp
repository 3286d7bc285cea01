#include "framework/SwapMarker.h"

#include <string.h>  // memmem

#include <algorithm>

namespace orvo::skin {

orvo::Bytes SwapMarkedBytes(std::span<const std::uint8_t> bytes) {
    const size_t half = bytes.size() / 2;
    orvo::Bytes out;
    out.reserve(bytes.size() + SwapMarker.size());
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end());
    out.insert(out.end(), SwapMarker.begin(), SwapMarker.end());
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half));
    return out;
}

orvo::Bytes UnswapMarkedBytes(std::span<const std::uint8_t> stored) {
    if (stored.empty()) return {};
    // Pieces as [begin, end) offsets; only the first two are kept, the rest are counted.
    std::pair<size_t, size_t> kept[2] = {};
    size_t pieces = 0;
    size_t from = 0;
    bool last_empty = false;
    for (;;) {
        const void* hit = memmem(stored.data() + from, stored.size() - from, SwapMarker.data(), SwapMarker.size());
        const size_t at =
            hit ? static_cast<size_t>(static_cast<const std::uint8_t*>(hit) - stored.data()) : stored.size();
        if (pieces < 2) kept[pieces] = {from, at};
        ++pieces;
        last_empty = at == from;
        if (!hit) break;
        from = at + SwapMarker.size();
    }
    if (last_empty) --pieces;
    if (pieces != 2) return {};
    orvo::Bytes out;
    out.reserve(stored.size() - SwapMarker.size());
    for (const auto& [begin, end] : {kept[1], kept[0]}) {
        out.insert(out.end(), stored.begin() + static_cast<std::ptrdiff_t>(begin),
                   stored.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

}  // namespace orvo::skin
