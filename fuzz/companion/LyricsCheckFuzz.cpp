// libFuzzer target holding the companion's lyrics check to the lyrics view's reading: an answer that
// IsLyricsText takes is saved as its LyricsFileBytes, and the view must read at least one timed line
// from that file, else the saved file shows nothing and is never fetched again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "companion/ContentChecks.h"
#include "views/LyricsReading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    if (!IsLyricsText(answer)) return 0;
    const std::string_view file = LyricsFileBytes(answer);
    const LyricsReading reading =
        ReadLyricsBytes(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    if (reading.lines.empty()) __builtin_trap();
    return 0;
}
