// The player with a song whose embedded cover is one of the pictures of the picture bound, on an Xvfb
// of the benchmark's own: the song is double-clicked and at once the albums tab is clicked; reported,
// for the first play and a second one, are the time until the click has changed the page (how long
// the window did not answer) and the player's peak and kept resident set once the cover has settled
// (10 s after the double-click), each against the same before the double-click.
// Run build/bin/cover_stall_bench (needs Xvfb and ffmpeg); nothing here fails a build.

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CoverSongFolder.h"
#include "E2eSupport.h"
#include "platform/testing/CraftedPictures.h"
#include "platform/testing/PixelReadback.h"

namespace {

using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;
using orvo::testing::Pixels;

// VmHWM and VmRSS of the process (MB).
std::pair<double, double> Memory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    double peak = 0, kept = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
        if (line.rfind("VmRSS:", 0) == 0) kept = std::atof(line.c_str() + 6) / 1024.0;
    }
    return {peak, kept};
}

int Changed(const Pixels& a, const Pixels& b, int left, int top, int width, int height) {
    int changed = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) changed += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
    return changed;
}

void Measure(const char* name, const orvo::testing::PictureBytes& cover) {
    orvo::e2e::XScreen screen;
    orvo::e2e::ProgramFolder folder;
    std::string error;
    if (!screen.Start(1024, 768) || !folder.Ok() || !orvo::e2e::MakeCoverSongFolder(folder, cover, &error)) {
        std::printf("%-40s not measured: %s\n", name, error.c_str());
        return;
    }
    orvo::e2e::RunningProgram main;
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    if (!main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "main")) return;
    const auto window = screen.WaitForWindow("Orvo player", Millis(30000));
    if (!window) return;
    const auto at_x = [&](int x) { return window->left + x; };
    const auto at_y = [&](int y) { return window->top + y; };
    (void)orvo::e2e::WaitForSongListed(screen, *window, Millis(30000));
    // Two plays: the first finds no picture file (the companion stores the tag's picture, if it will
    // be shown, and tells the main program), the second finds the one stored.
    std::string row = std::string(name) + " " + std::to_string(cover.size());
    for (int play = 1; play <= 2; ++play) {
        if (play == 2) (void)orvo::e2e::WaitForSongListed(screen, *window, Millis(30000));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Pixels listed = screen.Screenshot();
        const auto [peak_before, kept_before] = Memory(main.pid());
        const auto start = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        screen.DoubleClick(at_x(orvo::e2e::kSongRowX), at_y(orvo::e2e::kSongRowY));
        screen.Click(at_x(orvo::e2e::kAlbumsTabX), at_y(orvo::e2e::kAlbumsTabY));
        double answered = -1;
        WaitUntil(
            [&] {
                if (Changed(listed, screen.Screenshot(), at_x(200), at_y(60), 540, 400) > 5000) answered = since();
                return answered >= 0;
            },
            Millis(60000), Millis(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(10000) -
                                    std::chrono::milliseconds(static_cast<int>(since())));
        const auto [peak_after, kept_after] = Memory(main.pid());
        if (play == 2) screen.SaveScreenshot(std::string("stall-") + name);
        char cells[128];
        std::snprintf(cells, sizeof cells, " | play %d: answer %6.0f ms, peak +%4.0f MB, kept +%4.0f MB", play,
                      answered, peak_after - peak_before, kept_after - kept_before);
        row += cells;
    }
    std::printf("%s\n", row.c_str());
    std::fflush(stdout);
    screen.Click(at_x(985), at_y(12));
    main.WaitExit(Millis(20000));
}

}  // namespace

int main() {
    if (orvo::testing::FindXvfb().empty()) return 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    using namespace orvo::testing;
    Measure("gif-2599x11777-frame-0-sided-screen", GifWithFrame(2599, 0, 0, 0, 2599, 11777));
    Measure("png-8192x4096", LargePng(8192, 4096));
    Measure("jpeg-6000x4000", LargeJpeg(6000, 4000));
    Measure("jpeg-claiming-5000x5000-stray-byte", JpegClaiming(5000, 5000, true));
    Measure("ico-wrapping-png-5000x5000", IcoWrapping(LargePng(5000, 5000)));
    Measure("gif-1x1-screen-8000x4000-frame", GifWithFrame(1, 1, 0, 0, 8000, 4000));
    Measure("png-4096x4096-at-the-bound", LargePng(4096, 4096));
    Measure("jpeg-1000x1000-ordinary", LargeJpeg(1000, 1000));
    return 0;
}
