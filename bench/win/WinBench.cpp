// Targets: a post + get + dispatch round trip and a same-thread SendMessageW at 2 million per second
// or more (under 500 ns each); 100 timers of 10 ms cost under 1 ms of pumping per simulated second.

#include <benchmark/benchmark.h>

#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

int64_t s_handled = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER || msg == WM_TIMER) {
        ++s_handled;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow() {
    static bool registered = [] {
        orvo::testing::UseHeadlessDisplay();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = u"Bench.Window";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, u"Bench.Window", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_PostGetDispatch(benchmark::State& state) {
    HWND hwnd = MakeWindow();
    MSG m;
    for (auto _ : state) {
        PostMessageW(hwnd, WM_USER, 1, 2);
        GetMessageW(&m, nullptr, 0, 0);
        DispatchMessageW(&m);
    }
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PostGetDispatch);

void BM_SendMessageSameThread(benchmark::State& state) {
    HWND hwnd = MakeWindow();
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(hwnd, WM_USER, 1, 2));
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(hwnd);
}
BENCHMARK(BM_SendMessageSameThread);

// One simulated second of 100 window timers at 10 ms: 100 steps of 10 ms, each pumped empty.
void BM_HundredTimersOneSimulatedSecond(benchmark::State& state) {
    orvo::clock::UseManual(1000);
    HWND hwnd = MakeWindow();
    for (UINT_PTR id = 1; id <= 100; ++id) SetTimer(hwnd, id, 10, nullptr);
    s_handled = 0;
    for (auto _ : state) {
        for (int step = 0; step < 100; ++step) {
            orvo::clock::Advance(10);
            orvo::testing::PumpMessages();
        }
    }
    state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(s_handled) / state.iterations());
    DestroyWindow(hwnd);
    orvo::clock::UseReal();
}
BENCHMARK(BM_HundredTimersOneSimulatedSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
