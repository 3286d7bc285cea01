/*
 * Reads back the raw interleaved float frames that SDL's disk driver wrote, and measures them.
 * Frames sizes the file, Left pulls a span of left-channel samples, and Newest picks the span at
 * the end. Rms, Peak and ToneFrequency judge the samples that result.
 */
#include "DiskAudioOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace orvo::e2e {

std::int64_t DiskAudioOutput::Frames() const {
    std::error_code failed;
    const auto bytes = std::filesystem::file_size(m_path, failed);
    // Whole frames only: a 20-byte file gives 2 frames of 8 bytes.
    return failed ? 0 : static_cast<std::int64_t>(bytes / kFrameBytes);
}

std::vector<float> DiskAudioOutput::Left(std::int64_t first, std::int64_t count) const {
    std::vector<float> left;
    if (first < 0 || count <= 0) return left;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return left;
    in.seekg(first * kFrameBytes);
    std::vector<char> bytes(static_cast<size_t>(count * kFrameBytes));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount gives what was really read, so a span past the end comes back shorter.
    const auto frames = static_cast<size_t>(in.gcount() / kFrameBytes);
    left.resize(frames);
    // The first float of each interleaved frame is the left channel.
    for (size_t i = 0; i < frames; ++i) std::memcpy(&left[i], bytes.data() + i * kFrameBytes, sizeof(float));
    return left;
}

std::vector<float> DiskAudioOutput::Newest(std::int64_t count) const {
    const std::int64_t frames = Frames();
    // With 100 frames, Newest(30) reads frames 70 to 99; Newest(500) reads all 100.
    return Left(std::max<std::int64_t>(0, frames - count), std::min(count, frames));
}

double Rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float sample : samples) sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    return peak;
}

std::optional<double> ToneFrequency(const std::vector<float>& samples, int rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (!(samples[i - 1] < 0.0f && samples[i] >= 0.0f)) continue;
        // The crossing is placed by linear interpolation between the two samples.
        const double at = static_cast<double>(i - 1) +
                          static_cast<double>(-samples[i - 1]) / static_cast<double>(samples[i] - samples[i - 1]);
        if (crossings == 0) first = at;
        last = at;
        ++crossings;
    }
    if (crossings < 3 || last <= first) return std::nullopt;
    // One period lies between each pair of crossings: 3 crossings at 10.0 and 210.0 give 2 / (200
    // / 44100) = 441 Hz.
    return (crossings - 1) / ((last - first) / rate);
}

}  // namespace orvo::e2e
