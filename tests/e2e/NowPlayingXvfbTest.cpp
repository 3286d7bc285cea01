// The now-playing views and the equaliser window on a real X server (Xvfb) through the sdl backend,
// from a program folder laid out like dist/, while a song plays on the silent output: the pointer is
// moved over the cover-mode disc, a badge and the volume control by XTest, and each state is
// photographed (kept in ORVO_LOOK_DIR when set) and probed.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../platform/audio/AudioFiles.h"
#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using orvo::e2e::Millis;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 960;

int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

bool NearRgb(std::uint32_t pixel, int r, int g, int b, int tolerance) {
    return std::abs(Channel(pixel, 16) - r) <= tolerance && std::abs(Channel(pixel, 8) - g) <= tolerance &&
           std::abs(Channel(pixel, 0) - b) <= tolerance;
}

// Pixels that differ between two shots inside a rectangle.
int Differing(const orvo::testing::Pixels& a, const orvo::testing::Pixels& b, int left, int top, int width,
              int height) {
    int count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) count += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF);
    }
    return count;
}

TEST(NowPlayingOnScreen, ViewsAndEqualiserShowAndFollowThePointer) {
    orvo::e2e::XScreen screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    orvo::e2e::ProgramFolder folder;
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    std::error_code copied;
    fs::copy_file(orvo::e2e::BuiltProgramFolder() / "nowplaying_demo", folder.Path("nowplaying_demo"), copied);
    ASSERT_FALSE(copied) << copied.message();
    // Three tones, so that the meter, the bars and the waveform all have something to show.
    const std::string song =
        orvo::testing::SoundFile("wav", "0.25*sin(2*PI*440*t)+0.25*sin(2*PI*861*t)+0.15*sin(2*PI*3000*t)", 60.0);
    ASSERT_FALSE(song.empty()) << "ffmpeg made no song";

    orvo::e2e::RunningProgram demo;
    ASSERT_TRUE(demo.Start(folder.Path("nowplaying_demo"), {song, "60000"},
                           orvo::e2e::Environment::OnScreen(folder, screen.Display()), folder.folder(),
                           folder.root() / "demo"));
    const auto gallery = screen.WaitForWindow("正在播放", Millis(20000));
    ASSERT_TRUE(gallery) << demo.ErrorOutput();
    const auto equaliser = screen.WaitForWindow("调音台", Millis(20000));
    ASSERT_TRUE(equaliser) << demo.ErrorOutput();
    EXPECT_EQ(equaliser->width, 1000);
    EXPECT_EQ(equaliser->height, 400);
    const int gx = gallery->left;
    const int gy = gallery->top;

    // The style-1 meter (at 20, 40) lights its orange first lamp while the song plays.
    orvo::testing::Pixels shot;
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            shot = screen.Screenshot();
            return shot.width != 0 && NearRgb(shot.At(gx + 20 + 11, gy + 40 + 12), 255, 201, 51, 50);
        },
        Millis(15000)))
        << demo.ErrorOutput();

    // The pointer away from everything, then over the cover-mode disc (at 20, 180): its dark bands.
    screen.MoveTo(kScreenWidth - 5, kScreenHeight - 5);
    const orvo::testing::Pixels away = screen.SaveScreenshot("e2e-nowplaying");
    // The equaliser's switch reads "真" from the settings: its knob stands on the right, in blue.
    EXPECT_TRUE(NearRgb(away.At(equaliser->left + 52, equaliser->top + 86), 25, 181, 240, 40));
    screen.MoveTo(gx + 20 + 120, gy + 180 + 110);
    orvo::testing::Pixels hovered;
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            hovered = screen.Screenshot();
            return hovered.width != 0 && Differing(away, hovered, gx + 20, gy + 180, 240, 30) > 500;
        },
        Millis(10000)))
        << "the cover shows no bands under the pointer";
    screen.SaveScreenshot("e2e-nowplaying-cover-hover");

    // Over the first badge (the strip at 540, 180): it fills.
    screen.MoveTo(gx + 540 + 15, gy + 190);
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            hovered = screen.Screenshot();
            return hovered.width != 0 && Differing(away, hovered, gx + 540, gy + 180, 40, 20) > 50;
        },
        Millis(10000)))
        << "the badge does not light under the pointer";
    screen.SaveScreenshot("e2e-nowplaying-badge-hover");

    // Over the volume control's speaker (at the foot of the control at 740, 180): it unfolds into its
    // pill above.
    screen.MoveTo(gx + 740 + 18, gy + 180 + 142);
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            hovered = screen.Screenshot();
            return hovered.width != 0 && Differing(away, hovered, gx + 740, gy + 180, 40, 120) > 300;
        },
        Millis(10000)))
        << "the volume control does not unfold";
    screen.SaveScreenshot("e2e-nowplaying-volume-hover");

    // A quick drag of the first band's thumb (the slider at 502, 170, 30 x 200; value 15 puts the
    // thumb at 259-279): the pointer jumps out of the thumb and beside the slider in one step, then
    // up to the slider's top row, and the thumb follows it there.
    const int ex = equaliser->left;
    const int ey = equaliser->top;
    screen.MoveTo(kScreenWidth - 5, kScreenHeight - 5);
    const orvo::testing::Pixels before_drag = screen.Screenshot();
    screen.Press(ex + 512, ey + 269);
    screen.MoveTo(ex + 600, ey + 215);
    screen.MoveTo(ex + 620, ey + 180);
    screen.Release(ex + 620, ey + 180);
    screen.MoveTo(kScreenWidth - 5, kScreenHeight - 5);
    orvo::testing::Pixels dragged;
    EXPECT_TRUE(orvo::e2e::WaitUntil(
        [&] {
            dragged = screen.Screenshot();
            return dragged.width != 0 && Differing(before_drag, dragged, ex + 502, ey + 170, 20, 20) > 100 &&
                   Differing(before_drag, dragged, ex + 502, ey + 262, 20, 14) > 50;
        },
        Millis(10000)))
        << "the band's thumb did not follow the pointer out of it";
    screen.SaveScreenshot("e2e-equaliser-band-dragged");

    demo.Signal(SIGKILL);
}

}  // namespace
