// The skinned window on a real X server (Xvfb) through the sdl display backend: a screenshot of the
// screen must show exactly the pixels the window presented (background and caption buttons), at the
// window's place.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWindowLeft = 100;  // where the demo puts its window (screen pixels)
constexpr int kWindowTop = 80;

// Runs a command; returns its exit status (-1 when it could not run).
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& assignment : env) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void Stop(pid_t pid, int signal_number = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal_number);
    waitpid(pid, nullptr, 0);
}

class XvfbDisplay {
  public:
    XvfbDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            // -noreset: a server that resets when its last client leaves writes its number to the pipe
            // again, finds the reading end closed and dies before the screenshot connects.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t got = read(fds[0], buffer, sizeof(buffer) - 1);
        close(fds[0]);
        if (got > 0) m_display = ":" + std::string(buffer, buffer + got - (buffer[got - 1] == '\n' ? 1 : 0));
    }
    ~XvfbDisplay() { Stop(m_pid); }
    const std::string& Name() const { return m_display; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
    std::uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Image Screenshot(const std::string& display, const fs::path& folder) {
    const fs::path file = folder / "screen.rgb";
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
    XvfbDisplay xvfb;
    ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
    const fs::path folder = fs::temp_directory_path() / ("orvo-e2e-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    const std::string demo = std::string(ORVO_BINARY_DIR) + "/bin/skinwindow_demo";
    const pid_t demo_pid = Spawn({demo, folder.string(), "20000"}, {"DISPLAY=" + xvfb.Name(), "ORVO_DISPLAY=sdl"});

    // The demo writes its pixels once it has painted; the screen follows within moments.
    Image presented;
    Image background;
    Image screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (presented.width == 0) {
            presented = ReadPixels(folder / "presented.bin");
            background = ReadPixels(folder / "background.bin");
        }
        if (presented.width == 0) continue;
        screen = Screenshot(xvfb.Name(), folder);
        if (screen.width != 0 && screen.At(kWindowLeft + presented.width / 2, kWindowTop + presented.height / 2) ==
                                     presented.At(presented.width / 2, presented.height / 2)) {
            break;
        }
    }
    // SDL turns SIGTERM into a quit event the demo does not wait for; it is done with.
    Stop(demo_pid, SIGKILL);
    ASSERT_EQ(presented.width, 420);
    ASSERT_EQ(presented.height, 260);
    ASSERT_EQ(background.width, 420);
    ASSERT_EQ(screen.width, kScreenWidth) << "no screenshot";
    RunCommand("convert -size " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
               " -depth 8 rgb:" + (folder / "screen.rgb").string() + " " + (folder / "screen.png").string() +
               " 2>/dev/null");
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
