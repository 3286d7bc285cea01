#pragma once
// What a program played, read back from the file SDL's disk audio driver writes (SDL_AUDIODRIVER=disk,
// SDL_DISKAUDIOFILE): the mixed output as it went to the device, interleaved stereo 32-bit floats at
// the rate the program opened (our audio library opens 44100 Hz float stereo), written at about the
// pace of playback. Reads take the left channel; the file keeps growing while the program runs.
// Threads: one owner; the file is reopened at each read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvo::e2e {

class DiskAudioOutput {
  public:
    static constexpr int kRate = 44100;
    static constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(float));

    explicit DiskAudioOutput(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& path() const { return m_path; }
    // Whole frames written so far (0 while the file does not exist).
    std::int64_t Frames() const;
    // The left channel of frames [first, first + count), fewer at the end of the file.
    std::vector<float> Left(std::int64_t first, std::int64_t count) const;
    // The newest `count` frames' left channel (fewer when the file is shorter).
    std::vector<float> Newest(std::int64_t count) const;

    static std::int64_t FramesOf(double seconds) { return static_cast<std::int64_t>(seconds * kRate); }
    static double SecondsOf(std::int64_t frames) { return static_cast<double>(frames) / kRate; }

  private:
    std::filesystem::path m_path;
};

// Root mean square of the samples (0 for none).
double Rms(const std::vector<float>& samples);
// The largest magnitude of the samples.
float Peak(const std::vector<float>& samples);
// The frequency of a clean tone from its upward zero crossings (interpolated between samples), in Hz;
// nullopt with fewer than three crossings.
std::optional<double> ToneFrequency(const std::vector<float>& samples, int rate = DiskAudioOutput::kRate);

}  // namespace orvo::e2e
