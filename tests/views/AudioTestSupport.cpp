#include "AudioTestSupport.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <utility>

#include "ViewsTestEnv.h"

namespace orvo::test {

void ProvideAudioLibrary() {
    static const bool linked = [] {
        std::error_code ignored;
        std::filesystem::create_directory_symlink(ORVO_BINARY_DIR "/bin/lib",
                                                  std::filesystem::path(ViewsProgramFolder()) / "lib", ignored);
        return true;
    }();
    (void)linked;
}

const std::string& SineWav(int seconds, int frequency) {
    static std::map<std::pair<int, int>, std::string> made;
    auto& path = made[{seconds, frequency}];
    if (!path.empty()) return path;
    path = ViewsProgramFolder() + "/sine" + std::to_string(seconds) + "-" + std::to_string(frequency) + ".wav";
    const std::uint32_t frames = 44100u * static_cast<std::uint32_t>(seconds);
    const std::uint32_t data_bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    out.write("RIFF", 4);
    put(36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    out.write("data", 4);
    put(data_bytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / 44100.0;
        const auto sample = static_cast<std::int16_t>(16384.0 * std::sin(phase));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return path;
}

}  // namespace orvo::test
