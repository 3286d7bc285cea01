// The X11 presenter on the test's Xvfb (started by the display tests' environment), through shared
// memory and through plain requests: after each present the window shows exactly the pixels
// presented so far (black where none were), read back on the presenter's own connection.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/X11Presenter.h"
#include "platform/testing/XvfbServer.h"

namespace {

using orvo::display::X11Presenter;

// A picture whose every pixel differs from its neighbours and from other pictures' (`seed`), with a
// top byte that the screen must not show.
std::vector<uint32_t> Pattern(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb =
                ((x * 7 + seed * 40) & 0xFF) << 16 | ((y * 5 + seed * 13) & 0xFF) << 8 | ((x + y + seed) & 0xFF);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                ((x + y) % 3 == 0 ? 0x00000000u : 0x7F000000u) | rgb;
        }
    }
    return pixels;
}

class X11PresenterXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        m_x = XOpenDisplay(nullptr);
        ASSERT_NE(m_x, nullptr);
    }
    void TearDown() override {
        if (m_x) XCloseDisplay(m_x);
    }

    // A mapped window of the default visual at the screen's corner, once the server has mapped it.
    ::Window MakeWindow(int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = StructureNotifyMask;
        attributes.background_pixel = 0;  // what a resize uncovers is black, as a new kept picture
        const ::Window w = XCreateWindow(m_x, DefaultRootWindow(m_x), 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
        XMapWindow(m_x, w);
        XEvent event;
        do {
            XWindowEvent(m_x, w, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
        return w;
    }

    // Every pixel of the window on the screen equals `kept`'s (xRGB; the top byte is not shown).
    ::testing::AssertionResult Shows(::Window w, const std::vector<uint32_t>& kept, int kept_width, int kept_height) {
        const int width = std::min(kept_width, DisplayWidth(m_x, DefaultScreen(m_x)));
        const int height = std::min(kept_height, DisplayHeight(m_x, DefaultScreen(m_x)));
        XImage* image =
            XGetImage(m_x, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return ::testing::AssertionFailure() << "the window cannot be read";
        int wrong = 0;
        char first[96] = "";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long shown = XGetPixel(image, x, y) & 0xFFFFFF;
                const unsigned long want =
                    kept[static_cast<size_t>(y) * static_cast<size_t>(kept_width) + static_cast<size_t>(x)] & 0xFFFFFF;
                if (shown == want) continue;
                if (wrong++ == 0)
                    std::snprintf(first, sizeof first, "(%d, %d) shows %06lx, not %06lx", x, y, shown, want);
            }
        }
        XDestroyImage(image);
        if (wrong == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels differ, the first at " << first;
    }

    Display* m_x = nullptr;
};

TEST_F(X11PresenterXvfbTest, TheWindowShowsExactlyThePixelsPresentedThroughEitherTransport) {
    struct Step {
        const char* what;
        int width, height;        // the window's size
        X11Presenter::Rect rect;  // presented from picture `seed`
        uint32_t seed;
        int repeats;  // presents of the rectangle, each of the next seed
    };
    const Step steps[] = {
        {"the whole window", 64, 48, {0, 0, 64, 48}, 1, 1},
        {"a part", 64, 48, {10, 5, 30, 20}, 2, 1},
        {"a part overlapping the one before", 64, 48, {20, 10, 40, 30}, 3, 1},
        {"a part at the far corner", 64, 48, {63, 47, 64, 48}, 4, 1},
        {"a part after a resize: the rest is black", 1200, 900, {5, 5, 50, 35}, 5, 1},
        {"the whole window, larger than the ring", 1200, 900, {0, 0, 1200, 900}, 6, 1},
        {"a large part, after which the ring comes round", 1200, 900, {0, 0, 500, 400}, 7, 2},
        {"the same part again and again, round the ring several times", 1200, 900, {100, 50, 400, 250}, 9, 60},
    };
    for (const auto transport : {X11Presenter::Transport::SharedMemory, X11Presenter::Transport::Requests}) {
        SCOPED_TRACE(transport == X11Presenter::Transport::SharedMemory ? "shared memory" : "requests");
        const ::Window w = MakeWindow(64, 48);
        std::unique_ptr<X11Presenter> presenter = X11Presenter::Make(m_x, w, transport);
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(presenter->transport(), transport);  // Xvfb on this machine offers MIT-SHM
        EXPECT_TRUE(presenter->Fits(w));
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        for (const Step& step : steps) {
            if (step.width != width || step.height != height) {
                XResizeWindow(m_x, w, static_cast<unsigned>(step.width), static_cast<unsigned>(step.height));
                width = step.width;
                height = step.height;
                shown.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
            }
            for (int i = 0; i < step.repeats; ++i) {
                const std::vector<uint32_t> picture = Pattern(width, height, step.seed + static_cast<uint32_t>(i));
                presenter->Present(w, picture.data(), width, height, step.rect);
                for (int y = step.rect.top; y < step.rect.bottom; ++y) {
                    for (int x = step.rect.left; x < step.rect.right; ++x) {
                        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                        shown[at] = picture[at];
                    }
                }
            }
            EXPECT_TRUE(Shows(w, shown, width, height)) << step.what;
        }
        presenter.reset();
        XDestroyWindow(m_x, w);
        XSync(m_x, False);
    }
}

}  // namespace
