// What one play of a song costs for its cover picture, for the pictures that tell the picture bound
// apart (crafted headers that claim more than they hold, large but simple photos), textured photos
// and JPEGs whose scans repeat. Each row runs in a child process of its own so that its peak resident
// set is its own. The first table follows the steps a play runs on the cover, each timed: the one
// decode for the main window's size (1000 x 600), the disc's two pictures, the blur and its JPEG
// encoding, the background at the window's size. The others are one decode each: at the picture's own
// size (within the picture bound), as a picture with no size to be drawn at is decoded, at an album
// tile's size and at the picture check's 1 x 1.
// Run build/bin/cover_picture_bench [case name part]; it prints four tables, nothing here fails a build.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/DrawnPicture.h"
#include "framework/Toolkit.h"
#include "platform/testing/CraftedPictures.h"
#include "platform/testing/PeakMemory.h"
#include "shell/CoverImages.h"
#include "views/DiscPanel.h"

namespace {

using orvo::testing::PictureBytes;

// The main window's size and the disc panel's (pixels).
constexpr std::int32_t kWindowWidth = 1000;
constexpr std::int32_t kWindowHeight = 600;
constexpr std::int32_t kPanelWidth = 240;
constexpr std::int32_t kPanelHeight = 220;

struct Case {
    const char* name;
    std::function<PictureBytes()> make;
};

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One play's work on the cover, in this process; prints one row. The peak is counted from after the
// picture was made (making a progressive photo takes more than decoding it).
void RunPlay(const Case& c) {
    ToolkitStartup();
    const PictureBytes picture = c.make();
    DrawnPicture decoded;
    UINT width = 0, height = 0;
    double decode_ms = 0, disc_ms = 0, blur_ms = 0, background_ms = 0, total_ms = 0;
    const std::int64_t peak = orvo::testing::PeakMemoryGrowth([&] {
        const auto start = std::chrono::steady_clock::now();
        decoded = DecodePictureForSize(picture, kWindowWidth, kWindowHeight);
        GdipGetImageWidth(decoded.bitmap.get(), &width);
        GdipGetImageHeight(decoded.bitmap.get(), &height);
        decode_ms = MillisSince(start);
        if (decoded.bitmap) {
            auto step = std::chrono::steady_clock::now();
            const DiscPictures disc = MakeDiscPictures(decoded.bitmap.get(), kPanelWidth, kPanelHeight);
            disc_ms = MillisSince(step);
            step = std::chrono::steady_clock::now();
            BlurCoverPicture(decoded.bitmap.get(), decoded.natural_width, decoded.natural_height);
            const orvo::Bytes background = ImageToBytes(decoded.bitmap.get(), kJpegFormatText);
            blur_ms = MillisSince(step);
            step = std::chrono::steady_clock::now();
            const OwnedBitmap shown(RedrawnBitmap(decoded.bitmap.get(), kWindowWidth, kWindowHeight));
            background_ms = MillisSince(step);
        }
        total_ms = MillisSince(start);
    });
    std::printf("%-46s %8zu  %5d x %-5d %5u x %-5u %8.0f %8.0f %8.0f %8.0f %8.0f %9.1f\n", c.name, picture.size(),
                decoded.natural_width, decoded.natural_height, width, height, decode_ms, disc_ms, blur_ms,
                background_ms, total_ms, static_cast<double>(peak) / (1 << 20));
    std::fflush(stdout);
}

// The size the single decodes are drawn at (0 x 0: the picture's own size); set before the children
// are started.
std::int32_t s_drawn_width = 0;
std::int32_t s_drawn_height = 0;

// One decode at the size drawn, in this process; prints one row.
void RunOneDecode(const Case& c) {
    ToolkitStartup();
    const PictureBytes picture = c.make();
    UINT width = 0, height = 0;
    double decode_ms = 0;
    const std::int64_t peak = orvo::testing::PeakMemoryGrowth([&] {
        const auto start = std::chrono::steady_clock::now();
        const DrawnPicture decoded = DecodePictureForSize(picture, s_drawn_width, s_drawn_height);
        GdipGetImageWidth(decoded.bitmap.get(), &width);
        GdipGetImageHeight(decoded.bitmap.get(), &height);
        decode_ms = MillisSince(start);
    });
    std::printf("%-46s %8zu  %5u x %-5u %8.0f %9.1f\n", c.name, picture.size(), width, height, decode_ms,
                static_cast<double>(peak) / (1 << 20));
    std::fflush(stdout);
}

void InChildren(const std::vector<Case>& cases, void (*run)(const Case&)) {
    for (const Case& c : cases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            run(c);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-46s failed (status %d)\n", c.name, status);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvo::testing;
    std::vector<Case> cases = {
        {"GIF 2599x11777 frame on a 0-sided screen", [] { return GifWithFrame(2599, 0, 0, 0, 2599, 11777); }},
        {"GIF 1x1 screen, 8000x4000 frame", [] { return GifWithFrame(1, 1, 0, 0, 8000, 4000); }},
        {"PNG 8192x4096 (real)", [] { return LargePng(8192, 4096); }},
        {"PNG 4096x4096 photo (at the bound)", [] { return PhotoPng(4096, 4096); }},
        {"JPEG 6000x4000 photo", [] { return PhotoJpeg(6000, 4000); }},
        {"JPEG 6000x4000 progressive photo", [] { return PhotoJpeg(6000, 4000, {.progressive = true}); }},
        {"JPEG 6000x4000 CMYK photo", [] { return PhotoJpeg(6000, 4000, {.cmyk = true}); }},
        {"JPEG 8000x8000 progressive 4:4:4 photo",
         [] { return PhotoJpeg(8000, 8000, {.progressive = true, .full_chroma = true}); }},
        {"JPEG 9000x9000 progressive (real)", [] { return LargeJpeg(9000, 9000, true); }},
        {"JPEG 4096x4096, last scan 10,000 times more",
         [] { return JpegWithRepeatedScan(LargeJpeg(4096, 4096, true), 9, 10000); }},
        {"JPEG claiming 5000x5000, stray byte", [] { return JpegClaiming(5000, 5000, true); }},
        {"ICO wrapping a 5000x5000 PNG (real)", [] { return IcoWrapping(LargePng(5000, 5000)); }},
        {"JPEG 1000x1000 photo (ordinary cover)", [] { return PhotoJpeg(1000, 1000); }},
        {"JPEG 32760x32760 flat (at the block bound)", [] { return LargeJpeg(32760, 32760); }},
        {"JPEG 32768x32760 progressive grey flat",
         [] { return LargeJpeg(32768, 32760, {.progressive = true, .grey = true}); }},
        {"PNG 64x64, 1 GB of zeros after its rows", [] { return PngWithTrailingZeros(64, 64, std::size_t{1} << 30); }},
    };
    // A name part given on the command line keeps the cases that have it.
    if (argc > 1)
        std::erase_if(cases, [&](const Case& c) { return std::string(c.name).find(argv[1]) == std::string::npos; });
    std::printf("A play's steps (ms), the picture decoded once for a window of %d x %d:\n", kWindowWidth,
                kWindowHeight);
    std::printf("%-46s %8s  %-13s %-13s %8s %8s %8s %8s %8s %9s\n", "case", "bytes", "own size", "decoded", "decode",
                "disc", "blur+enc", "backgr.", "total", "peak +MB");
    InChildren(cases, RunPlay);
    // At its own size, as a picture with no size to be drawn at; at an album tile's; at the picture check's.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{300, 300}, std::pair{1, 1}}) {
        s_drawn_width = width;
        s_drawn_height = height;
        std::printf("\nOne decode drawn at %d x %d (0: the picture's own size; ms):\n", width, height);
        std::printf("%-46s %8s  %-13s %8s %9s\n", "case", "bytes", "decoded", "decode", "peak +MB");
        InChildren(cases, RunOneDecode);
    }
    return 0;
}
