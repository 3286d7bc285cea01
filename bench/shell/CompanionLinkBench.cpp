// The sender's cost of SendCompanionCommand (the look-up by class and title part, then the post)
// with 30 top-level windows registered, next to a bare listing of the same registry (open the
// folder, read each record file once with plain POSIX calls). Goal: within 2x of the listing.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/CompanionLink.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

std::string s_folder;

LRESULT QuietProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == CompanionCommandMessage) return 0;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// 29 windows of this process plus the companion's command window, in a private runtime folder.
void SetUpWindows() {
    static const bool done = [] {
        std::string pattern = "/tmp/orvo-bench-rt-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        s_folder = pattern + "/orvo";
        orvo::testing::UseHeadlessDisplay();
        for (const char16_t* name : {u"Bench.Other", u"windowsorvo.dll"}) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = QuietProc;
            wc.lpszClassName = name;
            RegisterClassExW(&wc);
        }
        for (int i = 0; i < 29; ++i) {
            CreateWindowExW(0, u"Bench.Other", u"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        }
        CreateWindowExW(0, u"windowsorvo.dll", u"peripheral", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr);
        return true;
    }();
    (void)done;
}

void DrainQueue() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

void BM_SendCompanionCommand(benchmark::State& state) {
    SetUpWindows();
    for (auto _ : state) {
        SendCompanionCommand(CompanionCommand::OpenAbout);
        state.PauseTiming();
        DrainQueue();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendCompanionCommand);

void BM_BareRegistryListing(benchmark::State& state) {
    SetUpWindows();
    char buffer[4096];
    for (auto _ : state) {
        DIR* dir = ::opendir(s_folder.c_str());
        size_t bytes = 0;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".win") != 0) continue;
            const int fd = ::open((s_folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            bytes += n > 0 ? static_cast<size_t>(n) : 0;
            ::close(fd);
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareRegistryListing);

}  // namespace
