#include "views/LyricsView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ViewsTestEnv.h"
#include "engine/AudioEngine.h"
#include "framework/WideText.h"
#include "platform/kernel/ChineseMapping.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

using orvo::test::Gbk;

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The view, counting its drawings and, of them, those of the whole view, and the ticks it got.
class CountingLyricsView : public LyricsView {
  public:
    void OnTimer(std::int32_t key, std::int32_t value) override {
        ++ticks;
        LyricsView::OnTimer(key, value);
    }
    void Draw(GpGraphics* graphics) override {
        ++draws;
        LyricsView::Draw(graphics);
    }
    void Paint(bool always, bool skip) override {
        ++whole_drawings;
        LyricsView::Paint(always, skip);
    }
    int draws = 0;
    int whole_drawings = 0;
    int ticks = 0;
};

class LyricsViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        orvo::test::ProvideAudioLibrary();
        orvo::test::CreateHostWindow(m_window, 240, 290);
        ASSERT_TRUE(MainAudioEngine.Init(0));
        ASSERT_TRUE(m_view.Create(m_window.Handle(), RectRecord{0, 0, 240, 290}, "hint"));
    }
    void TearDown() override {
        m_view.Destroy();
        m_window.Destroy();
        if (ChannelHandle) MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = 0;
        MainAudioEngine.Free();
        orvo::testing::PumpMessages();
    }

    void Load(const std::string& lrc, DWORD channel = 0) {
        m_view.ClearLyrics();
        m_view.LoadLyrics(AsBytes(lrc), "Title", channel);
    }

    // A playing 20 s sine, followed by the view from its start.
    void PlaySong(const std::string& lrc) {
        ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20));
        ASSERT_NE(ChannelHandle, 0u);
        Load(lrc, ChannelHandle);
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    }

    // Input as the display delivers it, handled at once.
    void Move(int x, int y) {
        orvo::testing::MouseMove(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }
    void Press(int x, int y) {
        orvo::testing::MouseDown(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }
    void Release(int x, int y) {
        orvo::testing::MouseUp(m_window.Hwnd(), x, y);
        orvo::testing::PumpMessages();
    }

    QWORD PlayingBytes() const { return MainAudioEngine.GetPosition(ChannelHandle); }

    // The back buffer holds the pixels of drawing the whole view afresh (every piece stroked, the same
    // samples), and the window shows what a whole repaint shows.
    void ExpectSameAsWhole(const std::string& what) {
        // Read through a copy: pixels read in place are no longer known to the buffer's drawing count.
        const std::int32_t width = m_view.GetWidth();
        const std::int32_t height = m_view.GetHeight();
        BackBuffer copy = CreateBackBuffer(width, height);
        ASSERT_TRUE(BitBlt(copy.dc, 0, 0, width, height, m_view.GetBufferDc(), 0, 0, SRCCOPY));
        orvo::testing::Pixels kept;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(copy.dc, &kept));
        const orvo::testing::Pixels shown = orvo::test::Presented(m_window);
        BackBuffer afresh = CreateBackBuffer(m_view.GetWidth(), m_view.GetHeight());
        GdipGraphicsClear(afresh.graphics, 0);
        m_view.Draw(afresh.graphics);  // another graphics: every piece is stroked; the same samples
        orvo::testing::Pixels drawn;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(afresh.dc, &drawn));
        EXPECT_EQ(kept.data, drawn.data) << what;
        m_view.Refresh();
        EXPECT_EQ(orvo::test::Presented(m_window).data, shown.data) << what;
    }

    // The view's back buffer (premultiplied), read through a copy as above.
    std::vector<std::uint32_t> BufferPixels() const {
        const std::int32_t width = m_view.GetWidth();
        const std::int32_t height = m_view.GetHeight();
        BackBuffer copy = CreateBackBuffer(width, height);
        orvo::testing::Pixels pixels;
        if (!BitBlt(copy.dc, 0, 0, width, height, m_view.GetBufferDc(), 0, 0, SRCCOPY) ||
            !orvo::testing::ReadDcPixels(copy.dc, &pixels)) {
            ADD_FAILURE() << "the view's buffer cannot be read";
        }
        return pixels.data;
    }

    // The samples the view reads now, of which the waveform's pieces use the first kWaveSamples.
    static constexpr std::ptrdiff_t kWaveSamples = 2 * LyricsView::kWaveSegmentsDrawn + 2;
    std::vector<float> Samples() const {
        std::vector<float> samples(LyricsView::kSampleCount, 0.0f);
        if (ChannelHandle) MainAudioEngine.GetSamples(ChannelHandle, samples.data(), LyricsView::kSampleCount);
        return samples;
    }

    // Pixels in rows [y0, y1) whose straight colour passes the test.
    template <typename Test>
    int CountPixels(int y0, int y1, Test test) const {
        const auto pixels = orvo::test::Presented(m_window);
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < pixels.width; ++x) count += test(orvo::test::Straight(pixels.At(x, y))) ? 1 : 0;
        }
        return count;
    }
    static bool Yellow(std::uint32_t c) {
        return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 90;
    }
    static bool White(std::uint32_t c) {
        return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
    }
    static bool NotBackground(std::uint32_t c) { return (c & 0xFFFFFF) != (orvo::test::kBackground & 0xFFFFFF); }

    SkinWindow m_window;
    CountingLyricsView m_view;
};

TEST_F(LyricsViewTest, FindLineFollowsTheOffsetRule) {
    struct Case {
        const char* lrc;
        std::int32_t position;
        std::int32_t index;
    };
    const Case cases[] = {
        {"[offset:500]\n[00:01]a\n[00:02]b\n", 900, 0},
        {"[offset:500]\n[00:01]a\n[00:02]b\n", 1200, 0},
        {"[offset:500]\n[00:01]a\n[00:02]b\n", 1500, 1},
        {"[offset:500]\n[00:01]a\n[00:02]b\n", 2000, 1},
        {"[offset:500]\n[00:01]a\n[00:02]b\n", 2001, 2},
        {"[00:01]a\n[00:02]b\n[00:03]c\n", 2000, 1},
        {"[00:01]a\n[00:02]b\n[00:03]c\n", 2001, 2},
        {"[00:01]a\n[00:02]b\n[00:03]c\n", 9000, 3},
        {"", 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lrc) + " at " + std::to_string(c.position));
        Load(c.lrc);
        LyricLine current, next;
        EXPECT_EQ(m_view.FindLine(c.position, current, next), c.index);
    }
}

TEST_F(LyricsViewTest, TheOffsetBelongsToItsFile) {
    Load("[offset:500]\n[00:01]a\n");
    EXPECT_EQ(m_view.Offset(), 500);
    Load("[00:01]a\n");
    EXPECT_EQ(m_view.Offset(), 0);
}

TEST_F(LyricsViewTest, EqualTimesKeepTheCurrentLineInPlace) {
    PlaySong("[00:00.50]a\n[00:00.50]b\n[00:05]c\n");
    // Before the first line the placeholder (0, 10 ms) carries the text up.
    orvo::testing::AdvanceAndPump(10);
    EXPECT_EQ(m_view.CurrentIndex(), 0);
    EXPECT_GT(m_view.Scroll(), 42 * 20);
    orvo::testing::AdvanceAndPump(240);  // position 500 ms with the lead
    EXPECT_EQ(m_view.CurrentIndex(), 1);
    EXPECT_EQ(m_view.Fraction(), 0.0f);
    EXPECT_EQ(m_view.Scroll(), 42);
}

TEST_F(LyricsViewTest, FollowsAPlayingSongAndDrawsTheCurrentLineInYellow) {
    PlaySong(Gbk("[00:01.00]第一行 one\n[00:02.00]第二行 two\n[00:03.00]第三行 three\n"));
    orvo::testing::AdvanceAndPump(1500);
    EXPECT_EQ(m_view.Position(), 1750);
    EXPECT_EQ(m_view.CurrentIndex(), 1);
    EXPECT_FLOAT_EQ(m_view.Fraction(), 0.75f);
    EXPECT_EQ(m_view.Scroll(), 42 + 31);
    // Line 1 lies one line height above the centre, raised by the scroll's fraction.
    const int top = m_view.Centre() - 42 - 31;
    EXPECT_GT(CountPixels(top, top + 42, Yellow), 20);
    EXPECT_EQ(CountPixels(top + 42, top + 84, Yellow), 0);
    EXPECT_GT(CountPixels(top + 42, top + 84, White), 20);
    orvo::test::Look(orvo::test::Presented(m_window), "lyrics-following");

    const LyricsDesktopFeed feed = m_view.DesktopFeed();
    EXPECT_EQ(feed.current_text, Gbk("第一行 one"));
    EXPECT_EQ(feed.next_text, Gbk("第二行 two"));
    EXPECT_EQ(feed.odd_index, 1);
    EXPECT_EQ(m_view.PositionLead(), 250);

    // The line stays current after the last time and keeps gliding.
    orvo::testing::AdvanceAndPump(3000);
    EXPECT_EQ(m_view.CurrentIndex(), 3);
    EXPECT_GT(m_view.Fraction(), 1.0f);

    // ScrollBy shifts the text for one tick only while the auto-scroll runs.
    m_view.SetRunning(false);
    const std::int32_t scroll = m_view.Scroll();
    m_view.ScrollBy(10);
    EXPECT_EQ(m_view.Scroll(), scroll - 10);
    m_view.SetRunning(true);
    orvo::testing::AdvanceAndPump(10);
    EXPECT_GE(m_view.Scroll(), scroll);
    EXPECT_EQ(m_view.AutoScroll(0), 0);
    const std::int32_t held = m_view.Scroll();
    orvo::testing::AdvanceAndPump(100);
    EXPECT_EQ(m_view.Scroll(), held);
}

// The title stands as the next line until the first line comes; it is only shown, so a title of
// megabytes is kept cut to the shown bound (the record is reused for every line after it).
TEST_F(LyricsViewTest, ATitleOfMegabytesIsKeptCut) {
    std::string huge;
    for (int i = 0; huge.size() < 2'100'000; ++i) huge += Gbk("长标题") + std::to_string(i % 10);
    m_view.LoadLyrics(AsBytes(Gbk("[00:01.00]第一行\n")), huge, 0);
    const std::string next = m_view.DesktopFeed().next_text;
    EXPECT_EQ(orvo::cp::AnsiToWide(next).size(), static_cast<size_t>(kShownTextLimit));
    EXPECT_EQ(huge.compare(0, next.size(), next), 0) << "a head of the title";
}

TEST_F(LyricsViewTest, DraggingSeeksOnceOnReleaseToTheGuideTime) {
    PlaySong("[00:01]a\n[00:02]b\n[00:03]c\n[00:04]d\n");
    orvo::testing::AdvanceAndPump(1250);  // position 1500: line 1, half way
    ASSERT_EQ(m_view.Scroll(), 63);
    const HWND host = m_window.Hwnd();

    // A press and release without movement: no seek, the timer runs again.
    Move(120, 150);
    const QWORD before = PlayingBytes();
    Press(120, 150);
    EXPECT_EQ(m_view.PointerStateValue(), LyricsView::PointerState::Dragging);
    EXPECT_EQ(m_view.TimerField(), 0);
    Release(120, 150);
    EXPECT_EQ(PlayingBytes(), before);
    EXPECT_EQ(m_view.TimerField(), 1);

    // Drag up by 50 pixels (pressed away from the last press, which would make a double click):
    // scroll 63 + 50 = 113, index 2, guide time 2000 + 23 x 29.
    Press(120, 220);
    Move(120, 170);
    EXPECT_EQ(m_view.Scroll(), 113);
    EXPECT_EQ(m_view.GuideTime(), 2000 + 23 * (113 - 84));
    EXPECT_EQ(orvo::testing::ClassCursorId(host), 32649);
    // The guide line one line height above the centre, the time beside it.
    EXPECT_GT(CountPixels(m_view.Centre() - 42, m_view.Centre() - 41, NotBackground), 200);
    orvo::test::Look(orvo::test::Presented(m_window), "lyrics-dragging");

    // The scroll stops at 0 and at lines x 42 (the anchor is 63 + 220 = 283).
    Move(120, 289);
    EXPECT_EQ(m_view.Scroll(), 0);
    Move(120, 5);
    EXPECT_EQ(m_view.Scroll(), 4 * 42);
    Move(120, 170);
    const std::int32_t guide = m_view.GuideTime();
    Release(120, 170);
    EXPECT_EQ(PlayingBytes(), MainAudioEngine.SecondsToBytes(ChannelHandle, guide / 1000.0));
    EXPECT_EQ(m_view.TimerField(), 1);
    EXPECT_EQ(m_view.PointerStateValue(), LyricsView::PointerState::Hover);

    // Leaving during a drag ends it without a seek and restarts the timer.
    Press(60, 100);
    Move(60, 60);
    const QWORD held = PlayingBytes();
    orvo::testing::PointerLeftAll();
    orvo::testing::PumpMessages();
    EXPECT_EQ(m_view.PointerStateValue(), LyricsView::PointerState::Away);
    EXPECT_EQ(m_view.TimerField(), 1);
    EXPECT_EQ(PlayingBytes(), held);
}

TEST_F(LyricsViewTest, WithoutLyricsShowsTheSongInformationOverAWaveform) {
    ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20));
    ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    m_view.SetSongInfo(Gbk("专辑"), "3", "");
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::Heading], Gbk("专辑"));
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::PlayCount], Gbk("播放：3次"));
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::LastPlayed], Gbk("最后播放：从未播放过"));
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::Hint], Gbk("(⊙o⊙) 单击右键可以搜索哦"));
    m_view.SetSongInfo("x", "0", "2024-01-01");
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::LastPlayed], Gbk("最后播放：") + "2024-01-01");

    Load("[ti:only a title]\n");
    ASSERT_TRUE(m_view.Lines().empty());
    orvo::testing::AdvanceAndPump(100);
    EXPECT_GT(CountPixels(0, 50, NotBackground), 50);      // the waveform along the top edge
    EXPECT_GT(CountPixels(100, 190, NotBackground), 100);  // the information lines
    orvo::test::Look(orvo::test::Presented(m_window), "lyrics-none");

    // The cycle colour changes every 300 ticks of 10 ms, one timer even after a clear and a load.
    m_view.ClearLyrics();
    Load("");
    const auto ticks_to_change = [this] {
        const ARGB start = m_view.CycleColour();
        for (int ticks = 1; ticks <= 400; ++ticks) {
            orvo::testing::AdvanceAndPump(10);
            if (m_view.CycleColour() != start) return ticks;
        }
        return 0;
    };
    ASSERT_GT(ticks_to_change(), 0);
    const int again = ticks_to_change();
    if (again == 0) {
        // The same random colour twice is possible but rare; one more cycle must differ.
        EXPECT_GT(ticks_to_change(), 0);
    } else {
        EXPECT_EQ(again, 300);
    }
    const ARGB colour = m_view.CycleColour();
    EXPECT_EQ(colour >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) {
        const auto component = (colour >> shift) & 0xFF;
        EXPECT_GE(component, 10u);
        EXPECT_LE(component, 200u);
    }
}

// Without lyrics, a tick that would draw the same picture (a paused song's samples stand still)
// draws nothing, and the window then shows exactly what drawing again shows; a new colour, new texts
// or a moving song draw again.
TEST_F(LyricsViewTest, WithoutLyricsATickThatWouldDrawTheSamePictureDrawsNothing) {
    ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20));
    ASSERT_NE(ChannelHandle, 0u);
    Load("", ChannelHandle);
    ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    orvo::testing::AdvanceAndPump(30);
    ASSERT_TRUE(MainAudioEngine.Pause(ChannelHandle));
    orvo::testing::AdvanceAndPump(10);

    const int draws = m_view.draws;
    orvo::testing::AdvanceAndPump(100);
    EXPECT_EQ(m_view.draws, draws) << "ten ticks with the same samples";
    const orvo::testing::Pixels kept = orvo::test::Presented(m_window);
    m_view.Refresh();
    EXPECT_EQ(m_view.draws, draws + 1);
    EXPECT_EQ(orvo::test::Presented(m_window).data, kept.data) << "the picture left alone is the one drawn again";

    m_view.SetSongInfo("x", "1", "");
    const int after_texts = m_view.draws;
    orvo::testing::AdvanceAndPump(10);
    EXPECT_EQ(m_view.draws, after_texts);
    // The colour changes after at most 300 ticks, and that tick draws.
    const ARGB colour = m_view.CycleColour();
    int ticks = 0;
    while (m_view.CycleColour() == colour && ticks < 700) {
        orvo::testing::AdvanceAndPump(10);
        ++ticks;
    }
    if (m_view.CycleColour() != colour) {
        EXPECT_EQ(m_view.draws, after_texts + 1);
    }

    // A channel whose samples differ from the drawn ones draws on the next tick.
    MainAudioEngine.FreeChannel(ChannelHandle);
    ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20));
    ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    const int before_channel = m_view.draws;
    orvo::testing::AdvanceAndPump(10);
    EXPECT_EQ(m_view.draws, before_channel + 1);
}

// The information texts are copied from a buffer of their own into the view's back buffer: its pixels
// are exactly those of drawing everything afresh, also after the texts change.
TEST_F(LyricsViewTest, WithoutLyricsTheKeptTextsGiveThePixelsOfDrawingThemAfresh) {
    ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20));
    ASSERT_NE(ChannelHandle, 0u);
    Load("", ChannelHandle);
    ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    orvo::testing::AdvanceAndPump(30);
    ASSERT_TRUE(MainAudioEngine.Pause(ChannelHandle));  // the same samples for both drawings
    const auto same_as_afresh = [this](const char* what) {
        m_view.Refresh();
        orvo::testing::Pixels kept;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(m_view.GetBufferDc(), &kept));
        BackBuffer afresh = CreateBackBuffer(m_view.GetWidth(), m_view.GetHeight());
        GdipGraphicsClear(afresh.graphics, 0);
        m_view.Draw(afresh.graphics);  // another graphics: every text is drawn
        orvo::testing::Pixels drawn;
        ASSERT_TRUE(orvo::testing::ReadDcPixels(afresh.dc, &drawn));
        EXPECT_EQ(kept.data, drawn.data) << what;
        EXPECT_GT(std::count_if(kept.data.begin(), kept.data.end(), [](std::uint32_t p) { return p != 0; }), 100)
            << what;
    };
    same_as_afresh("the first texts");
    same_as_afresh("drawn again");
    m_view.SetSongInfo(Gbk("另一张专辑"), "12", "2024-05-06");
    same_as_afresh("new texts");
}

// Without lyrics, a tick whose waveform moves redraws and shows only the rows the waveform reaches,
// stroking only the pieces that reach the view: the back buffer then holds the pixels of drawing the
// whole view afresh (every piece stroked) and the window shows what a whole repaint shows, in a view
// taller than the waveform (drawn in part) and in one it fills (drawn whole), for a slow sine (pieces
// mostly on one side of the top edge) and a faster one (on both), through new colours and new texts,
// and after the window was hidden and shown again.
TEST_F(LyricsViewTest, WithoutLyricsAWaveformTickGivesThePixelsOfTheWholeDrawing) {
    const auto same_as_whole = [this](const std::string& what) { ExpectSameAsWhole(what); };
    struct Case {
        int frequency;
        int height;
        bool in_part;
        bool coloured_shown;  // the coloured pieces reach into the view (the slow sine's lie above it)
    };
    // A 4-row view is filled by any waveform: the pieces reach 4 rows below their lowest end.
    for (const Case& c : {Case{97, 290, true, false}, Case{97, 4, false, false}, Case{440, 290, true, true}}) {
        const std::string name = std::to_string(c.frequency) + " Hz, height " + std::to_string(c.height);
        if (ChannelHandle) MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, c.frequency));
        ASSERT_NE(ChannelHandle, 0u);
        Load("", ChannelHandle);
        m_view.SetSongInfo(Gbk("专辑"), "3", "");
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
        m_view.SetBounds(0, 0, 240, c.height == 290 ? 289 : c.height);
        m_view.SetBounds(0, 0, 240, c.height);
        m_view.Refresh();  // a new size is recomposed, not shown
        orvo::testing::AdvanceAndPump(10);
        for (int round = 1; round <= 3; ++round) {
            const int whole = m_view.whole_drawings;
            const int draws = m_view.draws;
            for (int tick = 0; tick < 12; ++tick) orvo::testing::AdvanceAndPump(10);
            ASSERT_GT(m_view.draws, draws) << name << ": the waveform moved";
            if (c.in_part) {
                EXPECT_EQ(m_view.whole_drawings, whole) << name;
            } else {
                EXPECT_GT(m_view.whole_drawings, whole) << name << ": the waveform reaches the bottom";
            }
            same_as_whole(name + ", round " + std::to_string(round));
        }
        // A new colour (every 300 ticks) moves the waveform too.
        const ARGB colour = m_view.CycleColour();
        for (int ticks = 0; ticks < 310 && m_view.CycleColour() == colour; ++ticks) orvo::testing::AdvanceAndPump(10);
        same_as_whole(name + ", a new colour");
        // The pens the view keeps from tick to tick take the new colour: every coloured pixel of its
        // pieces (the colour over or under the translucent white) ranks red, green and blue as it does.
        const auto rank = [](std::uint32_t argb) {
            const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            return std::array<bool, 3>{r > g, g > b, r > b};
        };
        int coloured = 0;
        for (const std::uint32_t pixel : BufferPixels()) {
            const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r == g && g == b) continue;  // white, or nothing
            ++coloured;
            EXPECT_EQ(rank(pixel), rank(m_view.CycleColour())) << name << std::hex << ": 0x" << pixel;
        }
        EXPECT_EQ(coloured > 0, c.coloured_shown) << name;
        m_view.SetSongInfo(Gbk("另一张专辑"), "12", "2024-05-06");
        orvo::testing::AdvanceAndPump(30);
        same_as_whole(name + ", new texts");
        m_window.Visible(false);
        orvo::testing::AdvanceAndPump(50);
        m_window.Visible(true);
        orvo::testing::PumpMessages();
        same_as_whole(name + ", the first picture shown again");
        orvo::testing::AdvanceAndPump(30);
        same_as_whole(name + ", shown again");
    }
    orvo::test::Look(orvo::test::Presented(m_window), "lyrics-none-waveform-rows");
}

// Without lyrics, while the samples stand still (a paused song) the timer's ticks do not reach the view
// at all, yet every picture comes at the tick that would draw it: the colour after exactly 300 ticks,
// counted through the quiet stretch, with the pixels of the whole drawing; and a change of the playing
// channel made between two ticks (seek, play, stop, another channel, none) at the next tick when it
// moved the samples, and not at all when it did not. Hiding the window gives the view the next tick,
// after which the timer pauses, as it pauses when it ticks.
TEST_F(LyricsViewTest, WithoutLyricsTheTimerIsQuietWhileThePictureStandsStill) {
    ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, 440));
    ASSERT_NE(ChannelHandle, 0u);
    Load("", ChannelHandle);
    m_view.SetSongInfo(Gbk("专辑"), "3", "");
    ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    orvo::testing::AdvanceAndPump(30);
    ASSERT_TRUE(MainAudioEngine.Pause(ChannelHandle));
    orvo::testing::AdvanceAndPump(10);

    // To the next colour, then a whole cycle of it in quiet.
    ARGB colour = m_view.CycleColour();
    for (int tick = 0; tick < 310 && m_view.CycleColour() == colour; ++tick) orvo::testing::AdvanceAndPump(10);
    ASSERT_NE(m_view.CycleColour(), colour);
    colour = m_view.CycleColour();
    const int ticks = m_view.ticks;
    const int draws = m_view.draws;
    int tick = 0;
    while (m_view.CycleColour() == colour && tick < 700) {
        orvo::testing::AdvanceAndPump(10);
        ++tick;
    }
    if (m_view.CycleColour() != colour) {  // the same random colour twice is possible but rare
        EXPECT_EQ(tick, 300);
        EXPECT_EQ(m_view.ticks, ticks + 1) << "only the tick of the new colour reached the view";
        EXPECT_EQ(m_view.draws, draws + 1);
        ExpectSameAsWhole("the new colour after a quiet stretch");
    }

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const auto another = [] {
        MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, 97));
    };
    for (const Case& c : {
             Case{"a seek", [] { MainAudioEngine.SetPosition(ChannelHandle, 176400 + 4 * 37); }},
             Case{"the same place again",
                  [] { MainAudioEngine.SetPosition(ChannelHandle, MainAudioEngine.GetPosition(ChannelHandle)); }},
             Case{"play", [] { MainAudioEngine.Play(ChannelHandle, FALSE); }},
             Case{"pause", [] { MainAudioEngine.Pause(ChannelHandle); }},
             Case{"stop", [] { MainAudioEngine.Stop(ChannelHandle); }},
             Case{"another channel", another},
             Case{"no channel",
                  [] {
                      MainAudioEngine.FreeChannel(ChannelHandle);
                      ChannelHandle = 0;
                  }},
             Case{"a channel again", [] { ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, 440)); }},
         }) {
        // Quiet at first: a tick found the picture unchanged.
        for (int settle = 0; settle < 3; ++settle) orvo::testing::AdvanceAndPump(10);
        const int quiet_ticks = m_view.ticks;
        orvo::testing::AdvanceAndPump(10);
        ASSERT_EQ(m_view.ticks, quiet_ticks) << c.what << ": quiet before the change";
        const std::vector<float> before = Samples();
        const DWORD channel = ChannelHandle;
        const int before_draws = m_view.draws;
        orvo::testing::AdvanceAndPump(3);
        c.change();
        orvo::testing::AdvanceAndPump(6);
        EXPECT_EQ(m_view.draws, before_draws) << c.what << ": nothing before the tick";
        // What the tick reads, as the audio played up to it: the pieces drawn use the first samples.
        orvo::clock::Advance(1);
        const std::vector<float> at_tick = Samples();
        const bool moved =
            ChannelHandle != channel || !std::equal(before.begin(), before.begin() + kWaveSamples, at_tick.begin());
        orvo::testing::PumpMessages();
        EXPECT_EQ(m_view.draws, before_draws + (moved ? 1 : 0)) << c.what;
        if (moved) ExpectSameAsWhole(c.what);
        if (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING) MainAudioEngine.Pause(ChannelHandle);
    }

    for (int settle = 0; settle < 3; ++settle) orvo::testing::AdvanceAndPump(10);
    const int before_hiding = m_view.ticks;
    orvo::testing::AdvanceAndPump(4);
    m_window.Visible(false);
    orvo::testing::AdvanceAndPump(6);
    EXPECT_EQ(m_view.ticks, before_hiding + 1) << "the tick after the hiding";
    orvo::testing::AdvanceAndPump(100);
    EXPECT_EQ(m_view.ticks, before_hiding + 1) << "then paused";
    m_window.Visible(true);
    orvo::testing::PumpMessages();
    ExpectSameAsWhole("shown again");

    // Lines loaded between two ticks are followed from the next tick on.
    for (int settle = 0; settle < 3; ++settle) orvo::testing::AdvanceAndPump(10);
    const int before_lines = m_view.ticks;
    orvo::testing::AdvanceAndPump(10);
    ASSERT_EQ(m_view.ticks, before_lines) << "quiet again";
    orvo::testing::AdvanceAndPump(4);
    m_view.LoadLyrics(AsBytes("[00:00.00]one\n[00:30.00]two\n"), "Title", ChannelHandle);
    orvo::testing::AdvanceAndPump(6);
    EXPECT_EQ(m_view.ticks, before_lines + 1);
    EXPECT_EQ(m_view.CurrentIndex(), 1);
}

// A waveform piece left out colours no pixel of the buffer when stroked as the view strokes it (a
// 2-pixel flat-ended pen, smoothed or not): pieces just past the reach above the top edge and right
// of the right edge, flat, short and steep; a piece with an end that is not finite is never left out.
TEST_F(LyricsViewTest, AWaveformPieceLeftOutColoursNoPixel) {
    constexpr float kWidth = 240;
    const float inf = std::numeric_limits<float>::infinity();
    struct Piece {
        float x1, y1, x2, y2;
        bool may_reach;
    };
    const Piece pieces[] = {
        {0, -1.61f, 6, -1.61f, false},    {0, -1.61f, 6, -40, false},         {0, -40, 0.01f, -1.61f, false},
        {0, -1.61f, 0, -40, false},       {0, -1.61f, 2, -1.7f, false},       {120, -1.7f, 126, -1.61f, false},
        {241.61f, 5, 248, 10, false},     {241.61f, -30, 241.61f, 30, false}, {241.61f, 30, 243, -30, false},
        {0, -1.5f, 6, -40, true},         {236, 3, 241.5f, 19, true},         {0, -inf, 6, -inf, true},
        {0, std::nanf(""), 6, -40, true},
    };
    BackBuffer buffer = CreateBackBuffer(static_cast<int>(kWidth), 20);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(ArgbColor(0xFFFFFF, 180), 2.0f, UnitWorld, &pen), Ok);
    for (const GpSmoothingMode smoothing : {SmoothingModeNone, SmoothingModeAntiAlias}) {
        ASSERT_EQ(GdipSetSmoothingMode(buffer.graphics, smoothing), Ok);
        for (const Piece& p : pieces) {
            const std::string what = "piece " + std::to_string(p.x1) + "," + std::to_string(p.y1) + " to " +
                                     std::to_string(p.x2) + "," + std::to_string(p.y2);
            EXPECT_EQ(WavePieceMayReach(p.x1, p.y1, p.x2, p.y2, kWidth), p.may_reach) << what;
            if (p.may_reach) continue;
            GdipGraphicsClear(buffer.graphics, 0);
            GdipDrawLine(buffer.graphics, pen, p.x1, p.y1, p.x2, p.y2);
            orvo::testing::Pixels pixels;
            ASSERT_TRUE(orvo::testing::ReadDcPixels(buffer.dc, &pixels));
            EXPECT_EQ(std::count(pixels.data.begin(), pixels.data.end(), 0u),
                      static_cast<std::ptrdiff_t>(pixels.data.size()))
                << what << ", smoothing " << smoothing;
        }
    }
    GdipDeletePen(pen);
}

TEST_F(LyricsViewTest, ConvertScriptMapsLinesBothWaysAndKeepsWhatCannotBeMapped) {
    Load(Gbk("[00:01]爱国\n[00:02]abc\n"));
    m_view.SetSongInfo(Gbk("爱"), "1", "x");
    m_view.ConvertScript(ScriptConversion::ToTraditional);
    char probe[8] = {};
    if (LCMapStringA(2052, 0x04000000, "a", 1, probe, 1) == 0) GTEST_SKIP() << "no OpenCC tables";
    EXPECT_EQ(m_view.Lines()[0].text, Gbk("愛國"));
    EXPECT_EQ(m_view.Lines()[1].text, "abc");
    EXPECT_EQ(m_view.InfoLines()[LyricsInfoLine::Heading], Gbk("爱"));
    m_view.ConvertScript(ScriptConversion::ToSimplified);
    EXPECT_EQ(m_view.Lines()[0].text, Gbk("爱国"));
}

TEST_F(LyricsViewTest, ClearLyricsEmptiesTheViewAndItsOffset) {
    Load("[offset:300]\n[00:01]a\n");
    m_view.ClearLyrics();
    EXPECT_TRUE(m_view.Lines().empty());
    EXPECT_EQ(m_view.Offset(), 0);
    EXPECT_EQ(m_view.TimerField(), 0);
}

}  // namespace
