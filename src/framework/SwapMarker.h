#pragma once
// The swapped layout of skin-archive record data and of the artist-picture cache files: the last
// n - n/2 bytes, SwapMarker, then the first n/2 bytes. The marker cannot overlap itself (its first
// byte occurs nowhere else in it), so it is found once in any swapped form of bytes that do not
// contain it. Files written with another marker cannot be read back. Pure functions, any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/Bytes.h"

// 24 ASCII bytes, the same in both programs, the skin archive and the picture cache.
inline constexpr std::string_view SwapMarker = "[OrvoSkin:SwapMarker#01]";
static_assert(SwapMarker.size() == 24);

// The line between a packed record's optional prefix and the file's bytes: CR LF, the CP936 bytes of
// "《rikxf＠VF<<Pab>>GQ＠ssebh》", CR LF.
inline constexpr std::string_view RecordDataDelimiter = "\r\n\xA1\xB6rikxf\xA3\xC0VF<<Pab>>GQ\xA3\xC0ssebh\xA1\xB7\r\n";
static_assert(RecordDataDelimiter.size() == 33);

namespace orvo::skin {

orvo::Bytes SwapMarkedBytes(std::span<const std::uint8_t> bytes);
// The same stored form as three views, its second half, SwapMarker and its first half, for a writer that
// need not join them (a picture of tens of MB costs no copy).
std::array<std::string_view, 3> SwapMarkedPieces(std::string_view bytes);

// The two halves of a stored form in their original order, as views into it: what
// UnswapMarkedBytes joins. nullopt where UnswapMarkedBytes gives empty bytes.
struct MarkedHalves {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
};
std::optional<MarkedHalves> SplitMarkedBytes(std::span<const std::uint8_t> stored);
// Split at every marker, drop one empty last piece; exactly two pieces give the second followed by the
// first, anything else empty bytes (so 0- and 1-byte originals and ones containing the marker are lost).
orvo::Bytes UnswapMarkedBytes(std::span<const std::uint8_t> stored);
// UnswapMarkedBytes in the stored form's own memory, without a copy of the bytes (a picture of tens of
// MB costs no second buffer); false, and the bytes left as they were, where it gives empty bytes.
[[nodiscard]] bool UnswapInPlace(std::string& stored);
// True for 2 bytes or more that do not contain the marker: UnswapMarkedBytes(SwapMarkedBytes(bytes))
// gives them back, known without building either. (Some bytes that hold it come back too.)
bool ComesBackFromSwap(std::span<const std::uint8_t> bytes);

}  // namespace orvo::skin
