#pragma once
// Sound for the view tests: the built audio library made reachable from the test program folder,
// and generated songs.

#include <string>

namespace orvo::test {

// Links "lib" of the views' program folder to the built libraries (once), so the audio library
// binds by name from there. Call after StartViewsForTests.
void ProvideAudioLibrary();

// A 16-bit stereo 44.1 kHz WAV of `seconds` of a sine of `frequency` Hz at half scale, written once
// per process into the program folder; its path.
const std::string& SineWav(int seconds, int frequency = 440);

}  // namespace orvo::test
