#pragma once
// LevelMeter: the small output-level display of the main window. Style 1 five round lamps, 2 ten thin
// bars, 3 the product name; while a song plays it reads the output level every 30 ms (timer 170).
// Threads: the UI thread only.

#include <array>
#include <cstdint>

#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/SlotArray.h"

// What the meter shows: five round lamps, ten bars, or no lamps and the player's title (the meter
// stopped). A stored style outside these shows nothing.
enum class LevelMeterStyle : std::int32_t { FiveDots = 1, TenBars = 2, TitleText = 3 };

// The meter's colours 1 to 4, by use: the lowest lit marks, the middle ones, the highest, and the
// outlines of the unlit marks.
enum class LevelColour : std::size_t { Low, Middle, High, Outline };
inline constexpr std::size_t kLevelColourCount = 4;

class LevelMeter : public Control {
  public:
    static constexpr std::int32_t kTimerKey = 170;
    static constexpr std::uint32_t kTimerMs = 30;

    LevelMeter() = default;
    ~LevelMeter() override;

    virtual bool Create(ObjectHandle parent, const RectRecord& rect, LevelMeterStyle style);
    // Not stopped (style 1 or 2) starts the level reading; stopped, or style 3, stops it and clears
    // the lamps.
    virtual void SetStopped(bool stopped = true);
    virtual void SetMode(LevelMeterStyle style);
    virtual void DrawTenBars(GpGraphics* graphics);
    virtual void DrawFiveDots(GpGraphics* graphics);

    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    // The lamps show the level playing now: one tick stands for all that were missed.
    void OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) override;
    void OnDestroy() override;

    // Lamps or bars lit for a level (0-32768, -1 for an error) in a style; the raw level for others.
    static std::int32_t LitFor(LevelMeterStyle style, std::int32_t level);
    std::int32_t Lit() const { return m_lit; }
    LevelMeterStyle Mode() const { return m_mode; }
    bool Running() const { return m_running; }

  private:
    SlotArray<LevelColour, ARGB, kLevelColourCount> m_colours;
    std::int32_t m_lit = 0;
    LevelMeterStyle m_mode{};
    FontSet m_font;
    bool m_running = false;
};

// The main window's level meter.
extern LevelMeter MainLevelMeter;
