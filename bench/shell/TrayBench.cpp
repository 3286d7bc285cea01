// The desktop services on a private bus with the stand-in desktop, each next to the same message
// sent with the bus library directly in the same run:
// - a balloon (Shell_NotifyIconA NIF_INFO through TrayIcon.ShowBalloon, sent without waiting for the reply) next
//   to a bare Notify call (goal: within 1.3x);
// - TaskbarButton.SetProgressValue with a changing value next to a bare Update signal (goal: within
//   1.5x), and with an unchanged value (goal: at most a tenth of the bare send);
// - TrayIcon.SetTip next to the bare NewTitle and NewToolTip signals it sends (goal: within 1.5x).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "platform/testing/ShellHooks.h"
#include "platform/testing/StandInDesktop.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/TaskbarButton.h"
#include "shell/TrayIcon.h"

namespace {

struct Desktop {
    orvo::testing::StandInDesktop desktop;
    orvo::testing::BareBusClient bare;
    HWND window = nullptr;
    TrayIcon tray;
    TaskbarButton taskbar;
    Desktop() {
        orvo::testing::UseHeadlessDisplay();
        if (!desktop.Start() || !desktop.StartNotifications(false) || !bare.Open(desktop.Address())) std::abort();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"TrayBench.Window";
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, u"TrayBench.Window", u"bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        if (!tray.Add(window, {}, std::nullopt) || !taskbar.Init(window)) std::abort();
        taskbar.SetProgressState(TBPF_NORMAL);
    }
};

Desktop& Bench() {
    static Desktop desktop;
    return desktop;
}

void BM_Balloon(benchmark::State& state) {
    Desktop& d = Bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.tray.ShowBalloon("title", "a song title", BalloonKind::kInformation));
}
BENCHMARK(BM_Balloon)->UseRealTime();

void BM_BareNotify(benchmark::State& state) {
    Desktop& d = Bench();
    uint32_t id = 0;
    for (auto _ : state) id = d.bare.Notify("title", "a song title", id);
}
BENCHMARK(BM_BareNotify)->UseRealTime();

void BM_ProgressChanging(benchmark::State& state) {
    Desktop& d = Bench();
    std::int32_t value = 0;
    for (auto _ : state) d.taskbar.SetProgressValue(value++ % 1000, 1000);
}
BENCHMARK(BM_ProgressChanging)->UseRealTime();

void BM_ProgressUnchanged(benchmark::State& state) {
    Desktop& d = Bench();
    for (auto _ : state) d.taskbar.SetProgressValue(500, 1000);
}
BENCHMARK(BM_ProgressUnchanged)->UseRealTime();

void BM_BareUpdateSignal(benchmark::State& state) {
    Desktop& d = Bench();
    std::int32_t value = 0;
    for (auto _ : state) d.bare.SendLauncherUpdate((value++ % 1000) / 1000.0, true);
}
BENCHMARK(BM_BareUpdateSignal)->UseRealTime();

void BM_SetTip(benchmark::State& state) {
    Desktop& d = Bench();
    for (auto _ : state) d.tray.SetTip("a song title");
}
BENCHMARK(BM_SetTip)->UseRealTime();

void BM_BareTipSignals(benchmark::State& state) {
    Desktop& d = Bench();
    for (auto _ : state) d.bare.SendTipSignals();
}
BENCHMARK(BM_BareTipSignals)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
