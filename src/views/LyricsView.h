#pragma once
// LyricsView: the main window's lyrics panel. Holds the timed lines of the playing song's lyrics
// file, follows the playing position on its own 10 ms timer (key 302), draws the current line in
// yellow one line height above the centre gliding up towards the next, lets the user drag the text to
// seek, and converts the lines between simplified and traditional Chinese. Without lines it shows
// four information lines over a small two-colour waveform of the playing channel.
// The right click reaches the owner as the base's event 5; the wheel is not handled.
// Without lines, the timer goes quiet while the picture stands still (see QuietWhileUnchanged).
// Threads: the UI thread (timer ticks, input and painting), except RaiseWaker, which the audio library
// calls on the thread that moved the samples and which touches only the thread-safe waker.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/BufferMark.h"
#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/OwnedPen.h"
#include "framework/SlotArray.h"
#include "views/LyricLine.h"

// What a desktop-lyrics window would show (no such window is made).
struct LyricsDesktopFeed {
    std::string current_text;
    std::string next_text;
    std::int32_t position = 0;  // ms, with the 250 ms lead
    float fraction = 0;
    std::int32_t odd_index = 0;  // 1 when the current index is odd
};

// False when a piece of the no-lyrics waveform (a line from x1,y1 to x2,y2 in device pixels, stroked
// with the view's 2-pixel flat-ended pen) lies wholly above a buffer `width` pixels wide or right of
// it, so that stroking it colours none of the buffer's pixels.
bool WavePieceMayReach(float x1, float y1, float x2, float y2, float width);

// The view's fonts 1 to 4, by use: information lines 2 to 4; the lyrics lines; the current line
// (yellow, with a glow); information line 1 and the drag time.
enum class LyricsFont : std::size_t { Info, Line, CurrentLine, Heading };
inline constexpr std::size_t kLyricsFontCount = 4;

// The four information lines shown without lyrics (ANSI).
enum class LyricsInfoLine : std::size_t { Heading, PlayCount, LastPlayed, Hint };
inline constexpr std::size_t kLyricsInfoLineCount = 4;
using LyricsInfoLines = SlotArray<LyricsInfoLine, std::string, kLyricsInfoLineCount>;

// The direction of ConvertScript.
enum class ScriptConversion : std::int32_t { ToSimplified = 1, ToTraditional = 2 };

class LyricsView : public Control {
  public:
    static constexpr std::int32_t kTimerKey = 302;
    static constexpr std::uint32_t kTimerMs = 10;
    static constexpr std::int32_t kLineHeight = 42;         // pixels
    static constexpr std::int32_t kLeadMs = 250;            // added to the position read from the channel
    static constexpr std::int32_t kCycleTicks = 300;        // ticks between two waveform colours
    static constexpr std::int32_t kSampleCount = 1326;      // floats read for the waveform
    static constexpr std::int32_t kWaveSegmentsDrawn = 44;  // line pieces of each waveform

    enum class PointerState : std::int32_t { None = 0, Away = 1, Hover = 2, Dragging = 3 };

    LyricsView() = default;
    ~LyricsView() override;

    // Creates the view under `parent` at `rect` with the hint information line := hint_text (ANSI); paints it
    // once. True (also when the base refuses, as the view still keeps its fields).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, std::string_view hint_text);
    // Drops every line and the offset; the timer field becomes 0 while key 302 keeps ticking (the
    // next SetRunning(true) or load replaces it). Refreshes.
    virtual void ClearLyrics();
    // Information lines 1-3 from the heading, the play count and the last-played text (ANSI; an empty
    // last-played text reads "从未播放过"). Refreshes.
    virtual void SetSongInfo(std::string_view heading, std::string_view play_count, std::string_view last_played);
    // The guide time at line `index` (1-based) for the present scroll; other indexes leave it.
    virtual void TimeAtIndex(std::int32_t index);
    // Moves the text down by `pixels` until the next tick recomputes the scroll.
    virtual void ScrollBy(std::int32_t pixels);
    // Running starts key 302 every 10 ms when the view holds no timer; else it stops. Refreshes.
    virtual void SetRunning(bool running);
    static bool IsUtf8(std::span<const std::uint8_t> bytes);
    // Reads the bytes of a lyrics file and adds their lines (the caller clears first); the offset
    // starts at 0 and takes the file's own [offset:] tag. Starts following `channel`.
    virtual void LoadLyrics(std::span<const std::uint8_t> bytes, std::string_view title, DWORD channel);
    virtual void SortLines();
    // The 1-based index of the line at `position` ms (0: before the first), copying the current and
    // next lines into the records where the rule says so.
    virtual std::int32_t FindLine(std::int32_t position, LyricLine& current, LyricLine& next) const;
    // 1 when line `index` was drawn, 0 when it is outside 1..count or below the visible area.
    virtual std::int32_t DrawLine(GpGraphics* graphics, std::int32_t index);
    // Every line to simplified or to traditional Chinese. A line whose mapped form does not fit its
    // byte length, or that cannot be mapped, keeps its text. No refresh.
    virtual void ConvertScript(ScriptConversion conversion);
    // The lead added to the position read from the channel (ms).
    virtual std::int32_t PositionLead() const;
    // Reads the auto-scroll flag; given, sets it first.
    virtual std::int32_t AutoScroll(std::optional<std::int32_t> value = std::nullopt);
    virtual LyricsDesktopFeed DesktopFeed() const;

    // Control hooks.
    void OnLeftDown(PointRecord point) override;
    void OnLeftUp(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnTimer(std::int32_t key, std::int32_t value) override;
    // The lines follow the song's position and the waveform the samples playing now; only the colour
    // counts the ticks missed.
    void OnTimerCatchUp(std::int32_t key, std::int32_t value, std::uint64_t ticks) override;
    void OnDestroy() override;
    void OnMouseLeave() override;

    // Read-only views of the state, for the lyrics menu and for tests.
    const std::vector<LyricLine>& Lines() const { return m_lines; }
    std::int32_t Offset() const { return m_offset; }
    std::int32_t Scroll() const { return m_scroll; }
    std::int32_t CurrentIndex() const { return m_current_index; }
    std::int32_t Position() const { return m_position; }
    float Fraction() const { return m_fraction; }
    std::int32_t GuideTime() const { return m_guide_time; }
    PointerState PointerStateValue() const { return m_pointer_state; }
    std::int32_t TimerField() const { return m_timer; }
    ARGB CycleColour() const { return m_cycle_colour; }
    const LyricsInfoLines& InfoLines() const { return m_info_lines; }
    std::int32_t Centre() const { return m_centre; }

  private:
    void RefreshViewRect();
    void DrawNoLyrics(GpGraphics* graphics);
    void DrawInfoTexts(GpGraphics* graphics);
    bool DrawKeptInfoTexts(GpGraphics* graphics, std::int32_t rows);
    bool KeptInfoTextsCurrent() const;
    void DrawWaveform(GpGraphics* graphics);
    // The top rows (of the back buffer) that the waveform of the samples read last reaches.
    std::int32_t WaveRows();
    bool RefreshWaveRows();
    void DrawGuide(GpGraphics* graphics);
    void FollowSong();
    // The colour's tick counter moves on; a new colour when it passes kCycleTicks.
    void CycleColourTicks(std::uint64_t ticks);
    void DropLines();
    // True when the no-lyrics picture last drawn would be drawn again with the same pixels: no lines,
    // no guide, and the same texts, size, channel, colour and waveform samples (read again here).
    bool NoLyricsPictureUnchanged();
    // The same but for the samples.
    bool NoLyricsInputsUnchanged() const;
    // After a no-lyrics tick: the timer goes quiet while the picture drawn is the one to show.
    void QuietWhileUnchanged();
    // The audio library's watch of the samples (any thread): raises the quiet timer.
    static void RaiseWaker(void* waker);
    // The quiet timer's waker the library's watch raises (nullptr: no watch set).
    std::shared_ptr<orvo::win::TimerWaker> m_waker;

    // What the last no-lyrics picture was drawn from (see NoLyricsPictureUnchanged).
    static constexpr std::size_t kWaveSamplesUsed = 2 * kWaveSegmentsDrawn + 2;
    struct NoLyricsPicture {
        bool valid = false;
        LyricsInfoLines info_lines;
        RectRecord rect;
        DWORD channel = 0;
        ARGB colour = 0;
        std::array<float, kWaveSamplesUsed> samples{};
    };
    NoLyricsPicture m_drawn;

    // The four information texts drawn on their own (see DrawKeptInfoTexts), and what they were drawn from.
    BackBuffer m_kept_texts;
    bool m_kept_texts_valid = false;
    LyricsInfoLines m_kept_texts_lines;
    std::int32_t m_kept_texts_view_width = 0;

    // The back buffer's no-lyrics picture: the kept texts with the waveform over its top m_wave_rows
    // rows, valid while the mark holds. m_part_rows: the rows a part drawing restores (0: all).
    BufferMark m_wave_mark;
    std::int32_t m_wave_rows = 0;
    std::int32_t m_part_rows = 0;
    std::int32_t m_part_area_rows = 0;  // the rows of the last part drawing since the whole view was drawn

    std::vector<LyricLine> m_lines;
    std::int32_t m_offset = 0;
    std::int32_t m_scroll = 0;
    std::int32_t m_current_index = 0;
    std::int32_t m_line_height = 0;
    RectRecord m_create_rect;
    SlotArray<LyricsFont, FontSet, kLyricsFontCount> m_fonts;
    std::int32_t m_centre = 0;
    DWORD m_channel = 0;
    std::int32_t m_auto_scroll = 0;
    std::int32_t m_guide_time = 0;
    LyricLine m_current_record;
    LyricLine m_next_record;
    std::int32_t m_position = 0;
    float m_fraction = 0;
    PointerState m_pointer_state = PointerState::None;
    RectRecord m_view_rect;
    std::int32_t m_press_time = 0;
    std::int32_t m_drag_anchor = 0;
    LyricsInfoLines m_info_lines;
    std::int32_t m_timer = 0;
    ARGB m_cycle_colour = 0;
    // The waveform's two pens, kept from tick to tick; the coloured one takes the cycle's colour.
    OwnedPen m_white_pen;
    OwnedPen m_colour_pen;
};

// The main window's lyrics panel.
extern LyricsView MainLyricsView;
