// The playback controller on the silent output and the manual clock: a song-list row played, paused,
// resumed and ended; the play modes over a queue of three songs; failed opens; the fade; the seek bar;
// the audio start-up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../OneLineTexts.h"
#include "../platform/audio/AudioFiles.h"
#include "../platform/audio/SlowReads.h"
#include "PlayerTestEnv.h"
#include "common/Settings.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/WideText.h"
#include "platform/audio/Bass.h"
#include "platform/gdi/DcPixels.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Window.h"
#include "shell/GroupLoading.h"
#include "shell/MainWindow.h"
#include "shell/MainPages.h"
#include "shell/MainWindowEvents.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"

namespace {

using orvo::test::A;
using orvo::test::AdvanceMs;
using orvo::test::U;
using orvo::testing::SineFile;

class PlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartPlayerForTests();
        orvo::test::ResetPlayer();
    }

    static void AddSong(MusicListView& list, const std::string& title_utf8, const std::string& path,
                        std::int32_t id = 1) {
        list.AddItem(SongEntry{.id = id,
                               .table = "t1",
                               .title = A(title_utf8),
                               .gs = A("歌手"),
                               .time = "00:02",
                               .path = path,
                               .cs = 3,
                               .zj = A("专辑"),
                               .jl = "2024-01-01"});
    }
    static void AddQueueSong(const std::string& title_utf8, const std::string& path) {
        MainPlayQueue.AddItem(SongEntry{
            .id = MainPlayQueue.Count() + 1, .table = "t1", .title = A(title_utf8), .time = "00:01", .path = path});
    }
    static std::string NativeTitle() {
        char text[256] = {};
        GetWindowTextA(MainWindowHandle, text, sizeof text);
        return U(text);
    }
    static std::int32_t Click(Control& control) {
        return OnPlayerButtons(MainWindowHandle, control.GetHandle(), EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
    }
};

TEST_F(PlaybackTest, ASongListRowPlaysPausesResumesAndEnds) {
    const std::string song = SineFile("wav", 2.0);
    orvo::test::DropAllTables();
    const std::string table = orvo::test::AddGroupTable("组", {{"第一首 <b>&amp;", song, 0, 3}});
    CopyListItems(ListCopyKind::AllSongs, 0);
    ASSERT_EQ(SongListView.Count(), 1);
    PlayListItem(1, song, PlaySource::SongList);

    ASSERT_NE(ChannelHandle, 0u);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(PlayerState.source, PlaySource::SongList);
    EXPECT_EQ(CurrentIndex, 1);
    EXPECT_EQ(U(TitleLabel().GetTextAnsi()), "第一首 <b>&amp;");
    EXPECT_EQ(LengthLabel().GetTextAnsi(), "00:01/");  // the row's "time"
    EXPECT_EQ(ReadSetting("Player", "path"), song);
    EXPECT_EQ(SongListView.GetValue(1, "cs"), 4);
    EXPECT_EQ(orvo::test::ColumnOfFirstRow(table, A("播放次数")), "4");
    EXPECT_NE(orvo::test::ColumnOfFirstRow(table, A("播放最后记录")), "");
    EXPECT_NE(SongListView.GetText(1, "jl"), "");
    EXPECT_TRUE(MainBadgeStrip.Visible());
    EXPECT_EQ(MainBadgeStrip.Caption(2), "wav");
    EXPECT_EQ(MainBadgeStrip.Caption(3), "4c");
    EXPECT_EQ(NativeTitle(), "第一首 <b>&amp; - Orvo player");
    EXPECT_EQ(MainWindow.Title(), "Orvo player");  // the drawn caption keeps its text
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.8f);
    EXPECT_TRUE(IsPlayingShown());

    AdvanceMs(1200);
    EXPECT_NEAR(SeekBar().Value(), 600, 100);
    EXPECT_EQ(PositionLabel().GetTextAnsi(), "00:01");

    Click(PlayButton());  // pause
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PAUSED);
    const QWORD paused_at = MainAudioEngine.GetPosition(ChannelHandle);
    AdvanceMs(500);
    EXPECT_EQ(MainAudioEngine.GetPosition(ChannelHandle), paused_at);
    EXPECT_FALSE(IsPlayingShown());

    Click(PlayButton());  // resume, from where it paused, without a fresh start
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(SongListView.GetValue(1, "cs"), 4);
    EXPECT_EQ(MainBadgeStrip.Caption(3), "4c");
    AdvanceMs(100);
    EXPECT_GT(MainAudioEngine.GetPosition(ChannelHandle), paused_at);

    // Previous and next do nothing for a song-list song; its end shows the stopped state.
    Click(NextButton());
    Click(PreviousButton());
    EXPECT_EQ(CurrentIndex, 1);
    AdvanceMs(1500);
    EXPECT_FALSE(IsPlayingShown());
    EXPECT_EQ(SeekBar().Value(), 0);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_STOPPED);
}

// The title label scrolls a title wider than itself while the song plays (after its pause), and a
// title that fits stops the scrolling.
TEST_F(PlaybackTest, ATitleWiderThanTheTitleLabelScrolls) {
    const std::string song = SineFile("wav", 6.0);
    orvo::test::DropAllTables();
    orvo::test::AddGroupTable(
        "组", {{"一首标题远比标题栏宽得多的测试歌曲，好让跑马灯一直滚动下去", song, 0, 0}, {"短歌", song, 0, 0}});
    CopyListItems(ListCopyKind::AllSongs, 0);
    ASSERT_EQ(SongListView.Count(), 2);
    PlayListItem(1, song, PlaySource::SongList);
    EXPECT_EQ(TitleLabel().ActiveMarqueePeriod(), 30);
    EXPECT_GT(TitleLabel().TextWidth(), 250);
    AdvanceMs(3500);
    EXPECT_GT(TitleLabel().ScrollOffset(), 0);

    PlayListItem(2, song, PlaySource::SongList);
    EXPECT_EQ(U(TitleLabel().GetTextAnsi()), "短歌");
    EXPECT_EQ(TitleLabel().ActiveMarqueePeriod(), 0);
}

// The now-playing title shows every text of the shared table on one line inside its label, scrolling
// or not and whatever its direction.
TEST_F(PlaybackTest, TheNowPlayingTitleShowsEveryTextOnOneLine) {
    const std::string song = SineFile("wav", 2.0);
    const RectRecord r = TitleLabel().GetHostRect();
    const orvo::test::Box box{r.left, r.top, r.width, r.height};
    const auto play = [&](const std::string& title_utf8) {
        AddSong(SongListView, title_utf8, song, SongListView.Count() + 1);
        PlayListItem(SongListView.Count(), song, PlaySource::SongList);
        AdvanceMs(100);
        return orvo::testing::PresentedPixels(MainWindowHandle);
    };
    const orvo::test::Band band = orvo::test::BandIn(play(orvo::test::kOneLineSample), box);
    for (const orvo::test::OneLineCase& c : orvo::test::OneLineCases()) {
        SCOPED_TRACE(c.what);
        const orvo::testing::Pixels pixels = play(c.utf8);
        if (c.utf8.size() < 1000) orvo::testing::SaveForLooking(pixels, std::string("one-line-now-playing-") + c.what);
        EXPECT_TRUE(orvo::test::OnOneLine(pixels, box, band, orvo::test::TextEnd::AnyWhere));
    }
}

// With the main window minimised the song goes on, the seek bar, the time and the taskbar progress
// follow it, and the window restored by the tray icon's click shows what the full drawing path shows.
TEST_F(PlaybackTest, MinimisedTheProgressGoesOnAndTheRestoredWindowShowsTheFullPicture) {
    const std::string song = SineFile("wav", 4.0);
    AddSong(SongListView, "一首标题远比标题栏宽得多的测试歌曲，好让跑马灯一直滚动下去", song);
    PlayListItem(1, song, PlaySource::SongList);
    AdvanceMs(500);
    ShowWindow(MainWindowHandle, SW_MINIMIZE);
    AdvanceMs(1500);
    EXPECT_NEAR(SeekBar().Value(), 500, 60);
    EXPECT_EQ(PositionLabel().GetTextAnsi(), "00:02");
    const auto taskbar = orvo::testing::TaskbarWindows();
    if (const auto it = taskbar.find(MainWindowHandle); it != taskbar.end()) {
        EXPECT_NEAR(static_cast<double>(it->second.done), 500, 60);
    }

    ShowWindow(MainWindowHandle, SW_SHOW);
    SendMessageW(MainWindowHandle, WM_SYSCOMMAND, SC_RESTORE, 0);
    orvo::testing::PumpMessages();
    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(MainWindowHandle);
    if (const char* dir = std::getenv("ORVO_LOOK_DIR")) {
        (void)orvo::testing::WritePng(shown, std::string(dir) + "/restored-while-playing.png");
    }
    MainWindow.RepaintAll();
    EXPECT_EQ(shown.DifferenceFrom(orvo::testing::PresentedPixels(MainWindowHandle)), "");
}

// A title of megabytes is shown cut to 512 units in the title label (which draws it), the window's
// title, the taskbar tooltip and the tray menu; the tray tip holds what its field can.
// A progress tick repaints the seek bar and the time only when they move (a long song's bar moves on
// fewer ticks than not, the time on one in five), and the window shows what the full drawing path shows.
TEST_F(PlaybackTest, ProgressTicksRepaintOnlyTheBarAndTimeThatMove) {
    const std::string song = SineFile("wav", 400.0, 440, 0.5, 1, 8000);
    AddSong(SongListView, "长歌", song);
    PlayListItem(1, song, PlaySource::SongList);
    AdvanceMs(1000);
    const auto version = [](const Control& control) {
        std::uint64_t serial = 0, drawn = 0;
        EXPECT_TRUE(orvo::gdi::DcDrawingVersion(control.PresentDc(), &serial, &drawn));
        return drawn;
    };
    int bar_still = 0, bar_moved = 0, time_still = 0, time_moved = 0;
    for (int tick = 0; tick < 15; ++tick) {
        const std::int32_t value = SeekBar().Value();
        const std::string time = PositionLabel().GetTextAnsi();
        const std::uint64_t bar_drawn = version(SeekBar());
        const std::uint64_t time_drawn = version(PositionLabel());
        AdvanceMs(kProgressTimerMs);
        const bool bar_moves = SeekBar().Value() != value;
        const bool time_moves = PositionLabel().GetTextAnsi() != time;
        EXPECT_EQ(version(SeekBar()) != bar_drawn, bar_moves) << "tick " << tick;
        EXPECT_EQ(version(PositionLabel()) != time_drawn, time_moves) << "tick " << tick;
        (bar_moves ? bar_moved : bar_still)++;
        (time_moves ? time_moved : time_still)++;
    }
    EXPECT_GT(bar_still, 0);
    EXPECT_GT(bar_moved, 0);
    EXPECT_GT(time_still, 0);
    EXPECT_GT(time_moved, 0);
    const orvo::testing::Pixels shown = orvo::testing::PresentedPixels(MainWindowHandle);
    MainWindow.RepaintAll();
    EXPECT_EQ(shown.DifferenceFrom(orvo::testing::PresentedPixels(MainWindowHandle)), "");
}

TEST_F(PlaybackTest, ATitleOfMegabytesIsShownCut) {
    const std::string song = SineFile("wav", 2.0);
    std::string huge;
    for (int i = 0; huge.size() < 2'100'000; ++i) huge += "长标题" + std::to_string(i % 10);
    AddSong(SongListView, huge, song);
    PlayListItem(1, song, PlaySource::SongList);
    AdvanceMs(100);
    EXPECT_EQ(TitleLabel().GetTextLength(), kShownTextLimit);
    EXPECT_TRUE(TitleLabel().HasMarqueeImage()) << "the title label draws its caption";
    EXPECT_EQ(GetWindowTextLengthW(MainWindowHandle), kShownTextLimit);
    const auto taskbar = orvo::testing::TaskbarWindows();
    if (const auto it = taskbar.find(MainWindowHandle); it != taskbar.end()) {
        EXPECT_EQ(it->second.tooltip.size(), static_cast<size_t>(kShownTextLimit));
    }
    if (const char* dir = std::getenv("ORVO_LOOK_DIR")) {
        (void)orvo::testing::WritePng(orvo::testing::PresentedPixels(MainWindowHandle),
                                      std::string(dir) + "/huge-title.png");
    }
    AddSong(SongListView, "短歌", song, 2);
    PlayListItem(2, song, PlaySource::SongList);
    EXPECT_EQ(U(TitleLabel().GetTextAnsi()), "短歌");
    EXPECT_EQ(NativeTitle(), "短歌 - Orvo player");
    // The long title's memory is given back: every holder of the texts now fits the short one.
    for (const std::string& text : NowPlayingTexts) EXPECT_LT(text.capacity(), size_t{64}) << text;
}

TEST_F(PlaybackTest, SongListSongStopsAtItsEndInEveryMode) {
    const std::string song = SineFile("wav", 0.5);
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        SongListView.Clear();
        AddSong(SongListView, "歌", song);
        PlayerState.mode = PlayMode{mode};
        PlayListItem(1, song, PlaySource::SongList);
        AdvanceMs(800);
        EXPECT_FALSE(IsPlayingShown());
        EXPECT_EQ(CurrentIndex, 1);
    }
}

TEST_F(PlaybackTest, TimeAndBitrateTexts) {
    const struct {
        double seconds;
        const char* text;
    } times[] = {{0, "00:00"}, {59.9, "00:59"}, {187, "03:07"}, {3600, "60:00"}, {6000, "100:00"}};
    for (const auto& c : times) EXPECT_EQ(SecondsToMinSec(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(BitrateCaption(255.94f), "255.9");
    EXPECT_EQ(BitrateCaption(320.0f), "320");
    EXPECT_EQ(BitrateCaption(127.96f), "128");
}

// Which row plays after row `ended` of a queue of three ends, by play mode; 0 for the stopped state,
// -1 for the song playing on (no mode).
struct ModeCase {
    std::int32_t mode;
    std::int32_t ended;
    std::int32_t next;
};

TEST_F(PlaybackTest, PlayModesChooseTheNextQueueRow) {
    const std::string song = SineFile("wav", 1.0);
    const ModeCase cases[] = {
        {0, 2, -1}, {1, 1, 0}, {1, 3, 0}, {2, 1, 1}, {2, 3, 3}, {3, 1, 2}, {3, 3, 0}, {5, 1, 2}, {5, 3, 1},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ended " << c.ended);
        orvo::test::ResetPlayer();
        for (const char* title : {"一", "二", "三"}) AddQueueSong(title, song);
        PlayerState.mode = PlayMode{c.mode};
        PlayListItem(c.ended, song, PlaySource::PlayQueue);
        AdvanceMs(1500);
        if (c.next == -1) {  // nothing further: the window keeps its playing state and its timer
            EXPECT_TRUE(IsPlayingShown());
            EXPECT_EQ(CurrentIndex, c.ended);
        } else if (c.next == 0) {
            EXPECT_FALSE(IsPlayingShown());
            if (c.mode == 3) {
                EXPECT_EQ(NextIndex, 1);
            }
        } else {
            EXPECT_TRUE(IsPlayingShown());
            EXPECT_EQ(CurrentIndex, c.next);
            EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
        }
    }

    // Mode 4 picks within the queue.
    orvo::test::ResetPlayer();
    for (const char* title : {"一", "二", "三"}) AddQueueSong(title, song);
    PlayerState.mode = PlayMode::Shuffle;
    for (int i = 0; i < 5; ++i) {
        PlayListItem(1, song, PlaySource::PlayQueue);
        AdvanceMs(1300);
        EXPECT_GE(CurrentIndex, 1);
        EXPECT_LE(CurrentIndex, 3);
        EXPECT_TRUE(IsPlayingShown());
    }
}

TEST_F(PlaybackTest, PreviousAndNextButtonsFadeAndMoveInTheQueue) {
    const std::string song = SineFile("wav", 2.0);
    for (const char* title : {"一", "二", "三"}) AddQueueSong(title, song);
    PlayerState.mode = PlayMode::Loop;
    PlayListItem(1, song, PlaySource::PlayQueue);
    Click(PreviousButton());  // previous on row 1 plays row 1
    EXPECT_EQ(CurrentIndex, 1);
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.8f);
    Click(NextButton());
    EXPECT_EQ(CurrentIndex, 2);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.8f);

    // Mode 1: next fades and starts nothing, and leaves no channel running.
    PlayerState.mode = PlayMode::Stop;
    Click(NextButton());
    EXPECT_FALSE(IsPlayingShown());
    EXPECT_NE(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);

    // A mode outside 1-5: the song plays on at the volume.
    PlayListItem(3, song, PlaySource::PlayQueue);
    PlayerState.mode = PlayMode{7};
    Click(NextButton());
    EXPECT_EQ(CurrentIndex, 3);
    EXPECT_EQ(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.8f);

    // Mode 3 at the last row stops the faded song.
    PlayerState.mode = PlayMode::InOrder;
    Click(NextButton());
    EXPECT_FALSE(IsPlayingShown());
    EXPECT_NE(MainAudioEngine.IsActive(ChannelHandle), BASS_ACTIVE_PLAYING);

    // An emptied queue: nothing is read, the stopped state shows.
    PlayerState.mode = PlayMode::Loop;
    PlayListItem(3, song, PlaySource::PlayQueue);
    MainPlayQueue.Clear();
    Click(NextButton());
    EXPECT_FALSE(IsPlayingShown());
    Click(PreviousButton());
    EXPECT_FALSE(IsPlayingShown());
}

TEST_F(PlaybackTest, SongChangesDuringAFadeAreIgnored) {
    const std::string song = SineFile("wav", 2.0);
    for (const char* title : {"一", "二", "三"}) AddQueueSong(title, song);
    PlayerState.mode = PlayMode::Loop;
    PlayListItem(1, song, PlaySource::PlayQueue);
    // A second "next" arriving while the fade pumps messages: posted so that the fade handles it.
    static int clicks_during_fade = 0;
    clicks_during_fade = 0;
    SetTimer(MainWindowHandle, 77, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        KillTimer(MainWindowHandle, 77);
        ++clicks_during_fade;
        PlayNext(true);
        PlayListItem(3, MainPlayQueue.GetText(3, "path"), PlaySource::PlayQueue);
    });
    PlayNext(true);
    EXPECT_EQ(clicks_during_fade, 1);
    EXPECT_EQ(CurrentIndex, 2);
    EXPECT_TRUE(IsPlayingShown());
    EXPECT_FLOAT_EQ(MainAudioEngine.GetVolumeAttribute(ChannelHandle), 0.8f);
}

TEST_F(PlaybackTest, FailedOpensAreReportedOnceAndPassedOver) {
    const std::string good = SineFile("wav", 1.0);
    const std::string garbage = orvo::testing::GarbageFile();
    const std::string missing = orvo::test::PlayerFolder() + "/nothing here.mp3";

    // No song playing before: one report naming the row's own title; nothing else changes.
    AddSong(SongListView, "坏歌", garbage, 7);
    orvo::test::NewBalloons();
    PlayListItem(1, garbage, PlaySource::SongList);
    std::string reports = orvo::test::NewBalloons();
    EXPECT_EQ(ChannelHandle, 0u);
    EXPECT_NE(reports.find("注意: 坏歌【解码错误!!!】"), std::string::npos) << reports;
    EXPECT_EQ(SongListView.GetValue(1, "cw"), 1);
    EXPECT_EQ(ReadSetting("Player", "path"), garbage);
    EXPECT_EQ(U(TitleLabel().GetTextAnsi()).find("坏歌"), std::string::npos);
    EXPECT_FALSE(IsPlayingShown());

    // Modes 3 and 5 pass over a faulty row at the next tick.
    for (std::int32_t mode : {3, 5}) {
        SCOPED_TRACE(mode);
        orvo::test::ResetPlayer();
        AddQueueSong("一", good);
        AddQueueSong("二", missing);
        AddQueueSong("三", good);
        PlayerState.mode = PlayMode{mode};
        PlayListItem(1, good, PlaySource::PlayQueue);
        orvo::test::NewBalloons();
        AdvanceMs(1700);
        reports = orvo::test::NewBalloons();
        EXPECT_EQ(CurrentIndex, 3);
        EXPECT_TRUE(IsPlayingShown());
        EXPECT_EQ(MainPlayQueue.GetValue(2, "cw"), 1);
        EXPECT_NE(reports.find("二【解码错误!!!】"), std::string::npos);
    }

    // A queue of only faulty rows stops after one report per row, in mode 5 and in mode 4.
    for (std::int32_t mode : {5, 4}) {
        SCOPED_TRACE(mode);
        orvo::test::ResetPlayer();
        AddQueueSong("一", good);
        AddQueueSong("二", missing);
        AddQueueSong("三", garbage);
        PlayerState.mode = PlayMode{mode};
        PlayListItem(1, good, PlaySource::PlayQueue);
        MainPlayQueue.Clear();
        AddQueueSong("二", missing);
        AddQueueSong("三", garbage);
        orvo::test::NewBalloons();
        AdvanceMs(3000);
        reports = orvo::test::NewBalloons();
        EXPECT_FALSE(IsPlayingShown());
        size_t count = 0;
        for (size_t at = reports.find("【解码错误"); at != std::string::npos; at = reports.find("【解码错误", at + 1))
            ++count;
        EXPECT_LE(count, 2u);
        EXPECT_GE(count, 1u);
    }

    // Mode 2 and a song-list song stop; later ticks add nothing.
    orvo::test::ResetPlayer();
    AddQueueSong("一", good);
    AddQueueSong("二", missing);
    PlayerState.mode = PlayMode::RepeatOne;
    PlayListItem(1, good, PlaySource::PlayQueue);
    orvo::test::NewBalloons();
    PlayListItem(2, missing, PlaySource::PlayQueue);
    AdvanceMs(1000);
    reports = orvo::test::NewBalloons();
    EXPECT_FALSE(IsPlayingShown());
    EXPECT_EQ(reports.find("【解码错误"), reports.rfind("【解码错误"));
}

TEST_F(PlaybackTest, SeekBarSeeksOnReleaseWhilePlayingAndWhilePaused) {
    const std::string song = SineFile("wav", 2.0);
    AddSong(SongListView, "歌", song);
    PlayListItem(1, song, PlaySource::SongList);
    const ObjectHandle bar = SeekBar().GetHandle();
    const QWORD length = MainAudioEngine.GetLength(ChannelHandle);

    // The pointer enters: the bar stops moving.
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::MouseEnter), 0, 0, 0, 0, 0);
    SeekBar().Value(500);
    AdvanceMs(400);
    EXPECT_EQ(SeekBar().Value(), 500);
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::LeftDown), 0, 0, 0, 0, 0);  // a press does nothing
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::MouseMove), 0, 0, 0, 0, 0);
    EXPECT_LT(MainAudioEngine.GetPosition(ChannelHandle), length / 2);
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::LeftUp), 0, 0, 0, 0, 0);  // the release seeks
    const QWORD expected = static_cast<QWORD>(static_cast<double>(length) / 1000.0 * 500);
    EXPECT_NEAR(static_cast<double>(MainAudioEngine.GetPosition(ChannelHandle)), static_cast<double>(expected), 4.0);

    // The pointer leaves and the song plays on past its first second, which the time shows.
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::MouseLeave), 0, 0, 0, 0, 0);
    AdvanceMs(300);
    EXPECT_EQ(U(PositionLabel().GetTextAnsi()), "00:01");

    // While paused the release moves the song, which stays paused there, and the time shows the new
    // place at once; the resume plays on from it.
    SetPlayState(PlayStateCode::Paused);
    const QWORD paused_at = MainAudioEngine.GetPosition(ChannelHandle);
    SeekBar().Value(250);
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::LeftUp), 0, 0, 0, 0, 0);
    const QWORD sought = static_cast<QWORD>(static_cast<double>(length) / 1000.0 * 250);
    EXPECT_NEAR(static_cast<double>(MainAudioEngine.GetPosition(ChannelHandle)), static_cast<double>(sought), 4.0);
    EXPECT_EQ(U(PositionLabel().GetTextAnsi()), "00:00");
    AdvanceMs(300);
    EXPECT_NEAR(static_cast<double>(MainAudioEngine.GetPosition(ChannelHandle)), static_cast<double>(sought), 4.0);
    EXPECT_EQ(U(PositionLabel().GetTextAnsi()), "00:00");
    SetPlayState(PlayStateCode::Playing, false);
    AdvanceMs(200);
    const QWORD heard = MainAudioEngine.GetPosition(ChannelHandle);
    EXPECT_GT(heard, sought);
    EXPECT_LT(heard, paused_at) << "the resume went back to where the pause began";
    EXPECT_GE(SeekBar().Value(), 250);
    EXPECT_LT(SeekBar().Value(), 500);

    // A song that ends while the pointer rests on the bar goes on once the pointer leaves.
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::MouseEnter), 0, 0, 0, 0, 0);
    AdvanceMs(1800);
    EXPECT_TRUE(IsPlayingShown());  // nobody looked yet
    OnMainControlEvent(MainWindowHandle, bar, EventCode(ViewEvent::MouseLeave), 0, 0, 0, 0, 0);
    AdvanceMs(150);
    EXPECT_FALSE(IsPlayingShown());
}

TEST_F(PlaybackTest, AudioStartLoadsCodecPluginsAndEqualiserPositions) {
    // "RQ1=3", "RQ2=abc", "EQ1=99", "EQ15=-4" in the test's settings; the rest missing.
    EXPECT_EQ(StoredEffectValues[1], 3);
    EXPECT_EQ(StoredEffectValues[2], 15);
    EXPECT_EQ(StoredEffectValues[10], 15);
    EXPECT_EQ(StoredBandValues[1], 30);
    EXPECT_EQ(StoredBandValues[15], 0);

    const std::string midi = orvo::testing::MidiFile(1.0);
    AddSong(SongListView, "MIDI", midi);
    PlayListItem(1, midi, PlaySource::SongList);
    EXPECT_NE(ChannelHandle, 0u);
    EXPECT_TRUE(IsPlayingShown());
}

}  // namespace

namespace {

TEST_F(PlaybackTest, AnOutputDeviceThatDoesNotOpenFallsBackToTheDefault) {
    MainAudioEngine.Free();
    WriteSetting("Setting", "sound", "-5");  // a device number the library refuses
    InitAudio();
    WriteSetting("Setting", "sound", "0");
    const std::string song = SineFile("wav", 1.0);
    SongListView.AddItem(SongEntry{.title = A("歌"), .path = song});
    PlayListItem(1, song, PlaySource::SongList);
    EXPECT_NE(ChannelHandle, 0u);  // no song is marked faulty for want of a device
    EXPECT_EQ(SongListView.GetValue(1, "cw"), 0);
    MainAudioEngine.Stop(ChannelHandle);
    MainAudioEngine.FreeChannel(ChannelHandle);
    ChannelHandle = 0;
    MainAudioEngine.Free();
    InitAudio();  // back on the silent device for the other tests
}

}  // namespace

namespace {

// The time a song's row keeps, against the exact length the library measures when it plays: more than
// a second off is corrected in the database, the song list, the queue and the total-time label.
TEST_F(PlaybackTest, AKeptTimeFarFromTheExactLengthIsCorrectedAtPlay) {
    const std::string song = SineFile("wav", 2.0);
    struct Case {
        const char* kept;
        const char* shown;
    };
    for (const auto [kept, shown] :
         {Case{"05:00", "00:02"}, {"00:-1", "00:02"}, {"", "00:02"}, {"00:03", "00:03"}, {"00:01", "00:01"}}) {
        orvo::test::ResetPlayer();
        orvo::test::DropAllTables();
        const std::string table = orvo::test::AddGroupTable("组", {{.title = "歌", .path = song, .time = kept}});
        CopyListItems(ListCopyKind::AllSongs, 0);
        ASSERT_EQ(SongListView.Count(), 1);
        MainPlayQueue.AddItem(SongListView.GetSong(1));
        PlayListItem(1, song, PlaySource::SongList);
        ASSERT_NE(ChannelHandle, 0u);
        EXPECT_EQ(LengthLabel().GetTextAnsi(), std::string(shown) + "/") << kept;
        EXPECT_EQ(orvo::test::ColumnOfFirstRow(table, A("歌曲时间")), shown) << kept;
        EXPECT_EQ(SongListView.GetText(1, "time"), shown) << kept;
        EXPECT_EQ(MainPlayQueue.GetText(1, "time"), shown) << kept;
    }
}

// A long MP3 without a length header, read from a slow disk: the song starts with the time its row
// keeps (an import's estimate), and once the frame headers are walked the row and the label show the
// exact length.
TEST_F(PlaybackTest, AnEstimatedTimeIsCorrectedOnceASlowDiskGivesTheExactLength) {
    // 47 s of small frames, then 522 s of large ones (21 MB): 569.4 s in all.
    std::vector<int> kbps(1800, 32);
    kbps.insert(kbps.end(), 20000, 320);
    const std::string song = orvo::testing::WriteTempFile("quiet-first-play.mp3", orvo::testing::SilentMp3Frames(kbps));
    ASSERT_FALSE(song.empty());
    ASSERT_TRUE(orvo::testing::SlowDownReads(song, 25 << 20));  // the walk takes 0.8 s
    orvo::test::DropAllTables();
    const std::string table = orvo::test::AddGroupTable("组", {{.title = "长歌", .path = song, .time = "94:53"}});
    CopyListItems(ListCopyKind::AllSongs, 0);
    ShowPanel(MainPage::Songs, A("组"), A("组"), "", "1");
    orvo::testing::PumpMessages();
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(MainWindowHandle), "song-time-kept");
    PlayListItem(1, song, PlaySource::SongList);
    ASSERT_NE(ChannelHandle, 0u);
    EXPECT_EQ(LengthLabel().GetTextAnsi(), "94:53/");
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(MainWindowHandle), "song-time-started");
    const bool corrected = orvo::testing::WaitUntil(
        [] {
            orvo::test::AdvanceMs(200);
            return LengthLabel().GetTextAnsi() == "09:29/";
        },
        std::chrono::seconds(30));
    orvo::testing::EndSlowReads();
    EXPECT_TRUE(corrected) << LengthLabel().GetTextAnsi();
    EXPECT_EQ(orvo::test::ColumnOfFirstRow(table, A("歌曲时间")), "09:29");
    EXPECT_EQ(SongListView.GetText(1, "time"), "09:29");
    // The playing row draws its buttons in the time's place: without the mark it shows its time.
    SongListView.SetPlayingPath("");
    MainWindow.RepaintAll();
    orvo::testing::PumpMessages();
    orvo::testing::SaveForLooking(orvo::testing::PresentedPixels(MainWindowHandle), "song-time-corrected");
}

}  // namespace
