// Lyrics reading on arbitrary bytes: the decoding, the tag scan and the sort. The result must hold
// the caps and be sorted by time.
#include <cstddef>
#include <cstdint>
#include <span>

#include "views/LyricsReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const LyricsReading reading = ReadLyricsBytes(bytes);
    if (reading.lines.size() > kMaxLyricLines) __builtin_trap();
    for (size_t i = 0; i < reading.lines.size(); ++i) {
        if (reading.lines[i].text.size() > kMaxLyricTextBytes) __builtin_trap();
        if (i > 0 && reading.lines[i - 1].time > reading.lines[i].time) __builtin_trap();
    }
    (void)LyricsBytesAreUtf8(bytes);
    return 0;
}
