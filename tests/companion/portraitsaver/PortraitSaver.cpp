// A second companion's picture saves, for the test of two companions saving into one program folder:
// a process of its own (its own id, its own locks) running the companion's real save.
//
//   portrait_saver <program folder> <picture file> <ready file> <go file> <count>
//
// Once set up, makes the ready file and waits for the go file (at most 20 seconds), so that the savers
// start together; then saves the picture
// for the artists "Band0" to "Band<count - 1>", in that order. Exit code 0 when every save was saved, 1
// when one was not (the artist on stderr), 2 for bad arguments, 3 when the go file never came.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "companion/LyricsServices.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(in)), {});
    const int count = std::atoi(argv[5]);
    if (picture.empty() || count <= 0) return 2;
    orvo::testing::UseHeadlessDisplay();
    orvo::path::SetProgramFolder(argv[1]);
    (void)ToolkitStartup();
    std::ofstream(argv[3]) << "ready";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(argv[4])) {
        if (std::chrono::steady_clock::now() > deadline) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < count; ++i) {
        const std::string artist = "Band" + std::to_string(i);
        if (SaveArtistPortrait(artist, picture) != FetchOutcome::Saved) {
            std::fprintf(stderr, "%s not saved\n", artist.c_str());
            return 1;
        }
    }
    return 0;
}
