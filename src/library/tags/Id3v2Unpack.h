#pragma once
// Undoing what ID3v2 writers do to frame bytes before they store them: unsynchronisation (an
// inserted zero byte after every FF that could be read as an MPEG sync) and zlib compression.
// Threads: any; no shared state.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::tags {

// The bytes with every "FF 00" pair turned back into "FF"; a trailing FF stays as it is.
std::string RemoveUnsynchronisation(std::string_view bytes);

// Inflates a zlib stream into `out`. False (out empty) when the stream is damaged, ends early or
// would inflate to more than `max_bytes`.
[[nodiscard]] bool InflateFrame(std::string_view compressed, uint64_t max_bytes, std::string& out);

}  // namespace orvo::tags
