// The now-playing views of a window minimised or hidden while a song plays, shown again as a click on
// the tray icon shows the main window: they draw and present nothing meanwhile, keep their state (the
// disc's angle, the marquee's place, the lyric line, the lamps), and the first picture after the
// showing is the one of a twin window visible all along, and the one the full drawing path gives.

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "ViewsTestEnv.h"
#include "controls/TextLabel.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/WideChars.h"
#include "platform/testing/WindowHooks.h"
#include "views/LevelMeter.h"
#include "views/LyricsView.h"
#include "views/SpinningDisc.h"

namespace {

using orvo::testing::AdvanceAndPump;
using orvo::testing::Pixels;
using orvo::testing::PresentCount;

constexpr int kWidth = 560, kHeight = 300;
constexpr std::int32_t kMarqueeMs = 10;  // so that its pause of 100 steps ends within the test
constexpr const char* kLyrics =
    "[00:00.00]one\n[00:00.40]two\n[00:00.80]three\n[00:01.20]four\n[00:01.60]five\n"
    "[00:02.00]six\n[00:02.40]seven\n[00:02.80]eight\n";

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A view that counts its drawings.
template <typename View>
class Counted : public View {
  public:
    void Draw(GpGraphics* graphics) override {
        ++draws;
        View::Draw(graphics);
    }
    int draws = 0;
};

// One window's views, made and started at the same moment as its twin's so that their timers beat
// together. The window is made first, before the audio library starts: the window link's listening
// thread is then older than the libraries the audio library loads, which LeakSanitizer's tracer needs
// to read that thread's TLS at exit.
struct NowPlaying {
    SkinWindow window;
    Counted<SpinningDisc> disc;
    Counted<TextLabel> marquee;
    Counted<LevelMeter> meter;
    Counted<LyricsView> lyrics;

    void CreateWindow() { orvo::test::CreateHostWindow(window, kWidth, kHeight); }
    void Create(bool with_lines) {
        ASSERT_TRUE(disc.Create(window.Handle(), RectRecord{0, 0, 156, 156}, {}, true));
        ASSERT_TRUE(marquee.Create(window.Handle(), RectRecord{170, 10, 110, 24},
                                   orvo::text::WideTextFromUtf8("a title far wider than its little label"),
                                   LabelBackground::None,
                                   MakeTextStyle(kTextAlignNear | kTextLineCentre, std::nullopt, 13), kMarqueeMs));
        ASSERT_TRUE(meter.Create(window.Handle(), RectRecord{170, 50, 110, 30}, LevelMeterStyle::FiveDots));
        ASSERT_TRUE(lyrics.Create(window.Handle(), RectRecord{300, 0, 240, 290}, "hint"));
        disc.SetStopped(false);
        meter.SetStopped(false);
        lyrics.SetSongInfo("album", "2", "");
        lyrics.LoadLyrics(AsBytes(with_lines ? kLyrics : ""), "Title", ChannelHandle);
    }
    int Draws() const { return disc.draws + marquee.draws + meter.draws + lyrics.draws; }
    void Destroy() {
        lyrics.Destroy();
        meter.Destroy();
        marquee.Destroy();
        disc.Destroy();
        window.Destroy();
    }
};

struct Sight {
    const char* name;
    int command;  // ShowWindow's: how the window goes out of sight
};
void PrintTo(const Sight& sight, std::ostream* out) {
    *out << sight.name;
}

const Sight kSights[] = {{"minimised", SW_MINIMIZE}, {"hidden", SW_HIDE}};

// Pixels of the no-lyrics waveform, along the lyrics view's top edge.
int WaveformPixels(const Pixels& shown) {
    int count = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 300; x < 540; ++x) {
            count += (orvo::test::Straight(shown.At(x, y)) & 0xFFFFFF) != (orvo::test::kBackground & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

class OutOfSightViewsTest : public ::testing::TestWithParam<Sight> {
  protected:
    void SetUp() override {
        orvo::test::StartViewsForTests();
        seen.CreateWindow();
        away.CreateWindow();
        orvo::test::ProvideAudioLibrary();
        ASSERT_TRUE(MainAudioEngine.Init(0));
    }
    void TearDown() override {
        seen.Destroy();
        away.Destroy();
        if (ChannelHandle) MainAudioEngine.FreeChannel(ChannelHandle);
        ChannelHandle = 0;
        MainAudioEngine.Free();
        orvo::testing::PumpMessages();
    }

    void Play(int frequency) {
        ChannelHandle = MainAudioEngine.Open(orvo::test::SineWav(20, frequency));
        ASSERT_NE(ChannelHandle, 0u);
        ASSERT_TRUE(MainAudioEngine.Play(ChannelHandle));
    }
    void PutAway() {
        ShowWindow(away.window.Hwnd(), GetParam().command);
        orvo::testing::PumpMessages();
    }
    // As the main window's tray-icon click does.
    void BringBack() {
        ShowWindow(away.window.Hwnd(), SW_SHOW);
        SendMessageW(away.window.Hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
        orvo::testing::PumpMessages();
    }
    // The clock in steps of the shortest period (the lyrics' 10 ms), so that no tick is folded into
    // another; 150 ms is a whole number of every period.
    static void Advance(int ms) {
        for (int step = 0; step < ms; step += 10) AdvanceAndPump(10);
    }

    NowPlaying seen;
    NowPlaying away;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sights, OutOfSightViewsTest, ::testing::ValuesIn(kSights),
                         [](const ::testing::TestParamInfo<Sight>& sight) { return std::string(sight.param.name); });

TEST_P(OutOfSightViewsTest, TheFirstPictureAfterTheShowingIsTheTwinsAndTheFullPaths) {
    Play(440);
    seen.Create(true);
    away.Create(true);
    Advance(300);
    PutAway();
    Advance(30);  // every timer's tick that finds the window out of sight
    const int draws = away.Draws();
    const std::uint64_t presents = PresentCount(away.window.Hwnd());
    Advance(1470);
    EXPECT_EQ(away.Draws(), draws) << "nothing drawn while out of sight";
    EXPECT_EQ(PresentCount(away.window.Hwnd()), presents) << "nothing presented while out of sight";

    BringBack();
    EXPECT_EQ(away.disc.Angle(), seen.disc.Angle());
    EXPECT_EQ(away.marquee.ScrollOffset(), seen.marquee.ScrollOffset());
    EXPECT_EQ(away.marquee.Scrolling(), seen.marquee.Scrolling());
    EXPECT_EQ(away.marquee.PauseTicks(), seen.marquee.PauseTicks());
    EXPECT_EQ(away.lyrics.CurrentIndex(), seen.lyrics.CurrentIndex());
    EXPECT_EQ(away.lyrics.Scroll(), seen.lyrics.Scroll());
    EXPECT_EQ(away.meter.Lit(), seen.meter.Lit());
    EXPECT_GT(seen.disc.Angle(), 30) << "the disc turned meanwhile";
    EXPECT_GT(seen.marquee.ScrollOffset(), 20) << "the title scrolled meanwhile";
    EXPECT_GT(seen.lyrics.CurrentIndex(), 3) << "the song moved on some lines";

    const Pixels shown = orvo::test::Presented(away.window);
    orvo::test::Look(shown, std::string("now-playing-shown-again-") + GetParam().name);
    EXPECT_EQ(shown.DifferenceFrom(orvo::test::Presented(seen.window)), "") << "against the twin visible all along";
    away.window.RepaintAll();
    EXPECT_EQ(shown.DifferenceFrom(orvo::test::Presented(away.window)), "") << "against the full drawing path";

    // And both go on in step.
    Advance(150);
    EXPECT_EQ(orvo::test::Presented(away.window).DifferenceFrom(orvo::test::Presented(seen.window)), "");
}

// Without lyrics the view draws the samples playing now: after the showing, what the full drawing
// path draws at the same moment. A 100 Hz sine repeats every 10 ms step, so that the lines seen
// before the hiding lie where they are seen again (a 440 Hz one's first samples fall above the view
// at some moments).
TEST_P(OutOfSightViewsTest, TheWaveformShownAgainIsTheOneOfTheFullPath) {
    Play(100);
    away.Create(false);
    Advance(300);
    ASSERT_GT(WaveformPixels(orvo::test::Presented(away.window)), 50);
    PutAway();
    Advance(30);
    const int draws = away.lyrics.draws;
    const std::uint64_t presents = PresentCount(away.window.Hwnd());
    Advance(900);
    EXPECT_EQ(away.lyrics.draws, draws);
    EXPECT_EQ(PresentCount(away.window.Hwnd()), presents);
    BringBack();
    EXPECT_EQ(away.lyrics.draws, draws + 1);
    const Pixels shown = orvo::test::Presented(away.window);
    orvo::test::Look(shown, std::string("waveform-shown-again-") + GetParam().name);
    EXPECT_GT(WaveformPixels(shown), 50);
    away.window.RepaintAll();
    EXPECT_EQ(shown.DifferenceFrom(orvo::test::Presented(away.window)), "");
}

// Many ticks missed are caught up in a bounded number of steps where the state goes round, and reach
// the state of every tick delivered one by one.
TEST(OutOfSightCatchUp, TheDiscAndTheMarqueeReachTheStateOfEveryTick) {
    orvo::test::StartViewsForTests();
    SkinWindow window;
    orvo::test::CreateHostWindow(window, kWidth, kHeight);
    ShowWindow(window.Hwnd(), SW_MINIMIZE);  // the ticks' refreshes are left out
    const WideText caption = orvo::text::WideTextFromUtf8("a title far wider than its little label");
    const TextStyle style = MakeTextStyle(kTextAlignNear | kTextLineCentre, std::nullopt, 13);
    for (const std::uint64_t ticks : {1u, 359u, 721u, 1000u, 5000u, 12345u}) {
        SCOPED_TRACE(ticks);
        SpinningDisc caught_disc, ticked_disc;
        TextLabel caught_label, ticked_label;
        for (SpinningDisc* disc : {&caught_disc, &ticked_disc}) {
            ASSERT_TRUE(disc->Create(window.Handle(), RectRecord{0, 0, 156, 156}, {}, true));
            disc->SetStopped(false);
        }
        for (TextLabel* label : {&caught_label, &ticked_label}) {
            ASSERT_TRUE(label->Create(window.Handle(), RectRecord{170, 10, 110, 24}, caption, LabelBackground::None,
                                      style, kMarqueeMs));
        }
        caught_disc.OnTimerCatchUp(SpinningDisc::kTimerKey, 0, ticks);
        caught_label.OnTimerCatchUp(kMarqueeTimerKey, 0, ticks);
        for (std::uint64_t tick = 0; tick < ticks; ++tick) {
            ticked_disc.OnTimer(SpinningDisc::kTimerKey, 0);
            ticked_label.OnTimer(kMarqueeTimerKey, 0);
        }
        EXPECT_EQ(caught_disc.Angle(), ticked_disc.Angle());
        EXPECT_EQ(caught_label.ScrollOffset(), ticked_label.ScrollOffset());
        EXPECT_EQ(caught_label.Scrolling(), ticked_label.Scrolling());
        EXPECT_EQ(caught_label.PauseTicks(), ticked_label.PauseTicks());
    }
    window.Destroy();
}
