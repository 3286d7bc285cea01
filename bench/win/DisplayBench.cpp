// Target: presenting a 1000 x 700 window after a full blit into its DC takes under 2 ms on the sdl
// backend (Xvfb of the benchmark's own; skipped without Xvfb).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/display/Backend.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/WindowHooks.h"
#include "platform/testing/XvfbServer.h"
#include "platform/win/User.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

// Started on first use and stopped when the program ends.
orvo::testing::XvfbServer* Server() {
    static orvo::testing::XvfbServer server;
    static const bool ready = [] {
        if (!server.Start(1280, 1024)) return false;
        server.UseForThisProcess();
        return orvo::display::Choose("sdl");
    }();
    return ready ? &server : nullptr;
}

void BM_PresentFullBlit1000x700(benchmark::State& state) {
    if (!Server()) {
        state.SkipWithError("Xvfb or the sdl backend is not available");
        return;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Bench.Present";
    RegisterClassExW(&wc);
    HWND hwnd =
        CreateWindowExW(0, u"Bench.Present", u"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    orvo::testing::PumpMessages();
    {
        orvo::gdi::test::Canvas mem(1000, 700, orvo::gdi::test::Rows::TopDown);
        mem.Fill(0xFF336699u);
        HDC dc = GetDC(hwnd);
        for (auto _ : state) BitBlt(dc, 0, 0, 1000, 700, mem.dc, 0, 0, SRCCOPY);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PresentFullBlit1000x700)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
