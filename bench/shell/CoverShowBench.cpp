// The player showing a song's embedded cover, an ordinary picture, a photo or a picture that costs
// work out of proportion to its bytes, on an Xvfb of the benchmark's own: the song is double-clicked
// and the disc panel photographed until it shows the cover. Reported per session of the player (the
// first, when the companion stores the tag's picture and tells the player; the second, a new start
// with the picture stored): the time from the double-click until the cover is shown, the player's
// peak resident set over what it held before the double-click, and the CPU seconds both programs used
// in the 20 s after it (the song plays meanwhile; the ordinary picture's row is the floor). The players measured are
// the build's, or those of the program folder named by ORVO_BENCH_PROGRAMS (its OrvoPlayer, Player and lib/), so two
// builds can be set side by side; ORVO_BENCH_SHOTS=<folder> keeps a screenshot of each second play.
// Run build/bin/cover_show_bench [case name part] (needs Xvfb and ffmpeg); nothing here fails a build.

#include <sys/prctl.h>
#include <unistd.h>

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

namespace fs = std::filesystem;
using orvo::e2e::Millis;
using orvo::e2e::WaitUntil;
using orvo::testing::PictureBytes;
using orvo::testing::Pixels;
using Clock = std::chrono::steady_clock;

constexpr auto kPlayWindow = std::chrono::seconds(20);

// A field of /proc/<pid>/status in MB ("VmHWM:", "VmRSS:"), 0 when it cannot be read.
double StatusMb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
    }
    return 0;
}

// Starts the kernel's peak resident count of the process afresh at its present resident set.
void ResetPeak(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// CPU seconds of the player and of the companions it started.
double ProgramsCpu(pid_t player) {
    double seconds = orvo::e2e::ProcessCpuSeconds(player);
    for (pid_t child : orvo::e2e::ChildProcesses(player)) {
        if (orvo::e2e::ProcessName(child) == "Player") seconds += orvo::e2e::ProcessCpuSeconds(child);
    }
    return seconds;
}

bool Near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 30) {
            return false;
        }
    }
    return true;
}

// The disc panel shows the cover: most of it in the colours of the pictures' two halves.
bool CoverShown(const Pixels& shot, int left, int top) {
    int found = 0;
    for (int y = top; y < top + orvo::e2e::kDiscHeight; ++y) {
        for (int x = left; x < left + orvo::e2e::kDiscWidth; ++x) {
            const std::uint32_t p = shot.At(x, y);
            found += Near(p, orvo::testing::kLeftColour) || Near(p, orvo::testing::kRightColour) ? 1 : 0;
        }
    }
    return found > 2000;
}

// One session of the player in the folder: the song played once and measured; the cells of the row.
std::string PlayOnce(orvo::e2e::XScreen& screen, const orvo::e2e::ProgramFolder& folder, const char* name,
                     int session) {
    orvo::e2e::RunningProgram main;
    orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(folder, screen.Display());
    if (!main.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(),
                    folder.root() / ("main-" + std::to_string(session)))) {
        return " | the player did not start";
    }
    const auto window = screen.WaitForWindow("Orvo player", Millis(30000));
    if (!window || !orvo::e2e::WaitForSongListed(screen, *window, Millis(30000))) return " | no song listed";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int disc_left = window->left + orvo::e2e::kDiscLeft;
    const int disc_top = window->top + orvo::e2e::kDiscTop;
    ResetPeak(main.pid());
    const double kept_before = StatusMb(main.pid(), "VmRSS:");
    const double cpu_before = ProgramsCpu(main.pid());
    const auto start = Clock::now();
    screen.DoubleClick(window->left + orvo::e2e::kSongRowX, window->top + orvo::e2e::kSongRowY);
    double shown_ms = -1;
    WaitUntil(
        [&] {
            if (CoverShown(screen.Screenshot(), disc_left, disc_top)) {
                shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            return shown_ms >= 0;
        },
        std::chrono::duration_cast<Millis>(kPlayWindow), Millis(20));
    std::this_thread::sleep_until(start + kPlayWindow);
    const double cpu = ProgramsCpu(main.pid()) - cpu_before;
    const double peak = StatusMb(main.pid(), "VmHWM:") - kept_before;
    if (session == 2) {
        const char* shots = std::getenv("ORVO_BENCH_SHOTS");
        screen.SaveScreenshot(std::string("cover-show-") + name,
                              shots ? fs::path(shots) / (std::string("cover-show-") + name + ".png") : fs::path());
    }
    screen.Click(window->left + 985, window->top + 12);
    main.WaitExit(Millis(20000));
    char cells[160];
    if (shown_ms >= 0) {
        std::snprintf(cells, sizeof cells, " | session %d: shown %6.0f ms, peak +%4.0f MB, cpu %5.2f s", session,
                      shown_ms, peak, cpu);
    } else {
        std::snprintf(cells, sizeof cells, " | session %d: not shown,      peak +%4.0f MB, cpu %5.2f s", session, peak,
                      cpu);
    }
    return cells;
}

void Measure(const char* name, const PictureBytes& cover) {
    orvo::e2e::XScreen screen;
    orvo::e2e::ProgramFolder folder;
    std::string error;
    if (!screen.Start(1024, 768) || !folder.Ok() || !orvo::e2e::MakeCoverSongFolder(folder, cover, &error)) {
        std::printf("%-30s not measured: %s\n", name, error.c_str());
        return;
    }
    if (const char* programs = std::getenv("ORVO_BENCH_PROGRAMS"); programs && !folder.UseProgramsOf(programs)) {
        std::printf("%-30s not measured: the programs of %s could not be copied\n", name, programs);
        return;
    }
    std::string row = std::string(name) + " " + std::to_string(cover.size() / 1024) + " kB";
    for (int session = 1; session <= 2; ++session) row += PlayOnce(screen, folder, name, session);
    std::printf("%s\n", row.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (orvo::testing::FindXvfb().empty()) return 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    using namespace orvo::testing;
    struct Case {
        const char* name;
        std::function<PictureBytes()> make;
    };
    const Case cases[] = {
        {"jpeg-1000x1000", [] { return PhotoJpeg(1000, 1000); }},
        {"jpeg-6000x4000", [] { return PhotoJpeg(6000, 4000); }},
        {"jpeg-1000x8000", [] { return PhotoJpeg(1000, 8000); }},
        {"progressive-jpeg-6000x4000", [] { return PhotoJpeg(6000, 4000, {.progressive = true}); }},
        {"cmyk-jpeg-6000x4000", [] { return PhotoJpeg(6000, 4000, {.cmyk = true}); }},
        {"png-4096x4096", [] { return PhotoPng(4096, 4096); }},
        {"jpeg-4096x4096-10000-scans", [] { return JpegWithRepeatedScan(LargeJpeg(4096, 4096, true), 9, 10000); }},
        {"progressive-jpeg-9000x9000", [] { return LargeJpeg(9000, 9000, true); }},
        {"flat-jpeg-32760x32760", [] { return LargeJpeg(32760, 32760); }},
        {"png-64x64-1gb-after-rows", [] { return PngWithTrailingZeros(64, 64, std::size_t{1} << 30); }},
    };
    const std::string only = argc > 1 ? argv[1] : "";
    for (const Case& c : cases) {
        if (only.empty() || std::string(c.name).find(only) != std::string::npos) Measure(c.name, c.make());
    }
    return 0;
}
