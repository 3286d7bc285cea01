#pragma once
// SpectrumView: a spectrum analyser of the playing channel, redrawn every 30 ms (timer 303): FFT bars
// with falling peak caps or a waveform line. The bars' smoothing and peak tables
// are shared by every instance and survive stops and mode changes.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"

enum class SpectrumMode : std::int32_t { Bars = 1, Wave = 2 };

class SpectrumView : public Control {
  public:
    static constexpr std::int32_t kTimerKey = 303;
    static constexpr std::uint32_t kTimerMs = 30;

    SpectrumView() = default;
    ~SpectrumView() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::optional<std::int32_t> bar_width = {},
                        std::optional<std::int32_t> gap = {}, std::optional<std::int32_t> fall = {},
                        std::optional<std::int32_t> peak_fall = {}, std::optional<std::int32_t> peak_hold = {},
                        std::optional<std::int32_t> draw_bars = {}, std::optional<std::int32_t> draw_peaks = {});
    virtual void DrawBars(GpGraphics* graphics, const RectRecord& rect);
    virtual void SetMode(SpectrumMode mode);
    virtual void DrawBarOrWave(GpGraphics* graphics, const RectRecord& rect, std::int32_t unused = 0);
    virtual void SetColour(ARGB colour);
    virtual void DrawPeakCap(GpGraphics* graphics, const RectRecord& rect);
    // Stopped: the frames stop and the view refreshes; else (absent too) they start.
    virtual void SetStopped(bool stopped = false);

    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;

    bool Running() const { return m_running; }
    ARGB Colour() const { return m_colour; }
    // The bars a width holds and the FFT values each reads.
    struct BarLayout {
        std::int32_t count = 0;
        std::int32_t bins = 0;
    };
    BarLayout LayoutFor(std::int32_t width) const;
    // The first FFT value index (one-based table index) of bar i of `count`.
    std::int32_t FirstBin(std::int32_t bar, std::int32_t count) const;

  private:
    std::int32_t m_gap = 1;
    std::int32_t m_bar_width = 6;
    std::int32_t m_fall = 4;
    std::int32_t m_peak_hold = 5;
    std::int32_t m_peak_fall = 2;
    std::int32_t m_draw_bars = 1;
    std::int32_t m_draw_peaks = 1;
    SpectrumMode m_mode = SpectrumMode::Bars;
    bool m_running = false;
    ARGB m_colour = 0;
};

// Built by the main program; its window is never created.
extern SpectrumView MainSpectrumView;
