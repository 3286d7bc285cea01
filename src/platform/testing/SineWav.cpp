/*
 * Writes a PCM WAV with a 44-byte header: the RIFF header, a 16-byte fmt chunk, then the data
 * chunk. The data is interleaved 16-bit little-endian samples, with both channels of each frame
 * equal.
 */
#include "platform/testing/SineWav.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>

namespace orvo::testing {

bool WriteSineWav(const std::string& native_path, int seconds, double frequency, double amplitude) {
    constexpr std::uint32_t kRate = 44100;
    // E.g. 2 seconds give 88200 frames and 352800 data bytes, at 4 bytes a frame.
    const std::uint32_t frames = kRate * static_cast<std::uint32_t>(seconds);
    const std::uint32_t data_bytes = frames * 4;
    std::ofstream out(native_path, std::ios::binary);
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data chunk's header, plus the samples.
    put(36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);  // format chunk size
    put(1, 2);   // PCM
    put(2, 2);   // channels
    put(kRate, 4);
    put(kRate * 4, 4);  // bytes a second
    put(4, 2);          // bytes a frame
    put(16, 2);         // bits a sample
    out.write("data", 4);
    put(data_bytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / kRate;
        // The sample is truncated toward zero into int16. It is then written as its unsigned bit
        // pattern, which is the two's complement value in little-endian order.
        const auto sample = static_cast<std::int16_t>(amplitude * std::sin(phase));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    // Any failed write leaves the stream failed, so this one test covers the whole file.
    return static_cast<bool>(out);
}

}  // namespace orvo::testing
