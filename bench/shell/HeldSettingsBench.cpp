// For the record: how long the main window's close button takes to end the player while another
// process holds the settings file's lock for a fixed time, on an Xvfb of the measurement's own. The
// players measured are the build's, or those of the program folder named by ORVO_BENCH_PROGRAMS
// (its OrvoPlayer, Player and lib/), so two builds can be set side by side.
//
//   held_settings_bench [hold ms]      (default 4000; prints one line per round)

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "E2eSupport.h"
#include "platform/kernel/UniqueFd.h"

namespace {

using namespace orvo::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kCloseX = 984, kCaptionY = 12;  // the caption's close button, in the main window
constexpr int kRounds = 3;

// One round: the player started, the settings file held from just before the close button's click
// for `hold`; the time (ms) from the click to the main window's unmapping and to the player's end.
bool Round(const XScreen& screen, Millis hold, double* window_gone_ms, double* ended_ms) {
    ProgramFolder folder;
    if (!folder.Ok()) return false;
    if (const char* programs = std::getenv("ORVO_BENCH_PROGRAMS"); programs && !folder.UseProgramsOf(programs)) {
        return false;
    }
    Environment env = Environment::OnScreen(folder, screen.Display());
    env.Set("SDL_AUDIODRIVER", "dummy").Unset("DBUS_SESSION_BUS_ADDRESS");
    RunningProgram player;
    if (!player.Start(folder.Path("OrvoPlayer"), {}, env, folder.folder(), folder.root() / "player")) return false;
    const auto window = screen.WaitForWindow("Orvo player", Millis(30000));
    if (!window || !screen.WaitForWindow("peripheral", Millis(15000), true)) return false;
    const std::string settings = folder.Path("Bin/config/Setting.ini").string();
    const orvo::kernel::UniqueFd held(::open(settings.c_str(), O_RDWR | O_CLOEXEC));
    if (!held || ::flock(held.get(), LOCK_EX) != 0) return false;
    const auto clicked = Clock::now();
    std::thread holder([&] {
        std::this_thread::sleep_for(hold);
        ::flock(held.get(), LOCK_UN);
    });
    screen.Click(window->left + kCloseX, window->top + kCaptionY);
    WaitUntil([&] { return !screen.FindWindow("Orvo player").has_value(); }, Millis(30000), Millis(5));
    *window_gone_ms = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    const int code = player.WaitExit(Millis(30000));
    *ended_ms = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    holder.join();
    return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Millis hold(argc > 1 ? std::atoi(argv[1]) : 4000);
    XScreen screen;
    if (!screen.Start(1024, 768)) {
        std::fprintf(stderr, "no Xvfb\n");
        return 1;
    }
    std::printf("settings file held %lld ms from the close button's click\n", static_cast<long long>(hold.count()));
    for (int round = 1; round <= kRounds; ++round) {
        double gone = 0, ended = 0;
        if (!Round(screen, hold, &gone, &ended)) {
            std::fprintf(stderr, "round %d failed\n", round);
            return 1;
        }
        std::printf("round %d: window gone after %.0f ms, player ended after %.0f ms\n", round, gone, ended);
    }
    return 0;
}
