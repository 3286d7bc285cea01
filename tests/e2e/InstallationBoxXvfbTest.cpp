// The installation check's box on a real X screen (Xvfb, sdl backend): with the companion program
// missing, the box shows the Chinese text and the path readably (screenshot saved for looking),
// its button clicked through XTest closes it and the program ends with exit code 0.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/testing/PixelReadback.h"
#include "platform/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// The box's caption bar colour (straight RGB).
constexpr unsigned long kCaptionBar = 0xE64C66;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

orvo::testing::Pixels Screenshot(Display* x) {
    const int width = DisplayWidth(x, DefaultScreen(x));
    const int height = DisplayHeight(x, DefaultScreen(x));
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, width, height, AllPlanes, ZPixmap);
    orvo::testing::Pixels pixels;
    if (!image) return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.data.resize(static_cast<size_t>(width) * height);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            pixels.data[static_cast<size_t>(py) * width + px] = 0xFF000000u | (XGetPixel(image, px, py) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// The box's bounds: the caption bar's extent, down to the frame's last row.
std::optional<Box> FindBox(const orvo::testing::Pixels& shot) {
    Box box{shot.width, shot.height, -1, -1};
    for (int py = 0; py < shot.height; ++py) {
        for (int px = 0; px < shot.width; ++px) {
            if ((shot.At(px, py) & 0xFFFFFFu) != kCaptionBar) continue;
            box.left = std::min(box.left, px);
            box.top = std::min(box.top, py);
            box.right = std::max(box.right, px);
        }
    }
    if (box.right < 0) return std::nullopt;
    // Below the bar: white rows and the frame, until the screen's black.
    int py = box.top;
    while (py + 1 < shot.height && (shot.At(box.left + 2, py + 1) & 0xFFFFFFu) != 0) ++py;
    box.bottom = py;
    return box;
}

TEST(InstallationBoxXvfb, TheBoxReadsCorrectlyAndItsButtonEndsTheProgram) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    orvo::testing::XvfbServer server;
    ASSERT_TRUE(server.Start(1024, 768));
    char pattern[] = "/tmp/orvo-box-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path folder = root / "Orvo";
    const fs::path runtime = root / "rt";
    fs::create_directories(folder / "lib");
    fs::create_directories(folder / "Bin/res");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path bin = ORVO_BINARY_DIR "/bin";
    fs::copy_file(bin / "OrvoPlayer", folder / "OrvoPlayer");
    for (const char* lib : {"bass.so", "bass_sfx.so", "SQLibrary.so"}) {
        fs::copy_file(bin / "lib" / lib, folder / "lib" / lib);
    }
    fs::copy_file(bin / "Bin/res/index.skn", folder / "Bin/res/index.skn");

    const pid_t program = ::fork();
    if (program == 0) {
        ::setenv("DISPLAY", server.Display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::unsetenv("ORVO_DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string path = (folder / "OrvoPlayer").string();
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(x, nullptr);
    std::optional<Box> box;
    orvo::testing::Pixels shot;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!box && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shot = Screenshot(x);
        box = FindBox(shot);
    }
    ASSERT_TRUE(box.has_value()) << "no box on the screen";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the text is drawn with the bar
    shot = Screenshot(x);
    orvo::testing::SaveForLooking(shot, "installation-box");
    // Text in the body: dark pixels between the bar and the button row, over most of the width.
    int dark_columns = 0;
    for (int px = box->left; px <= box->right; ++px) {
        for (int py = box->top + 34; py < box->top + 90 && py < shot.height; ++py) {
            if ((shot.At(px, py) & 0xFFu) < 0x80) {
                ++dark_columns;
                break;
            }
        }
    }
    EXPECT_GT(dark_columns, (box->right - box->left) / 3) << "the text line spans the box";
    // The one button sits at the bottom right, 16 pixels in.
    XTestFakeMotionEvent(x, -1, box->right - 16 - 40, box->bottom - 16 - 14, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    int status = 0;
    bool ended = false;
    const auto exit_end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!(ended = ::waitpid(program, &status, WNOHANG) == program) && std::chrono::steady_clock::now() < exit_end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        ::kill(program, SIGKILL);
        ::waitpid(program, &status, 0);
    }
    EXPECT_TRUE(ended) << "the button did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    XCloseDisplay(x);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
