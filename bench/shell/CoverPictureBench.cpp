// What one play of a song costs for its cover picture, for the pictures that tell the picture bound
// apart: crafted headers that claim more than they hold and large but simple photos. Each case runs
// in a child process of its own so that its peak resident set is its own; the steps are those a play
// runs on the cover (the probe of the cache file, the blurred background and its encoding, the
// background's decode when it is painted, the disc's two decodes), each timed, and then the whole
// cover lookup of the shell (LoadCover) twice, the second time as a replay of the same song.
// Run build/bin/cover_picture_bench; it prints one table, nothing here fails a build.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/GdipBitmap.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "platform/testing/CraftedPictures.h"
#include "shell/CoverImages.h"

namespace {

using orvo::testing::PictureBytes;

struct Case {
    const char* name;
    std::function<PictureBytes()> make;
};

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One play's work on the cover, in this process; prints one row.
void RunCase(const Case& c) {
    ToolkitStartup();
    const PictureBytes picture = c.make();
    const long base_kb = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    GdipBitmap probe;
    const bool decodes = probe.FromStream(picture) && probe.Bitmap();
    const UINT width = probe.Width(), height = probe.Height();
    probe.Dispose();
    const double probe_ms = MillisSince(start);
    auto step = std::chrono::steady_clock::now();
    const orvo::Bytes blurred = decodes ? MakeBlurredBackground(picture) : orvo::Bytes{};
    const double blur_ms = MillisSince(step);
    step = std::chrono::steady_clock::now();
    GpBitmap* background = blurred.empty() ? nullptr : BytesToBitmap(blurred);
    const double background_ms = MillisSince(step);
    step = std::chrono::steady_clock::now();
    GpBitmap* disc = BytesToBitmap(picture);
    GpBitmap* spinning = BytesToBitmap(picture, 150, 150);
    const double disc_ms = MillisSince(step);
    const double total_ms = MillisSince(start);
    std::printf("%-44s %8zu  %5u x %-5u %8.0f %8.0f %8.0f %8.0f %8.0f %9.1f\n", c.name, picture.size(), width, height,
                probe_ms, blur_ms, background_ms, disc_ms, total_ms, (PeakKb() - base_kb) / 1024.0);
    std::fflush(stdout);
    for (GpBitmap* b : {background, disc, spinning}) {
        if (b) GdipDisposeImage(b);
    }
}

}  // namespace

int main() {
    using namespace orvo::testing;
    const std::vector<Case> cases = {
        {"GIF 2599x11777 frame on a 0-sided screen", [] { return GifWithFrame(2599, 0, 0, 0, 2599, 11777); }},
        {"GIF 1x1 screen, 8000x4000 frame", [] { return GifWithFrame(1, 1, 0, 0, 8000, 4000); }},
        {"PNG 8192x4096 (real)", [] { return LargePng(8192, 4096); }},
        {"PNG 4096x4096 (real, at the bound)", [] { return LargePng(4096, 4096); }},
        {"JPEG 6000x4000 (real)", [] { return LargeJpeg(6000, 4000); }},
        {"JPEG 6000x4000 progressive (real)", [] { return LargeJpeg(6000, 4000, true); }},
        {"JPEG 8000x6000 (real, 48 M pixels)", [] { return LargeJpeg(8000, 6000); }},
        {"JPEG claiming 5000x5000, stray byte", [] { return JpegClaiming(5000, 5000, true); }},
        {"ICO wrapping a 5000x5000 PNG (real)", [] { return IcoWrapping(LargePng(5000, 5000)); }},
        {"JPEG 1000x1000 (real, ordinary cover)", [] { return LargeJpeg(1000, 1000); }},
    };
    std::printf("%-44s %8s  %-13s %8s %8s %8s %8s %8s %9s\n", "case", "bytes", "decoded", "probe", "blur+enc",
                "backgr.", "disc", "total ms", "peak +MB");
    for (const Case& c : cases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            RunCase(c);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-44s failed (status %d)\n", c.name, status);
    }
    return 0;
}
