/*
 * Sets up the shared process environment for the control tests and provides their helpers.
 * StartToolkitForTests runs its setup once per process through a function-local static. That setup
 * picks the headless display and the manual clock, points the program folder at an empty temporary
 * folder that is removed at exit, starts the toolkit and sets the desktop. The other functions
 * make the host window, build BMP bytes for pictures, and read back composed, presented or
 * per-control pixels.
 */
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
    // The lambda runs only on the first call; later calls just read the stored flag. The display
    // and clock are chosen before ToolkitStartup runs.
    static const bool started = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        // An empty program folder: no skin archive, so every standard image is 0.
        const auto folder = std::filesystem::temp_directory_path() / ("orvo-controls-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        // The second rectangle is the 40-pixel strip along the bottom of the 1280 x 800 desktop.
        orvo::testing::SetDesktop(RECT{0, 0, 1280, 800}, RECT{0, 760, 1280, 800});
        // The lambda captures nothing, so it builds the same path again from getpid(). The
        // error_code overload stops a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("orvo-controls-" + std::to_string(getpid())), ignored);
        });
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
    // Each BMP row is padded to a multiple of 4 bytes. For example, a width of 5 gives 15 bytes,
    // which rounds up to 16.
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t image_size = static_cast<std::uint32_t>(row * height);
    orvo::Bytes out;
    // Writes the value's low byte first, as the BMP format stores fields little-endian.
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    // The pixel data starts after the 14-byte file header and the 40-byte info header, at offset
    // 54.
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
        // Because put writes the low byte first, 0xRRGGBB comes out as blue, green, red, which is
        // the byte order BMP uses.
        for (int x = 0; x < width; ++x) put(rgb & 0xFFFFFF, 3);
        for (int pad = width * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

orvo::testing::Pixels Composed(const SkinWindow& window) {
    orvo::testing::Pixels pixels;
    // Read through the bitmap: the DC layer keeps knowing what is drawn into it afterwards.
    orvo::testing::ReadBitmapPixels(window.ComposeBuffer().bitmap, &pixels);
    return pixels;
}

orvo::testing::Pixels Presented(const SkinWindow& window) {
    return orvo::testing::PresentedPixels(window.Hwnd());
}

void Look(const orvo::testing::Pixels& pixels, const std::string& name) {
    orvo::testing::SaveForLooking(pixels, "controls-" + name);
}

void HostWindowTest::TearDown() {
    orvo::testing::PumpMessages();
}

// Reads the control's own back buffer rather than the window's compose buffer.
orvo::testing::Pixels HostWindowTest::Buffer(const Control& control) {
    orvo::testing::Pixels pixels;
    orvo::testing::ReadDcPixels(control.GetBufferDc(), &pixels);
    return pixels;
}

}  // namespace orvo::test
