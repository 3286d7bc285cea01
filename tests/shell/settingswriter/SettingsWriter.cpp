// The other program of the settings tests: writes into the settings file of a program folder, one
// WriteSetting at a time, as the companion does, while the test process writes the same file.
//
//   settings_writer <program folder> <rounds>
//
// Round i writes "Writer"/"W<i>" = i, then "Player"/"PlayMode" and "Setting"/"speSet"; changes kept
// while the test held the file are written before the end, as the programs do at exit. Exit code 0
// when every round was written, 1 when kept changes were still unwritten after 20 s, 2 for bad
// arguments.

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/Settings.h"
#include "platform/kernel/Paths.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int rounds = std::atoi(argv[2]);
    if (rounds <= 0) return 2;
    orvo::path::SetProgramFolder(argv[1]);
    for (int i = 0; i < rounds; ++i) {
        WriteSetting("Writer", "W" + std::to_string(i), std::to_string(i));
        WriteSetting("Player", "PlayMode", std::to_string(i % 5 + 1));
        WriteSetting("Setting", "speSet", std::to_string(i % 3 + 1));
    }
    return WriteKeptSettings(std::chrono::seconds(20)) ? 0 : 1;
}
