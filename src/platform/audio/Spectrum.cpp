/*
 * Computes a Hann-windowed magnitude spectrum of a mono block with FFTW. PlanFor builds, under one
 * mutex and only on first use, an FFTW plan and window for each of six sizes and keeps them for
 * the life of the process. MagnitudeSpectrum then runs that shared plan on arrays it allocates per
 * call through the new-array execute, so concurrent callers share only the finished plan and
 * window.
 */
#include "platform/audio/Spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace orvo::audio {

namespace {

// Memory from fftwf_alloc_real and fftwf_alloc_complex is released through fftwf_free, which this
// lets unique_ptr call.
struct FloatDeleter {
    void operator()(void* p) const { fftwf_free(p); }
};

// One plan per size, made once: FFTW's planner is not thread-safe, its new-array execute is.
struct Plan {
    fftwf_plan plan = nullptr;
    std::vector<float> window;
};

std::mutex s_plan_mutex;
Plan s_plans[6];  // 256 << i

const Plan* PlanFor(size_t n) {
    int index = -1;
    for (int i = 0; i < 6; ++i) {
        // Only the exact sizes 256 to 8192 match (1024 is 256 << 2, index 2); any other n leaves
        // index at -1.
        if ((size_t{256} << i) == n) index = i;
    }
    if (index < 0) return nullptr;
    std::lock_guard lock(s_plan_mutex);
    Plan& p = s_plans[index];
    if (!p.plan) {
        std::unique_ptr<float, FloatDeleter> in(fftwf_alloc_real(n));
        std::unique_ptr<fftwf_complex, FloatDeleter> out(fftwf_alloc_complex(n / 2 + 1));
        // These arrays serve only for planning and are freed on return; each execution passes
        // arrays of its own.
        if (!in || !out) return nullptr;
        p.plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE);
        // After a failed plan p.plan stays null, so a later call for this size tries again.
        if (!p.plan) return nullptr;
        p.window.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // The periodic Hann form (dividing by n, not n - 1).
            p.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
        }
    }
    return &p;
}

}  // namespace

bool MagnitudeSpectrum(const float* mono, size_t n, float* out) {
    const Plan* plan = PlanFor(n);
    if (!plan) return false;
    std::unique_ptr<float, FloatDeleter> in(fftwf_alloc_real(n));
    std::unique_ptr<fftwf_complex, FloatDeleter> bins(fftwf_alloc_complex(n / 2 + 1));
    if (!in || !bins) return false;
    for (size_t i = 0; i < n; ++i) in.get()[i] = mono[i] * plan->window[i];
    fftwf_execute_dft_r2c(plan->plan, in.get(), bins.get());
    // The Hann window's sum is n / 2; a sine of amplitude A gives A x n / 4 at its bin.
    const float scale = 4.0f / static_cast<float>(n);
    // Bin n / 2, the Nyquist bin, is computed but not written.
    for (size_t k = 0; k < n / 2; ++k) {
        const float re = bins.get()[k][0];
        const float im = bins.get()[k][1];
        out[k] = std::sqrt(re * re + im * im) * scale;
    }
    return true;
}

}  // namespace orvo::audio
