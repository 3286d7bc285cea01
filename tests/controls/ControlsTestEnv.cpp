#include "ControlsTestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace orvo::test {

void StartToolkitForTests() {
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        // An empty program folder: no skin archive, so every standard image is 0.
        const auto folder = std::filesystem::temp_directory_path() / ("orvo-controls-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        return true;
    }();
    (void)started;
}

void CreateHostWindow(SkinWindow& window, int width, int height, bool shown) {
    SkinWindowOptions options;
    options.rect = RectRecord{0, 0, width, height};
    options.style = 0;
    options.background_colour = kBackground;
    options.veil_off = true;
    options.caption_drag = false;  // a press near the top goes to the controls, not a move loop
    window.Create(options);
    if (!shown) return;
    window.Visible(true);
    orvo::testing::PumpMessages();
}

orvo::Bytes SolidBmp(int width, int height, std::uint32_t rgb) {
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t image_size = static_cast<std::uint32_t>(row * height);
    orvo::Bytes out;
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + image_size, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(image_size, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) put(rgb & 0xFFFFFF, 3);
        for (int pad = width * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

orvo::testing::Pixels Composed(const SkinWindow& window) {
    orvo::testing::Pixels pixels;
    // Read through the bitmap: the DC layer keeps knowing what is drawn into it afterwards.
    orvo::testing::ReadBitmapPixels(window.m_compose_buffer.bitmap, &pixels);
    return pixels;
}

orvo::testing::Pixels Presented(const SkinWindow& window) {
    return orvo::testing::PresentedPixels(window.Hwnd());
}

std::uint32_t Straight(std::uint32_t premultiplied) {
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0) return 0;
    const auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((premultiplied >> 16) & 0xFF) << 16) | (un((premultiplied >> 8) & 0xFF) << 8) |
           un(premultiplied & 0xFF);
}

bool Near(std::uint32_t pixel, ARGB expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

ARGB Over(ARGB top, ARGB bottom) {
    const std::uint32_t a = top >> 24;
    const auto mix = [a](std::uint32_t t, std::uint32_t b) { return (t * a + b * (255 - a) + 127) / 255; };
    return 0xFF000000u | (mix((top >> 16) & 0xFF, (bottom >> 16) & 0xFF) << 16) |
           (mix((top >> 8) & 0xFF, (bottom >> 8) & 0xFF) << 8) | mix(top & 0xFF, bottom & 0xFF);
}

void Look(const orvo::testing::Pixels& pixels, const std::string& name) {
    orvo::testing::SaveForLooking(pixels, "controls-" + name);
}

}  // namespace orvo::test
