#pragma once
// Generated sound for tests and benchmarks: a 16-bit stereo 44.1 kHz WAV of one sine, the same on
// both channels.

#include <string>

namespace orvo::testing {

// Writes `seconds` of a `frequency` Hz sine whose peak is `amplitude` (of 32767) to `native_path`;
// false when the file cannot be written.
[[nodiscard]] bool WriteSineWav(const std::string& native_path, int seconds, double frequency, double amplitude);

}  // namespace orvo::testing
