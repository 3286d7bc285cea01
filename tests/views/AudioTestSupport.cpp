/*
 * Prepares sound for the view tests: a symlink from the program folder's "lib" to the built
 * libraries, made once per process, and sine WAV files that are written on first request and then
 * served from a map of paths keyed by length and frequency.
 */
#include "AudioTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <utility>

#include "ViewsTestEnv.h"
#include "platform/testing/SineWav.h"

namespace orvo::test {

void ProvideAudioLibrary() {
    // The static initializer makes the link only once; an existing link or any failure just sets
    // the ignored error code.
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
    // operator[] adds an empty entry on the first request, so an empty path means the file is not
    // written yet; a failed write aborts the whole run.
    auto& path = made[{seconds, frequency}];
    if (!path.empty()) return path;
    path = ViewsProgramFolder() + "/sine" + std::to_string(seconds) + "-" + std::to_string(frequency) + ".wav";
    if (!orvo::testing::WriteSineWav(path, seconds, frequency, 16384.0)) std::abort();
    return path;
}

}  // namespace orvo::test
