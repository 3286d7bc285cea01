// For the record: what a song start costs the main window when the companion program never shows its
// command window, next to a companion that serves, one that cannot be started and one that ends
// without a window after 3 s; on an Xvfb of the measurement's own. A song with a small cover is
// double-clicked, then two tabs clicked in turn for 4 s: reported is the longest a click waited for
// the page to change (how long the window did not answer), for three plays. Then "关于" of the settings menu is
// clicked three times: the time until the first box and how many boxes stand. Last the close button:
// how many copies of the companion were started and how many still run after the player has ended.
// The players measured are the build's, or those of the program folder named by ORVO_BENCH_PROGRAMS
// (its OrvoPlayer, Player and lib/), so two builds can be set side by side.
//
//   companion_hang_bench [variant]   (needs Xvfb and ffmpeg; about five minutes for all four variants, or
//                                     only those whose name holds the word; with ORVO_LOOK_DIR the boxes
//                                     are photographed there; nothing here fails a build)

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoverSongFolder.h"
#include "E2eSupport.h"
#include "platform/testing/CraftedPictures.h"

namespace {

using namespace orvo::e2e;
using Clock = std::chrono::steady_clock;
using orvo::testing::Pixels;

constexpr int kPlays = 3;
constexpr double kProbeMs = 4000;  // how long after a song start the window's answers are probed
constexpr int kAboutClicks = 3;
constexpr int kSettingsButtonX = 954, kCloseX = 984, kCaptionY = 12;
constexpr int kMenuMargin = 7;  // pixels around a popup menu's rows
constexpr char kBoxCaption[] = "错误!";

enum class Companion { kServing, kCannotStart, kHung, kEndsAfter3s };

struct Variant {
    const char* name;
    Companion companion;
};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The companion replaced by a script that notes its process number and becomes `command`.
bool ReplaceCompanion(const ProgramFolder& folder, const fs::path& started, const std::string& command) {
    std::error_code failed;
    fs::remove(folder.Path("Player"), failed);
    std::ofstream script(folder.Path("Player"));
    script << "#!/bin/sh\necho $$ >> '" << started.string() << "'\nexec " << command << "\n";
    script.close();
    return ::chmod(folder.Path("Player").c_str(), 0755) == 0 && static_cast<bool>(script);
}

std::vector<pid_t> StartedCompanions(const fs::path& started) {
    std::vector<pid_t> pids;
    std::istringstream in(ReadWholeFile(started));
    for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

int Changed(const Pixels& a, const Pixels& b, int left, int top, int width, int height) {
    int changed = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) changed += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
    return changed;
}

std::vector<ScreenWindow> Boxes(const XScreen& screen) {
    std::vector<ScreenWindow> boxes;
    for (const ScreenWindow& window : screen.Windows()) {
        if (window.title.find(kBoxCaption) != std::string::npos) boxes.push_back(window);
    }
    return boxes;
}

// A small top-level window over the screen point: a popup menu opened there.
std::optional<ScreenWindow> MenuAt(const XScreen& screen, int x, int y) {
    for (const ScreenWindow& w : screen.Windows()) {
        if (w.width < 400 && x >= w.left - 2 && x < w.left + w.width && y >= w.top - 2 && y < w.top + w.height)
            return w;
    }
    return std::nullopt;
}

// "关于", the last row of the settings menu "≡" (header, 系统配置, 主题, 运行记录, 调音台, separator, 关于).
bool ClickAbout(const XScreen& screen, const ScreenWindow& window) {
    const int x = window.left + kSettingsButtonX, y = window.top + kCaptionY;
    std::optional<ScreenWindow> menu;
    for (int attempt = 0; attempt < 3 && !menu && Boxes(screen).empty(); ++attempt) {
        screen.Click(x, y);
        WaitUntil([&] { return (menu = MenuAt(screen, x, y)).has_value(); }, Millis(5000), Millis(50));
    }
    if (!menu) return false;
    const int row = (menu->height - 2 * kMenuMargin - 3) / 6;
    screen.Click(menu->left + menu->width / 2, menu->top + kMenuMargin + 5 * row + 3 + row / 2);
    return WaitUntil([&] { return !MenuAt(screen, x, y).has_value(); }, Millis(5000), Millis(50));
}

// A song start (the row double-clicked), then the tabs "专辑" and "所有歌曲" clicked in turn for
// kProbeMs, each once the one before has changed the page: the longest (ms) a click waited for the
// page to change, -1 when one never did.
double LongestAnswer(const XScreen& screen, const ScreenWindow& window) {
    const auto at_x = [&](int x) { return window.left + x; };
    const auto at_y = [&](int y) { return window.top + y; };
    const auto started = Clock::now();
    screen.DoubleClick(at_x(kSongRowX), at_y(kSongRowY));
    double longest = 0;
    for (bool albums = true; MsSince(started) < kProbeMs; albums = !albums) {
        const Pixels before = screen.Screenshot();
        const auto clicked = Clock::now();
        screen.Click(at_x(albums ? kAlbumsTabX : kAllSongsTabX), at_y(albums ? kAlbumsTabY : kAllSongsTabY));
        if (!WaitUntil([&] { return Changed(before, screen.Screenshot(), at_x(200), at_y(60), 540, 400) > 5000; },
                       Millis(60000), Millis(10))) {
            return -1;
        }
        longest = std::max(longest, MsSince(clicked));
    }
    return longest;
}

void Measure(const XScreen& screen, const Variant& variant) {
    ProgramFolder folder;
    std::string error;
    const char* programs = std::getenv("ORVO_BENCH_PROGRAMS");
    if (!folder.Ok() || (programs && !folder.UseProgramsOf(programs)) ||
        !MakeCoverSongFolder(folder, orvo::testing::LargeJpeg(200, 200), &error)) {
        std::printf("%-16s not measured: %s\n", variant.name, error.c_str());
        return;
    }
    const fs::path started = folder.root() / "companions";
    bool replaced = true;
    switch (variant.companion) {
        case Companion::kServing:
            break;
        case Companion::kCannotStart:
            replaced = ::chmod(folder.Path("Player").c_str(), 0644) == 0;
            break;
        case Companion::kHung:
            replaced = ReplaceCompanion(folder, started, "sleep 600");
            break;
        case Companion::kEndsAfter3s:
            replaced = ReplaceCompanion(folder, started, "sleep 3");
            break;
    }
    Environment env = Environment::OnScreen(folder, screen.Display());
    env.Set("SDL_AUDIODRIVER", "dummy").Unset("DBUS_SESSION_BUS_ADDRESS");
    RunningProgram main;
    if (!replaced || !main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "main")) {
        std::printf("%-16s not measured: no start\n", variant.name);
        return;
    }
    std::optional<ScreenWindow> window;
    // Mapped first and centred after: the place is read once it has settled.
    WaitUntil(
        [&] {
            window = screen.FindWindow("Orvo player");
            return window && window->left != 0;
        },
        Millis(30000), Millis(50));
    if (!window || !WaitForSongListed(const_cast<XScreen&>(screen), *window, Millis(30000))) {
        std::printf("%-16s not measured: no main window\n", variant.name);
        return;
    }
    if (variant.companion == Companion::kServing) (void)screen.WaitForWindow("peripheral", Millis(15000), true);
    std::string row = variant.name;
    row.resize(16, ' ');
    for (int play = 1; play <= kPlays; ++play) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double longest = LongestAnswer(screen, *window);
        char cell[48];
        std::snprintf(cell, sizeof cell, " | play %d %5.0f ms", play, longest);
        row += cell;
        (void)WaitForSongListed(const_cast<XScreen&>(screen), *window, Millis(30000));
    }

    // The about window asked for three times: the first box and how many stand once all have come.
    double first_box = -1;
    size_t boxes = 0;
    if (variant.companion != Companion::kServing) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto asked = Clock::now();
        // A box over the window takes the clicks that follow it.
        for (int click = 0; click < kAboutClicks && Boxes(screen).empty(); ++click) (void)ClickAbout(screen, *window);
        if (WaitUntil([&] { return !Boxes(screen).empty(); }, Millis(60000), Millis(20))) first_box = MsSince(asked);
        // Boxes of the other clicks come within a few seconds of the first, if at all.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        boxes = Boxes(screen).size();
        screen.SaveScreenshot(std::string("companion-hang-bench-") + variant.name);
        for (int dismissed = 0; dismissed < 10 && !Boxes(screen).empty(); ++dismissed) {
            const ScreenWindow box = Boxes(screen).back();
            screen.Click(box.left + box.width - 56, box.top + box.height - 30);
            const size_t before = Boxes(screen).size();
            WaitUntil([&] { return Boxes(screen).size() < before; }, Millis(5000), Millis(50));
        }
    }

    const auto closed = Clock::now();
    screen.Click(window->left + kCloseX, window->top + kCaptionY);
    const int code = main.WaitExit(Millis(60000));
    const double exit_ms = MsSince(closed);
    const std::vector<pid_t> companions = StartedCompanions(started);
    int left = 0;
    for (pid_t pid : companions) {
        if (ProcessEnded(pid)) continue;
        ++left;
        ::kill(pid, SIGKILL);
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    char tail[200];
    if (variant.companion == Companion::kServing) {
        std::snprintf(tail, sizeof tail, " | exit %d after %.0f ms", code, exit_ms);
    } else {
        std::snprintf(tail, sizeof tail, " | first box %6.0f ms, %zu standing | exit %d after %.0f ms", first_box,
                      boxes, code, exit_ms);
    }
    row += tail;
    if (variant.companion == Companion::kHung || variant.companion == Companion::kEndsAfter3s) {
        std::snprintf(tail, sizeof tail, " | companions started %zu, running after the exit %d", companions.size(),
                      left);
        row += tail;
    }
    std::printf("%s\n", row.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (orvo::testing::FindXvfb().empty()) {
        std::fprintf(stderr, "no Xvfb\n");
        return 0;
    }
    // The companions a player leaves behind come to this process, which counts, ends and reaps them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const Variant& variant : {Variant{"serving", Companion::kServing},
                                   {"cannot start", Companion::kCannotStart},
                                   {"hung", Companion::kHung},
                                   {"ends after 3 s", Companion::kEndsAfter3s}}) {
        if (!only.empty() && std::string(variant.name).find(only) == std::string::npos) continue;
        XScreen screen;
        if (!screen.Start(1024, 768)) {
            std::fprintf(stderr, "no Xvfb\n");
            return 1;
        }
        Measure(screen, variant);
    }
    return 0;
}
