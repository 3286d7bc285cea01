// The three lists on a real X server (Xvfb) through the sdl display backend: a screenshot of the
// screen must show exactly the pixels the demo window presented, at the window's place. The
// screenshot is kept as a PNG (in ORVO_LOOK_DIR when set, else beside the pixels).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kWindowLeft = 40;  // where the demo puts its window (screen pixels)
constexpr int kWindowTop = 40;

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
    std::uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Image Screenshot(const std::string& display, const fs::path& file) {
    Image image;
    if (RunCommand("import -display " + display + " -window root -depth 8 rgb:" + file.string() + " 2>/dev/null") !=
        0) {
        return image;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight * 3) return image;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        image.rgb.push_back((std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2]);
    }
    return image;
}

Image ReadPixels(const fs::path& file) {
    Image image;
    std::ifstream in(file, std::ios::binary);
    std::int32_t size[2] = {};
    if (!in.read(reinterpret_cast<char*>(size), sizeof(size))) return image;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4))) return image;
    image.width = size[0];
    image.height = size[1];
    for (std::uint32_t p : pixels) image.rgb.push_back(p & 0xFFFFFF);  // the window is opaque
    return image;
}

// The box of the pixels in a rectangle that stand out from its background (taken at its left edge,
// left of any text): the ink of a text drawn there.
struct Ink {
    int right = -1, top = 1 << 20, bottom = -1;
    int Height() const { return bottom - top + 1; }
    // Rows with ink among the ink's rightmost tail_columns columns.
    int tail_rows = 0;
};
Ink InkIn(const Image& image, int x0, int y0, int width, int height, int tail_columns) {
    Ink ink;
    const auto stands_out = [&](int x, int y) {
        const std::uint32_t p = image.At(x, y), bg = image.At(x0 - 4, y);
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((bg >> shift) & 0xFF)) > 60)
                return true;
        }
        return false;
    };
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            if (!stands_out(x, y)) continue;
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = std::max(x0, ink.right - tail_columns + 1); x <= ink.right; ++x) {
            if (stands_out(x, y)) {
                ++ink.tail_rows;
                break;
            }
        }
    }
    return ink;
}

}  // namespace

TEST(MusicListScreenshot, TheScreenShowsTheListsTheWindowPresented) {
    orvo::testing::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    const fs::path folder = fs::temp_directory_path() / ("orvo-e2e-lists-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    const std::string demo = std::string(ORVO_BINARY_DIR) + "/bin/musiclist_demo";
    const std::string display = "DISPLAY=" + xvfb.Display();
    const pid_t demo_pid = fork();
    if (demo_pid == 0) {
        putenv(const_cast<char*>(display.c_str()));
        putenv(const_cast<char*>("ORVO_DISPLAY=sdl"));
        execl(demo.c_str(), demo.c_str(), folder.c_str(), "20000", static_cast<char*>(nullptr));
        _exit(127);
    }

    Image presented;
    Image screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (presented.width == 0) presented = ReadPixels(folder / "presented.bin");
        if (presented.width == 0) continue;
        screen = Screenshot(xvfb.Display(), folder / "screen.rgb");
        if (screen.width != 0 && screen.At(kWindowLeft + 300, kWindowTop + 100) == presented.At(300, 100)) break;
    }
    kill(demo_pid, SIGKILL);
    waitpid(demo_pid, nullptr, 0);
    ASSERT_EQ(presented.width, 1200);
    ASSERT_EQ(presented.height, 600);
    ASSERT_EQ(screen.width, kScreenWidth) << "no screenshot";

    const char* look = std::getenv("ORVO_LOOK_DIR");
    const fs::path png = (look && *look ? fs::path(look) : folder) / "e2e-music-lists.png";
    RunCommand("convert -size " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
               " -depth 8 rgb:" + (folder / "screen.rgb").string() + " " + png.string() + " 2>/dev/null");
    int differing = 0;
    for (int y = 0; y < presented.height; ++y) {
        for (int x = 0; x < presented.width; ++x) {
            if (screen.At(kWindowLeft + x, kWindowTop + y) != presented.At(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "screenshot in " << png;
    // The window shows more than its background: rows, texts and the empty texts.
    int drawn = 0;
    for (const std::uint32_t pixel : presented.rgb) drawn += pixel != presented.At(5, 595) ? 1 : 0;
    EXPECT_GT(drawn, 30000);

    // A title wider than its column: one line like a short title's, its ink reaching the column's end
    // and ending in an ellipsis (dots: ink in a few rows only), in the song list and in the queue.
    struct TitleCase {
        const char* list;
        int column_left, column_width;
        int long_top, short_top;  // the tops of the two titles' boxes, 17 high
    };
    for (const TitleCase& c : {TitleCase{"songs", 220 + 20, 200, 10 + 40 - 20 + 10, 10 + 3 * 40 - 20 + 10},
                               TitleCase{"queue", 750 + 20, 300, 10 + 40 + 10, 10 + 2 * 40 + 10}}) {
        const Ink long_title = InkIn(presented, c.column_left, c.long_top, c.column_width, 17, 8);
        const Ink short_title = InkIn(presented, c.column_left, c.short_top, c.column_width, 17, 8);
        ASSERT_GE(short_title.bottom, 0) << c.list;
        ASSERT_GE(long_title.bottom, 0) << c.list;
        EXPECT_LE(long_title.Height(), short_title.Height() + 3) << c.list << ": more than one line";
        EXPECT_GE(long_title.right, c.column_left + c.column_width - 24) << c.list << ": the text stops short";
        EXPECT_LE(long_title.tail_rows, 3) << c.list << ": no ellipsis at the end";
    }
    if (!HasFailure()) fs::remove(folder / "screen.rgb");
}
