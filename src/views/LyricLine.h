#pragma once
// One timed line of a lyrics file. A plain value.

#include <cstdint>
#include <string>

struct LyricLine {
    std::int32_t time = 0;  // milliseconds from the start of the song
    std::string text;       // the words shown from that time (ANSI code page)

    bool operator==(const LyricLine&) const = default;
};
