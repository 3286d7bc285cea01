#include "framework/SwapMarker.h"

#include <algorithm>
#include <cstring>

namespace orvo::skin {

namespace {

// Offset of the first marker at or after `from`, or the size when there is none: a scan for the
// marker's first byte (memchr, much faster than a general substring search on packed data, where that
// byte is rare) and a compare of the rest at each hit.
size_t FindMarker(std::span<const std::uint8_t> bytes, size_t from) {
    const auto first = static_cast<std::uint8_t>(SwapMarker[0]);
    while (bytes.size() - from >= SwapMarker.size()) {
        const void* hit = std::memchr(bytes.data() + from, first, bytes.size() - from - SwapMarker.size() + 1);
        if (!hit) break;
        const size_t at = static_cast<size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
        if (std::memcmp(bytes.data() + at + 1, SwapMarker.data() + 1, SwapMarker.size() - 1) == 0) return at;
        from = at + 1;
    }
    return bytes.size();
}

}  // namespace

std::array<std::string_view, 3> SwapMarkedPieces(std::string_view bytes) {
    const size_t half = bytes.size() / 2;
    return {bytes.substr(half), SwapMarker, bytes.substr(0, half)};
}

orvo::Bytes SwapMarkedBytes(std::span<const std::uint8_t> bytes) {
    orvo::Bytes out;
    out.reserve(bytes.size() + SwapMarker.size());
    for (const std::string_view piece :
         SwapMarkedPieces(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

std::optional<MarkedHalves> SplitMarkedBytes(std::span<const std::uint8_t> stored) {
    if (stored.empty()) return std::nullopt;
    // Pieces as [begin, end) offsets; only the first two are kept, the rest are counted.
    std::pair<size_t, size_t> kept[2] = {};
    size_t pieces = 0;
    size_t from = 0;
    bool last_empty = false;
    for (;;) {
        const size_t at = FindMarker(stored, from);
        if (pieces < 2) kept[pieces] = {from, at};
        ++pieces;
        last_empty = at == from;
        if (at == stored.size()) break;
        from = at + SwapMarker.size();
    }
    if (last_empty) --pieces;
    if (pieces != 2) return std::nullopt;
    // The stored form holds the second half first.
    return MarkedHalves{stored.subspan(kept[1].first, kept[1].second - kept[1].first),
                        stored.subspan(kept[0].first, kept[0].second - kept[0].first)};
}

orvo::Bytes UnswapMarkedBytes(std::span<const std::uint8_t> stored) {
    const std::optional<MarkedHalves> halves = SplitMarkedBytes(stored);
    if (!halves) return {};
    orvo::Bytes out;
    out.reserve(halves->first.size() + halves->second.size());
    out.insert(out.end(), halves->first.begin(), halves->first.end());
    out.insert(out.end(), halves->second.begin(), halves->second.end());
    return out;
}

bool UnswapInPlace(std::string& stored) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
    const std::optional<MarkedHalves> halves = SplitMarkedBytes(bytes);
    if (!halves || halves->first.size() + halves->second.size() == 0) return false;
    // The stored form starts with the second half; the first half lies after the marker.
    const auto first_at = static_cast<std::ptrdiff_t>(halves->first.data() - bytes.data());
    const auto first_end = first_at + static_cast<std::ptrdiff_t>(halves->first.size());
    std::rotate(stored.begin(), stored.begin() + first_at, stored.begin() + first_end);
    stored.resize(halves->first.size() + halves->second.size());
    return true;
}

bool ComesBackFromSwap(std::span<const std::uint8_t> bytes) {
    // The marker cannot overlap itself, so the stored form of marker-free bytes holds it once, between
    // two halves that are both there only from 2 bytes on.
    return bytes.size() >= 2 && FindMarker(bytes, 0) == bytes.size();
}

}  // namespace orvo::skin
