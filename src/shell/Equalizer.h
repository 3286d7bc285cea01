#pragma once
// The equaliser's effects on the playing channel and the stored slider positions.
// Threads: the UI thread only.

#include <cstdint>
#include <string_view>

// Applies the stored bands and effects to ChannelHandle (nothing yet).
void ApplyEqualizer();

// The slider position of [EQconfig] key (for example "EQ3" or "RQ10"): the integer rule, clamped
// into 0-30; a missing or non-numeric value reads as 15, the middle.
std::int32_t ReadEqualizerPosition(std::string_view key);
