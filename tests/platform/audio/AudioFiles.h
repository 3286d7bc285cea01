#pragma once
// Sound files made at test time with ffmpeg (never downloaded): sines and silence in the formats the
// player meets, in a temporary folder that lives as long as the test process.

#include <cstdint>
#include <string>

namespace orvo::testing {

// A folder of this process's own, removed at exit.
const std::string& AudioTempDir();

// A stereo 44.1 kHz sine of `seconds` at `frequency` Hz and `amplitude` (0.5 = -6 dBFS) encoded by
// ffmpeg into the format of `extension` (wav, flac, mp3, ogg, m4a, wma...). Cached per process.
// Empty when ffmpeg cannot make it.
std::string SineFile(const std::string& extension, double seconds = 2.0, int frequency = 1000, double amplitude = 0.5,
                     int channels = 2, int rate = 44100);

// Any signal: `expression` is an ffmpeg aevalsrc expression of t (seconds), used for every channel
// unless it holds one expression per channel ("left|right").
std::string SoundFile(const std::string& extension, const std::string& expression, double seconds = 2.0,
                      int channels = 2, int rate = 44100);

// A file of `bytes` pseudo-random bytes that is no sound format.
std::string GarbageFile(size_t bytes = 4096);

// A tiny standard MIDI file: one track, 120 bpm, a few notes lasting `seconds` in all.
std::string MidiFile(double seconds = 1.0);

// A 65-byte PNG whose header claims `width` x `height` pixels (24-bit colour) over one byte of pixels.
std::string PngClaiming(uint32_t width, uint32_t height);

// A copy of the FLAC or MP3 file at `sound_path` with `png` embedded as its front cover (a FLAC picture
// block after the stream information, or an ID3v2.3 tag with an APIC frame before the MP3's own tags).
// Empty for other extensions or a FLAC without its marker.
std::string WithCoverPicture(const std::string& sound_path, const std::string& png);

// Writes bytes to a file in the temporary folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);

}  // namespace orvo::testing
