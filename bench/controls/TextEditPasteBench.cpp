// TextEdit of 410 x 30 (the lyrics search window's title edit) on the headless display, its text
// "Song" selected, replaced by a paste of 5 MB of UTF-8 (ASCII with a Chinese character every 1000
// bytes) from the clipboard:
//  - the paste: Ctrl+V until the edit's repaint returns (one iteration: the first paste of a text
//    is the one a user waits for);
//  - typing after it: one character at the end of the pasted text until the repaint returns;
// each with the process's peak resident memory (peak_rss_mb) and what stays resident after it
// (rss_mb), next to the text's own size (text_mb, its UTF-16 units). Goals: the paste within a
// second, typing after it as typing in a short text, memory a small multiple of the text.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "controls/ClipboardText.h"
#include "controls/TextEdit.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Clipboard.h"
#include "platform/win/User.h"

namespace {

constexpr size_t kPasteBytes = 5u * 1024u * 1024u;

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double RssMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Scene {
    SkinWindow window;
    TextEdit edit;
    std::string utf8;
    Scene() {
        orvo::testing::UseHeadlessDisplay();
        ToolkitStartup();
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 520, 200};
        options.caption_drag = false;
        if (!window.Create(options)) std::fprintf(stderr, "the window was not made\n");
        window.Visible(true);
        ::SetFocus(window.Hwnd());
        edit.Create(window.Handle(), RectRecord{70, 60, 410, 30}, orvo::text::WideTextFromUtf8("Song"),
                    MakeTextStyle(544));
        edit.SetFocus();
        orvo::testing::PumpMessages();
        while (utf8.size() < kPasteBytes) utf8 += utf8.size() % 1000 < 997 ? "y" : "词";
    }
    void CtrlKey(int vk) {
        orvo::testing::KeyDown(VK_CONTROL);
        orvo::testing::KeyDown(vk);
        orvo::testing::KeyUp(vk);
        orvo::testing::KeyUp(VK_CONTROL);
        orvo::testing::PumpMessages();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void ReportMemory(benchmark::State& state, const Scene& scene) {
    state.counters["peak_rss_mb"] = PeakRssMb();
    state.counters["rss_mb"] = RssMb();
    state.counters["text_mb"] = static_cast<double>(scene.edit.TextLength()) * 2.0 / (1024.0 * 1024.0);
}

void BM_Paste5MB(benchmark::State& state) {
    Scene& scene = TheScene();
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    orvo::text::WideTextFromUtf8(scene.utf8).CopyToClipboard();
    scene.CtrlKey('A');
    for (auto _ : state) {
        scene.CtrlKey('V');
        scene.edit.Draw(scene.edit.GetGraphics());
    }
    if (scene.edit.TextLength() < 1000) state.SkipWithError("nothing was pasted");
    ReportMemory(state, scene);
}
BENCHMARK(BM_Paste5MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TypingAfterThePaste(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.edit.OnChar('x');
        scene.edit.Draw(scene.edit.GetGraphics());
    }
    ReportMemory(state, scene);
}
BENCHMARK(BM_TypingAfterThePaste)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
