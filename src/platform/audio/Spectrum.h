#pragma once
// Magnitude spectrum of a block of mono samples through FFTW (Hann window), scaled so that a sine of
// amplitude A shows about A at its bin. Threads: any (the FFTW planner is serialised inside).

#include <cstddef>

namespace orvo::audio {

// n is a power of two from 256 to 8192; writes n / 2 magnitudes (bin k is k x rate / n Hz).
// False for another size or when FFTW cannot plan it.
bool MagnitudeSpectrum(const float* mono, size_t n, float* out);

}  // namespace orvo::audio
