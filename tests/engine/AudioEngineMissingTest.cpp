// A missing audio library, or a missing function in it, ends the program at the first call with a
// message box naming both. Each case runs in a fresh child process (nothing bound yet).

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/MessageBox.h"

namespace {

// The box's text goes to stderr, where the death test reads it.
void PrintBoxes() {
    orvo::testing::AnswerMessageBoxes([](const orvo::win::MessageBoxRecord& box) {
        std::fprintf(stderr, "box: %s\n", orvo::cp::WideToUtf8(box.text).c_str());
        return IDOK;
    });
}

TEST(AudioEngineMissing, NoLibraryEndsTheProgramWithABox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = ORVO_BINARY_DIR "/tests/engine/emptybin";
    std::filesystem::create_directories(empty);
    EXPECT_EXIT(
        {
            orvo::path::SetProgramFolder(empty);
            PrintBoxes();
            AudioEngine engine;
            if (engine.Open() != 0) std::fprintf(stderr, "opened nothing\n");  // no call, no box
            std::fprintf(stderr, "still running\n");
            if (engine.Init(0)) std::fprintf(stderr, "initialised\n");
        },
        ::testing::ExitedWithCode(1), "still running\nbox: .*BASS_Init.*\\\\lib\\\\bass\\.dll");
}

TEST(AudioEngineMissing, AMissingFunctionEndsTheProgramWithABox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A program folder whose lib/bass.so is a library of ours without the audio functions.
    const std::filesystem::path folder = ORVO_BINARY_DIR "/tests/engine/wrongbin";
    std::filesystem::create_directories(folder / "lib");
    std::filesystem::copy_file(ORVO_BINARY_DIR "/bin/Plugins/cod_midi.so", folder / "lib" / "bass.so",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EXIT(
        {
            orvo::path::SetProgramFolder(folder.string());
            PrintBoxes();
            AudioEngine().GetLength(1);
        },
        ::testing::ExitedWithCode(1), "box: .*BASS_ChannelGetLength.*bass\\.dll");
}

}  // namespace
