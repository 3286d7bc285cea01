// The skinned window on a real X server (Xvfb) through the sdl display backend: a screenshot of the
// screen must show exactly the pixels the window presented (background and caption buttons), at the
// window's place.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "platform/testing/PixelReadback.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWindowLeft = 100;  // where the demo puts its window (screen pixels)
constexpr int kWindowTop = 80;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
    std::uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Image FromScreen(const orvo::testing::Pixels& shot) {
    Image image;
    image.width = shot.width;
    image.height = shot.height;
    for (uint32_t p : shot.data) image.rgb.push_back(p & 0xFFFFFF);
    return image;
}

// Pixels the demo wrote: (width, height, premultiplied BGRA), kept as their colour bytes (the window
// is opaque).
Image ReadPixels(const fs::path& file) {
    Image image;
    std::ifstream in(file, std::ios::binary);
    std::int32_t size[2] = {};
    if (!in.read(reinterpret_cast<char*>(size), sizeof(size))) return image;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4))) return image;
    image.width = size[0];
    image.height = size[1];
    for (std::uint32_t p : pixels) image.rgb.push_back(p & 0xFFFFFF);  // opaque: the colour bytes as they are
    return image;
}

}  // namespace

TEST(SkinWindowScreenshot, TheScreenShowsTheBackgroundAndCaptionButtons) {
    orvo::e2e::XScreen xvfb;
    ASSERT_TRUE(xvfb.Start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    const fs::path folder = fs::temp_directory_path() / ("orvo-e2e-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    orvo::e2e::RunningProgram demo;
    orvo::e2e::Environment env;
    env.Set("DISPLAY", xvfb.Display()).Set("ORVO_DISPLAY", "sdl").Unset("WAYLAND_DISPLAY");
    ASSERT_TRUE(demo.Start(orvo::e2e::BuiltProgramFolder() / "skinwindow_demo", {folder.string(), "20000"}, env, folder,
                           folder / "demo"));

    // The demo writes its pixels once it has painted; the screen follows within moments.
    Image presented;
    Image background;
    Image screen;
    orvo::testing::Pixels shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (presented.width == 0) {
            presented = ReadPixels(folder / "presented.bin");
            background = ReadPixels(folder / "background.bin");
        }
        if (presented.width == 0) continue;
        shot = xvfb.Screenshot();
        screen = FromScreen(shot);
        if (screen.width != 0 && screen.At(kWindowLeft + presented.width / 2, kWindowTop + presented.height / 2) ==
                                     presented.At(presented.width / 2, presented.height / 2)) {
            break;
        }
    }
    // SDL turns SIGTERM into a quit event the demo does not wait for; it is done with.
    demo.Signal(SIGKILL);
    ASSERT_EQ(presented.width, 420);
    ASSERT_EQ(presented.height, 260);
    ASSERT_EQ(background.width, 420);
    ASSERT_EQ(screen.width, kScreenWidth) << "no screenshot";
    orvo::testing::SaveForLooking(shot, "skin-window");
    static_cast<void>(orvo::testing::WritePng(shot, (folder / "screen.png").string()));
    const std::string where = "screenshot in " + (folder / "screen.png").string();

    // Every pixel of the window on the screen is the pixel the window presented.
    int differing = 0;
    for (int y = 0; y < presented.height; ++y) {
        for (int x = 0; x < presented.width; ++x) {
            if (screen.At(kWindowLeft + x, kWindowTop + y) != presented.At(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << where;
    EXPECT_NE(screen.At(kWindowLeft - 5, kWindowTop + 130), presented.At(0, 130)) << "nothing outside the window";

    // Below the caption the screen shows the background buffer; in the top-right corner the three
    // caption buttons cover it.
    int background_same = 0;
    for (int y = 60; y < 240; ++y) {
        for (int x = 20; x < 400; ++x) {
            if (screen.At(kWindowLeft + x, kWindowTop + y) == background.At(x, y)) ++background_same;
        }
    }
    EXPECT_EQ(background_same, 180 * 380) << where;
    int button_pixels = 0;
    for (int y = 2; y < 23; ++y) {
        for (int x = 420 - 88; x < 420 - 2; ++x) {
            if (screen.At(kWindowLeft + x, kWindowTop + y) != background.At(x, y)) ++button_pixels;
        }
    }
    EXPECT_GT(button_pixels, 200) << "caption buttons; " << where;
    if (!HasFailure()) fs::remove_all(folder);
}
