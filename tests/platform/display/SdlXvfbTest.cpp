// The sdl backend on a real X screen (an Xvfb of the test's own): what a window presents is what the
// screen shows, shaped by its region and, for a layered window, by its transparent pixels.
// Set ORVO_SCREENSHOT=<file.png> to keep a picture of the screen.

#include <gtest/gtest.h>

#include <cairo.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <SDL.h>

#include "platform/display/Backend.h"
#include "platform/display/PresentTrace.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Memory.h"
#include "platform/testing/WindowHooks.h"
#include "platform/testing/XvfbServer.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timer.h"
#include "platform/win/TimerWaker.h"
#include "platform/win/User.h"
#include "platform/win/WindowPixels.h"
#include "tests/e2e/XClipboardOwner.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

// SDL's input-method support keeps a D-Bus buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

using orvo::testing::PumpMessages;

std::vector<MSG> s_seen;
std::function<void(HWND, UINT, WPARAM, LPARAM)> s_on_message;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    s_seen.push_back(MSG{hwnd, msg, wp, lp, 0, {}});
    if (s_on_message) s_on_message(hwnd, msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Pumps (real time, at most five seconds) until the window has received `msg` `count` times.
bool PumpUntil(HWND hwnd, UINT msg, size_t count = 1) {
    for (int i = 0; i < 500; ++i) {
        PumpMessages();
        const auto seen = std::count_if(s_seen.begin(), s_seen.end(),
                                        [&](const MSG& m) { return m.hwnd == hwnd && m.message == msg; });
        if (static_cast<size_t>(seen) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The screen's pixel at (x, y) as 0xRRGGBB, read over the connection.
unsigned long RootPixel(Display* x11, int x, int y) {
    XSync(x11, False);
    XImage* image = XGetImage(x11, DefaultRootWindow(x11), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEAD;
    const unsigned long px = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return px;
}

// A top-down 32-bpp section in a memory DC.
struct Section : orvo::gdi::test::Canvas {
    Section(int w, int h) : Canvas(w, h, orvo::gdi::test::Rows::TopDown) {}
    void Fill(int x0, int y0, int x1, int y1, uint32_t bgra) {
        for (int y = y0; y < y1; ++y) std::fill(bits + y * width + x0, bits + y * width + x1, bgra);
    }
};

// One server for the whole process: the display backend keeps its connection until the process ends.
// The backend traces its presents into a file of the process's own (it reads the variable once).
class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        s_trace = "/tmp/orvo-present-trace-" + std::to_string(::getpid()) + ".txt";
        ::setenv(orvo::display::kPresentTraceVariable, s_trace.c_str(), 1);
        if (orvo::testing::FindXvfb().empty() || !s_server.Start(640, 480)) return;
        s_server.UseForThisProcess();
        s_ready = orvo::display::Choose("sdl");
    }
    void TearDown() override { std::remove(s_trace.c_str()); }
    static orvo::testing::XvfbServer s_server;
    static bool s_ready;
    static std::string s_trace;
};
orvo::testing::XvfbServer XvfbEnvironment::s_server;
bool XvfbEnvironment::s_ready = false;
std::string XvfbEnvironment::s_trace;
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class SdlXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(XvfbEnvironment::s_ready) << "Xvfb or the sdl backend did not start";
        m_x = XOpenDisplay(XvfbEnvironment::s_server.Display().c_str());
        ASSERT_NE(m_x, nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"Test.Sdl";
        RegisterClassExW(&wc);
        s_seen.clear();
        s_on_message = nullptr;
    }
    void TearDown() override {
        if (const char* shot = std::getenv("ORVO_SCREENSHOT"); shot && m_x) Screenshot(shot);
        for (HWND h : m_windows) DestroyWindow(h);
        PumpMessages();
        if (m_x) XCloseDisplay(m_x);
    }
    HWND Show(int x, int y, int w, int h, DWORD ex = 0) {
        HWND hwnd =
            CreateWindowExW(ex, u"Test.Sdl", u"sdl test", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        PumpMessages();
        return hwnd;
    }
    // Whether the screen's pixel comes to show `rgb` (0xRRGGBB) within five seconds. Windows
    // uncovered by a shape repaint on the server's Expose events, which arrive a moment later, so the
    // messages are handled while it waits.
    ::testing::AssertionResult ScreenShows(int x, int y, unsigned long rgb) {
        unsigned long px = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            PumpMessages();
            if ((px = RootPixel(m_x, x, y)) == rgb) return ::testing::AssertionSuccess();
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        char text[96];
        std::snprintf(text, sizeof text, "the screen at (%d, %d) shows %06lx, not %06lx", x, y, px, rgb);
        return ::testing::AssertionFailure() << text;
    }
    void Screenshot(const char* path) {
        XSync(m_x, False);
        const int w = DisplayWidth(m_x, 0), h = DisplayHeight(m_x, 0);
        XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!image) return;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
        const int stride = cairo_image_surface_get_stride(s) / 4;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) data[y * stride + x] = static_cast<uint32_t>(XGetPixel(image, x, y));
        }
        cairo_surface_mark_dirty(s);
        cairo_surface_write_to_png(s, path);
        cairo_surface_destroy(s);
        XDestroyImage(image);
    }

    static const orvo::testing::XvfbServer& XvfbServer() { return XvfbEnvironment::s_server; }

    Display* m_x = nullptr;
    std::vector<HWND> m_windows;
};

TEST_F(SdlXvfbTest, AWindowShowsWhatIsBlittedIntoItsDc) {
    HWND hwnd = Show(50, 40, 200, 120);
    Section src(200, 120);
    src.Fill(0, 0, 100, 120, 0xFFFF0000);    // red
    src.Fill(100, 0, 200, 120, 0xFF0000FF);  // blue
    ASSERT_TRUE(BitBlt(GetDC(hwnd), 0, 0, 200, 120, src.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(ScreenShows(60, 50, 0xFF0000u));
    EXPECT_TRUE(ScreenShows(240, 150, 0x0000FFu));
    EXPECT_TRUE(ScreenShows(300, 300, 0x000000u));  // outside: the black root

    // Moving the window moves its pixels; hiding it uncovers the root.
    MoveWindow(hwnd, 300, 200, 200, 120, TRUE);
    EXPECT_TRUE(ScreenShows(310, 210, 0xFF0000u));
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_TRUE(ScreenShows(310, 210, 0x000000u));
}

// A picture whose every pixel differs from its neighbours and from other seeds' pictures.
void FillPattern(Section& section, uint32_t seed) {
    for (int y = 0; y < section.height; ++y) {
        for (int x = 0; x < section.width; ++x) {
            section.bits[y * section.width + x] = 0xFF000000u | ((x * 7 + seed * 40) & 0xFF) << 16 |
                                                  ((y * 5 + seed * 13) & 0xFF) << 8 | ((x + y + seed) & 0xFF);
        }
    }
}

// The screen comes to show exactly the window's own pixels over its whole rectangle, within five
// seconds (the server may take the presents a moment after the program sent them).
::testing::AssertionResult ShowsItsPixels(Display* x11, HWND hwnd) {
    std::string why;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        PumpMessages();
        RECT r{};
        GetWindowRect(hwnd, &r);
        orvo::win::WindowPixels own;
        if (!orvo::win::GetWindowPixels(hwnd, &own)) return ::testing::AssertionFailure() << "no window pixels";
        XSync(x11, False);
        XImage* image = XGetImage(x11, DefaultRootWindow(x11), r.left, r.top, static_cast<unsigned>(own.width),
                                  static_cast<unsigned>(own.height), AllPlanes, ZPixmap);
        int wrong = 0;
        char first[96] = "";
        for (int y = 0; image && y < own.height; ++y) {
            for (int x = 0; x < own.width; ++x) {
                const unsigned long shown = XGetPixel(image, x, y) & 0xFFFFFF;
                const unsigned long want = own.data[y * own.width + x] & 0xFFFFFF;
                if (shown != want && wrong++ == 0) {
                    std::snprintf(first, sizeof first, "(%d, %d) shows %06lx, not %06lx", x, y, shown, want);
                }
            }
        }
        if (image) XDestroyImage(image);
        if (image && wrong == 0) return ::testing::AssertionSuccess();
        why = image ? std::to_string(wrong) + " pixels differ, the first at " + first : "the screen cannot be read";
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionFailure() << why;
}

// What the screen shows of a window is its pixels exactly, after whole and partial blits, a
// resize, a show after a hide (with pixels drawn while hidden) and the uncovering of a part.
TEST_F(SdlXvfbTest, TheScreenShowsExactlyTheWindowsPixels) {
    HWND hwnd = Show(40, 30, 120, 90);
    Section picture(160, 110);
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const auto blit = [&](int x, int y, int w, int h, uint32_t seed) {
        FillPattern(picture, seed);
        ASSERT_TRUE(BitBlt(GetDC(hwnd), x, y, w, h, picture.dc, x, y, SRCCOPY));
    };
    ::Window cover = 0;
    const Step steps[] = {
        {"the whole window", [&] { blit(0, 0, 120, 90, 1); }},
        {"a part", [&] { blit(10, 10, 40, 30, 2); }},
        {"an overlapping part and the far corner",
         [&] {
             blit(30, 20, 40, 30, 3);
             blit(119, 89, 1, 1, 4);
         }},
        {"a resize", [&] { MoveWindow(hwnd, 40, 30, 160, 110, TRUE); }},
        {"the resized window in parts",
         [&] {
             blit(0, 0, 160, 50, 5);
             blit(0, 50, 160, 60, 6);
         }},
        {"a show after a hide, drawn while hidden",
         [&] {
             ShowWindow(hwnd, SW_HIDE);
             PumpMessages();
             blit(20, 20, 100, 60, 7);
             ShowWindow(hwnd, SW_SHOW);
         }},
        {"a part uncovered",
         [&] {
             XSetWindowAttributes attributes{};
             attributes.override_redirect = True;
             attributes.background_pixel = 0x00FF00;
             cover = XCreateWindow(m_x, DefaultRootWindow(m_x), 60, 50, 80, 60, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
             XMapRaised(m_x, cover);
             XFlush(m_x);
             ASSERT_TRUE(ScreenShows(100, 80, 0x00FF00u));
             XDestroyWindow(m_x, cover);
             XFlush(m_x);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(ShowsItsPixels(m_x, hwnd)) << step.what;
    }
}

TEST_F(SdlXvfbTest, RegionsAndTransparentLayeredPixelsCutTheWindow) {
    HWND below = Show(0, 0, 300, 200);
    Section red(300, 200);
    red.Fill(0, 0, 300, 200, 0xFFFF0000);
    BitBlt(GetDC(below), 0, 0, 300, 200, red.dc, 0, 0, SRCCOPY);

    HWND rounded = Show(10, 10, 100, 100);
    SetWindowRgn(rounded, CreateRoundRectRgn(0, 0, 100, 100, 60, 60), TRUE);
    Section green(100, 100);
    green.Fill(0, 0, 100, 100, 0xFF00FF00);
    BitBlt(GetDC(rounded), 0, 0, 100, 100, green.dc, 0, 0, SRCCOPY);
    EXPECT_TRUE(ScreenShows(60, 60, 0x00FF00u));
    EXPECT_TRUE(ScreenShows(11, 11, 0xFF0000u));  // the cut corner shows the window below

    HWND layered = Show(150, 10, 100, 100, WS_EX_LAYERED);
    Section image(100, 100);
    image.Fill(0, 0, 100, 100, 0xFF0000FF);
    image.Fill(0, 0, 50, 50, 0x00000000);  // a fully transparent quarter
    SIZE size{100, 100};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, image.dc, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_TRUE(ScreenShows(220, 80, 0x0000FFu));
    EXPECT_TRUE(ScreenShows(160, 20, 0xFF0000u));
}

// A layered window's holes (its fully transparent pixels) follow a present of a part of its image,
// to the part's first and last column: a hole shows the window below, filled again the window. A
// present that moves no hole leaves them all where they were, and a part given while the window is
// hidden shows its holes in the first picture after the window is shown again.
TEST_F(SdlXvfbTest, ALayeredWindowsHolesFollowAPresentOfAPart) {
    HWND below = Show(300, 250, 200, 120);
    Section red(200, 120);
    red.Fill(0, 0, 200, 120, 0xFFFF0000);
    BitBlt(GetDC(below), 0, 0, 200, 120, red.dc, 0, 0, SRCCOPY);
    HWND layered = Show(310, 260, 100, 80, WS_EX_LAYERED);
    Section image(100, 80);
    SIZE size{100, 80};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    struct Probe {
        int x, y;  // window coordinates
        unsigned long rgb;
    };
    struct Step {
        const char* what;
        RECT part;  // filled with `fill` and given to the window again
        uint32_t fill;
        std::vector<Probe> probes;
        bool while_hidden = false;  // given while the window is hidden, then shown again
    };
    // Parts compared in runs of 16 pixels and a tail: 21 wide (both), 16 (a run alone), 5 (a tail alone).
    const Step steps[] = {
        {"the whole image", {0, 0, 100, 80}, 0xFF0000FF, {{50, 40, 0x0000FF}}},
        {"a hole in a part",
         {40, 30, 61, 40},
         0x00000000,
         {{40, 35, 0xFF0000}, {52, 35, 0xFF0000}, {60, 35, 0xFF0000}, {61, 35, 0x0000FF}, {39, 35, 0x0000FF}}},
        {"the part filled again",
         {40, 30, 61, 40},
         0xFF00FF00,
         {{40, 35, 0x00FF00}, {56, 35, 0x00FF00}, {60, 35, 0x00FF00}}},
        {"a hole in a part 16 wide",
         {20, 50, 36, 60},
         0x00000000,
         {{20, 55, 0xFF0000}, {35, 55, 0xFF0000}, {36, 55, 0x0000FF}}},
        {"a hole in a part 5 wide",
         {70, 50, 75, 60},
         0x00000000,
         {{70, 55, 0xFF0000}, {74, 55, 0xFF0000}, {75, 55, 0x0000FF}}},
        {"an opaque part in another colour",
         {0, 0, 30, 20},
         0xFF00FFFF,
         {{10, 10, 0x00FFFF}, {20, 55, 0xFF0000}, {72, 55, 0xFF0000}, {50, 35, 0x00FF00}}},
        {"a hole after a present that moved none",
         {0, 70, 10, 80},
         0x00000000,
         {{5, 75, 0xFF0000}, {10, 75, 0x0000FF}, {10, 10, 0x00FFFF}}},
        {"a hole given while hidden",
         {80, 0, 100, 10},
         0x00000000,
         {{90, 5, 0xFF0000}, {5, 75, 0xFF0000}, {79, 5, 0x0000FF}},
         true},
        {"an opaque part in another colour once shown again",
         {0, 0, 30, 20},
         0xFFFFFF00,
         {{10, 10, 0xFFFF00}, {90, 5, 0xFF0000}, {20, 55, 0xFF0000}}},
        // Single columns, side by side and at the rows' ends.
        {"a hole one pixel wide on column 8",
         {8, 62, 9, 68},
         0x00000000,
         {{8, 65, 0xFF0000}, {7, 65, 0x0000FF}, {9, 65, 0x0000FF}}},
        {"a hole one pixel wide on column 7",
         {7, 62, 8, 68},
         0x00000000,
         {{7, 65, 0xFF0000}, {8, 65, 0xFF0000}, {6, 65, 0x0000FF}, {9, 65, 0x0000FF}}},
        {"a hole one pixel wide on the first column",
         {0, 62, 1, 68},
         0x00000000,
         {{0, 65, 0xFF0000}, {1, 65, 0x0000FF}, {7, 65, 0xFF0000}}},
        {"a hole one pixel wide on the last column",
         {99, 62, 100, 68},
         0x00000000,
         {{99, 65, 0xFF0000}, {98, 65, 0x0000FF}, {0, 65, 0xFF0000}}},
    };
    for (const Step& step : steps) {
        if (step.while_hidden) {
            ShowWindow(layered, SW_HIDE);
            PumpMessages();
        }
        image.Fill(step.part.left, step.part.top, step.part.right, step.part.bottom, step.fill);
        ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, image.dc, &origin, 0, &blend, ULW_ALPHA))
            << step.what;
        if (step.while_hidden) ShowWindow(layered, SW_SHOW);
        for (const Probe& probe : step.probes) {
            EXPECT_TRUE(ScreenShows(310 + probe.x, 260 + probe.y, probe.rgb)) << step.what << " at " << probe.x;
        }
    }
}

TEST_F(SdlXvfbTest, TheClipboardGoesThroughTheDesktop) {
    const std::u16string text = u"歌词 lyrics";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() * 2 + 2);
    std::memcpy(GlobalLock(block), text.data(), text.size() * 2);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    CloseClipboard();
    char* desktop = SDL_GetClipboardText();
    ASSERT_NE(desktop, nullptr);
    EXPECT_STREQ(desktop, "\xe6\xad\x8c\xe8\xaf\x8d lyrics");
    SDL_free(desktop);
    SDL_SetClipboardText("from elsewhere");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), u"from elsewhere");
    GlobalUnlock(got);
    CloseClipboard();
}

TEST_F(SdlXvfbTest, AnotherClientsClipboardTextArrivesWholeHoweverLarge) {
    struct Case {
        const char* what;
        size_t size;  // bytes of UTF-8
        int incremental;
    };
    for (const Case& c : {Case{"in one piece", 10 * 1024, 0}, Case{"incrementally", 1024 * 1024, 1}}) {
        // ASCII with a Chinese character every 1000 bytes, so that parts end inside characters.
        std::string text;
        while (text.size() < c.size) text += text.size() % 1000 < 997 ? "x" : "歌";
        orvo::test::XClipboardOwner owner;
        ASSERT_TRUE(owner.Start(XvfbServer().Display(), text)) << c.what;
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE got = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(got, nullptr) << c.what;
        const std::u16string pasted(static_cast<const char16_t*>(GlobalLock(got)));
        GlobalUnlock(got);
        CloseClipboard();
        EXPECT_EQ(pasted.size(), orvo::cp::Utf8ToWide(text).size()) << c.what;
        EXPECT_TRUE(pasted == orvo::cp::Utf8ToWide(text)) << c.what;
        EXPECT_EQ(owner.ServedIncrementally(), c.incremental) << c.what;
    }
}

TEST_F(SdlXvfbTest, AnOwnerThatSendsSlowlyIsGivenUpAtTheReadsDeadline) {
    // Twelve parts, each 1.6 s after it was asked for: no single wait is long, the whole is 19 s.
    std::string text(12 * 4096, 'z');
    orvo::test::XClipboardOwner owner;
    ASSERT_TRUE(owner.Start(XvfbServer().Display(), text, 4096, 1600));
    const std::string log = "/tmp/orvo-slow-clipboard-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(log.c_str());
    orvo::SetLogTarget(log);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "nothing pasted from a transfer that did not end";
    CloseClipboard();
    orvo::SetLogTarget("");
    EXPECT_EQ(owner.ServedIncrementally(), 0) << "the read ended before the owner's last part";
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(lines.str().find("of an incremental text within 3000 ms; not read on"), std::string::npos) << lines.str();
}

TEST_F(SdlXvfbTest, AnXProtocolErrorIsLoggedAndTheProcessGoesOn) {
    const std::string log = "/tmp/orvo-x-error-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(log.c_str());
    orvo::SetLogTarget(log);
    // A request naming a window that does not exist, on a connection of the process's own.
    XMapWindow(m_x, static_cast<Window>(0x7FFFFF1));
    XSync(m_x, False);
    orvo::SetLogTarget("");
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(lines.str().find("x11: protocol error ignored: BadWindow"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("resource 0x7fffff1"), std::string::npos) << lines.str();
}

// The window among the root's children at (x, y) with the size w x h; 0 when there is none.
Window ScreenWindowAt(Display* x11, int x, int y, int w, int h) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x11, DefaultRootWindow(x11), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(x11, children[i], &a) && a.x == x && a.y == y && a.width == w && a.height == h) {
            found = children[i];
        }
    }
    if (children) XFree(children);
    return found;
}

// The window's _NET_WM_NAME as its UTF-8 bytes; empty when it has none.
std::string NetWmName(Display* x11, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(x11, window, XInternAtom(x11, "_NET_WM_NAME", False), 0, 1 << 16, False,
                           XInternAtom(x11, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return name;
}

// What taskbars and docks read as the window's name is always its current title, whatever characters
// the title holds (a letter with a combining accent, as some systems store file names, made Xlib's
// conversion fail and left the previous title there).
TEST_F(SdlXvfbTest, TheDesktopNameOfAWindowIsAlwaysItsCurrentTitle) {
    HWND hwnd = Show(70, 60, 120, 80);
    Window window = 0;
    for (int i = 0; i < 500 && !window; ++i) {
        PumpMessages();
        window = ScreenWindowAt(m_x, 70, 60, 120, 80);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(window, 0u) << "the window is not on the screen";
    for (const char* title : {"Café", "Cafe\xCC\x81",
                              "se\xCC\x81"
                              "ance 2",
                              "正在播放 ♪", "שלום עולם", "Ǆ😀 o\xCC\x88\xCC\x81", "Orvo player"}) {
        ASSERT_TRUE(SetWindowTextW(hwnd, orvo::cp::Utf8ToWide(title).c_str()));
        std::string shown;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((shown = NetWmName(m_x, window)) != title && std::chrono::steady_clock::now() < end) {
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(shown, title);
    }
    // Programs that read only the old name find the last title there.
    char* old_name = nullptr;
    ASSERT_TRUE(XFetchName(m_x, window, &old_name) && old_name);
    EXPECT_STREQ(old_name, "Orvo player");
    XFree(old_name);
}

// What the timer of the box test does while the box's own loop runs.
std::function<void()> s_during_box;
void DuringBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (s_during_box) s_during_box();
}

TEST_F(SdlXvfbTest, AMessageBoxIsAModalWindowOfTheLayerThatEndsWithItsOwner) {
    HWND owner = Show(50, 50, 300, 200);
    const KeyCode enter = XKeysymToKeycode(m_x, XK_Return);
    struct Case {
        const char* what;
        UINT type;
        std::function<void()> act;  // run once the box is up
        int answer;
        bool owner_lives;
        bool quit_left;
    };
    const Case cases[] = {
        {"Enter presses the default button", MB_OKCANCEL | MB_DEFBUTTON2,
         [&] {
             XTestFakeKeyEvent(m_x, enter, True, CurrentTime);
             XTestFakeKeyEvent(m_x, enter, False, CurrentTime);
             XFlush(m_x);
         },
         IDCANCEL, true, false},
        {"the loop asked to end", MB_YESNO, [] { PostQuitMessage(3); }, IDNO, true, true},
        {"the owner destroyed", MB_OK, [&] { DestroyWindow(owner); }, IDOK, false, false},
    };
    for (const Case& c : cases) {
        bool box_seen = false;
        bool owner_disabled = false;
        s_during_box = [&] {
            box_seen = FindWindowA(nullptr, orvo::cp::Utf8ToAnsi("盒子").c_str()) != nullptr;
            owner_disabled = !IsWindowEnabled(owner);
            c.act();
        };
        SetTimer(nullptr, 0, 100, &DuringBox);
        EXPECT_EQ(MessageBoxW(owner, u"第一行\n第二行", u"盒子", c.type), c.answer) << c.what;
        EXPECT_TRUE(box_seen) << c.what;
        EXPECT_TRUE(owner_disabled) << c.what << ": the owner took input while the box was up";
        EXPECT_EQ(FindWindowA(nullptr, orvo::cp::Utf8ToAnsi("盒子").c_str()), nullptr) << c.what;
        EXPECT_EQ(IsWindow(owner) != FALSE, c.owner_lives) << c.what;
        if (c.owner_lives) {
            EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        }
        MSG quit{};
        EXPECT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.quit_left) << c.what;
        if (c.quit_left) {
            EXPECT_EQ(quit.wParam, 3u) << c.what;
        }
    }
    s_during_box = nullptr;
}

TEST_F(SdlXvfbTest, ScreenInputBecomesWindowMessages) {
    HWND hwnd = Show(100, 100, 200, 150);
    s_seen.clear();
    XTestFakeMotionEvent(m_x, -1, 150, 130, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);  // a double click (the class has CS_DBLCLKS)
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XFlush(m_x);
    ASSERT_TRUE(PumpUntil(hwnd, WM_LBUTTONDBLCLK));
    for (const MSG& m : s_seen) {
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 50);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 30);
        }
    }
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 130);

    // Keys go to the focus window (the pointer's window, for a server without a window manager).
    ASSERT_EQ(GetFocus(), hwnd);
    const KeyCode a = XKeysymToKeycode(m_x, XK_a);
    const KeyCode back = XKeysymToKeycode(m_x, XK_BackSpace);
    for (KeyCode k : {a, back}) {
        XTestFakeKeyEvent(m_x, k, True, CurrentTime);
        XTestFakeKeyEvent(m_x, k, False, CurrentTime);
    }
    XFlush(m_x);
    ASSERT_TRUE(PumpUntil(hwnd, WM_KEYUP, 2) && PumpUntil(hwnd, WM_CHAR, 2));
    std::vector<WPARAM> keys, chars;
    for (const MSG& m : s_seen) {
        if (m.message == WM_KEYDOWN) keys.push_back(m.wParam);
        if (m.message == WM_CHAR) chars.push_back(m.wParam);
    }
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A', VK_BACK}));
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'a', 8}));
}

// A program that falls behind its input: a click, a wheel notch and a move all happen before it reads
// any of them, and the pointer has gone on since. Each still arrives where it happened.
TEST_F(SdlXvfbTest, InputArrivesWhereItHappenedNotWhereThePointerHasGoneSince) {
    HWND hwnd = Show(100, 100, 200, 150);
    s_seen.clear();
    XTestFakeMotionEvent(m_x, -1, 150, 130, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XTestFakeButtonEvent(m_x, 5, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 5, False, CurrentTime);
    XTestFakeMotionEvent(m_x, -1, 170, 140, CurrentTime);
    XTestFakeMotionEvent(m_x, -1, 280, 230, CurrentTime);
    XSync(m_x, False);  // all of it is on the server before the program reads a thing
    struct Where {
        UINT message;
        int x, y;
    };
    std::vector<Where> where;
    const auto at_last_place = [&] {
        where.clear();
        for (const MSG& m : s_seen) {
            if (m.hwnd == hwnd && (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP ||
                                   m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEMOVE)) {
                where.push_back({m.message, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
            }
        }
        return !where.empty() && where.back().message == WM_MOUSEMOVE && where.back().x == 180 && where.back().y == 130;
    };
    for (int i = 0; i < 500 && !at_last_place(); ++i) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(at_last_place()) << "the last move is not at the pointer's last place";
    // Moves merge as they queue up, so some may be left out; none is anywhere the pointer was not.
    for (const Where& w : where) {
        if (w.message != WM_MOUSEMOVE) continue;
        EXPECT_TRUE((w.x == 50 && w.y == 30) || (w.x == 70 && w.y == 40) || (w.x == 180 && w.y == 130))
            << "a move at (" << w.x << ", " << w.y << ")";
    }
    const auto first = [&](UINT message) {
        const auto it = std::find_if(where.begin(), where.end(), [&](const Where& w) { return w.message == message; });
        return it == where.end() ? POINT{-1, -1} : POINT{it->x, it->y};
    };
    EXPECT_EQ(first(WM_LBUTTONDOWN).x, 50);
    EXPECT_EQ(first(WM_LBUTTONDOWN).y, 30);
    EXPECT_EQ(first(WM_LBUTTONUP).x, 50);
    EXPECT_EQ(first(WM_LBUTTONUP).y, 30);
    EXPECT_EQ(first(WM_MOUSEWHEEL).x, 150);  // the wheel's place is in screen coordinates
    EXPECT_EQ(first(WM_MOUSEWHEEL).y, 130);
}

// GetMessage waiting on the desktop with nothing queued is woken by each source on its own: the
// server's input, a post from another thread, the window's timer and another thread's raise of a quiet
// timer (the wait watches the alarm of its beat). A lost wake-up would leave the loop waiting until the
// guard's post, five seconds later.
TEST_F(SdlXvfbTest, AWaitingMessageLoopWakesForInputAnotherThreadsPostAndATimer) {
    HWND hwnd = Show(100, 100, 200, 150);
    constexpr UINT kPosted = WM_APP + 1, kGuard = WM_APP + 2;
    UINT_PTR quiet_id = 0;
    std::shared_ptr<orvo::win::TimerWaker> waker;
    struct Case {
        const char* name;
        UINT expected;
        std::function<void()> cause;        // run on another thread while the loop waits or is about to
        std::function<void()> before = {};  // run on the loop's thread first
    };
    const Case cases[] = {
        {"input", WM_MOUSEMOVE,
         [&] {
             XTestFakeMotionEvent(m_x, -1, 160, 140, CurrentTime);
             XFlush(m_x);
         }},
        {"post", kPosted, [&] { PostMessageW(hwnd, kPosted, 0, 0); }},
        {"timer", WM_TIMER, [&] { SetTimer(hwnd, 7, 30, nullptr); }},
        {"a quiet timer's raise", WM_TIMER, [&] { waker->Raise(); },
         [&] {
             quiet_id = SetTimer(nullptr, 0, 10, nullptr);
             waker = orvo::win::QuietTimer(quiet_id, 1'000'000);
             ASSERT_NE(waker, nullptr);
         }},
        // The post ends the wait; the input comes while the loop handles it, after the wait's poll.
        {"input right after another thread's post", WM_MOUSEMOVE,
         [&] {
             PostMessageW(hwnd, kPosted, 0, 0);
             XTestFakeMotionEvent(m_x, -1, 170, 130, CurrentTime);
             XFlush(m_x);
         }},
    };
    XTestFakeMotionEvent(m_x, -1, 120, 120, CurrentTime);
    XFlush(m_x);
    ASSERT_TRUE(PumpUntil(hwnd, WM_MOUSEMOVE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PumpMessages();
        std::mutex mutex;
        std::condition_variable done_changed;
        bool done = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (!done_changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; }))
                PostMessageW(hwnd, kGuard, 0, 0);
        });
        if (c.before) c.before();
        // SetTimer belongs to the window's own thread; the other causes come from another one.
        std::thread cause;
        if (c.expected == WM_TIMER && !c.before) {
            c.cause();
        } else {
            cause = std::thread(c.cause);
        }
        MSG m{};
        while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != c.expected && m.message != kGuard)
            DispatchMessageW(&m);
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        done_changed.notify_all();
        guard.join();
        if (cause.joinable()) cause.join();
        KillTimer(hwnd, 7);
        if (quiet_id != 0) KillTimer(nullptr, std::exchange(quiet_id, 0));
        EXPECT_EQ(m.message, c.expected);
    }
}

TEST_F(SdlXvfbTest, TheCaptionMoveLoopMovesTheScreenWindow) {
    HWND hwnd = Show(100, 100, 200, 150);
    Section fill(200, 150);
    fill.Fill(0, 0, 200, 150, 0xFF00FF00);
    BitBlt(GetDC(hwnd), 0, 0, 200, 150, fill.dc, 0, 0, SRCCOPY);
    bool looped = false;
    std::atomic<bool> in_loop{false};
    s_on_message = [&](HWND h, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_ENTERSIZEMOVE) in_loop = true;
        if (msg == WM_LBUTTONDOWN && !looped) {
            looped = true;
            SendMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);  // returns after the release
        }
    };
    const std::string display = XvfbServer().Display();
    std::thread user([display, &in_loop] {
        Display* x = XOpenDisplay(display.c_str());
        // Each step once the one before has shown (at most five seconds each): the loop has begun, and
        // the window's far corner has followed the pointer to its place.
        const auto wait_for = [](const std::function<bool()>& shown) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!shown() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        wait_for([&in_loop] { return in_loop.load(); });
        XTestFakeMotionEvent(x, -1, 150, 140, CurrentTime);
        XFlush(x);
        wait_for([x] { return RootPixel(x, 335, 275) == 0x00FF00u; });  // moved by (+40, +30)
        XTestFakeMotionEvent(x, -1, 190, 170, CurrentTime);
        XFlush(x);
        wait_for([x] { return RootPixel(x, 375, 305) == 0x00FF00u; });
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
        XCloseDisplay(x);
    });
    XTestFakeMotionEvent(m_x, -1, 110, 110, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XFlush(m_x);
    ASSERT_TRUE(PumpUntil(hwnd, WM_EXITSIZEMOVE));
    user.join();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 180);  // moved with the pointer: (+80, +60)
    EXPECT_EQ(r.top, 160);
    EXPECT_TRUE(ScreenShows(185, 165, 0x00FF00u));
    EXPECT_TRUE(ScreenShows(105, 105, 0x000000u));
}

struct TraceLine {
    long long ns = 0;
    RECT rect{};
    std::string class_name;
};

// The present trace's lines of the test's window class, in order, once the lines the process holds
// are written out (as its end writes them).
std::vector<TraceLine> TraceLinesOfTestWindows() {
    if (orvo::display::PresentTrace* trace = orvo::display::PresentTrace::OfProcess()) trace->Write();
    std::ifstream in(XvfbEnvironment::s_trace);
    std::vector<TraceLine> lines;
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        TraceLine line;
        fields >> line.ns >> line.rect.left >> line.rect.top >> line.rect.right >> line.rect.bottom;
        std::getline(fields >> std::ws, line.class_name);
        if (line.class_name == "Test.Sdl") lines.push_back(line);
    }
    return lines;
}

// One trace line per present of a top-level window: the monotonic time it went to the screen, the
// rectangle presented and the window's class, in present order.
TEST_F(SdlXvfbTest, ThePresentTraceNamesEachPresentsTimeRectangleAndClass) {
    const auto monotonic_ns = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    };
    const size_t before_count = TraceLinesOfTestWindows().size();
    const long long before = monotonic_ns();
    HWND hwnd = Show(20, 20, 200, 100);
    Section src(200, 100);
    src.Fill(0, 0, 200, 100, 0xFF00FF00);
    ASSERT_TRUE(BitBlt(GetDC(hwnd), 0, 0, 200, 100, src.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(GetDC(hwnd), 10, 20, 30, 40, src.dc, 0, 0, SRCCOPY));
    const long long after = monotonic_ns();

    const std::vector<TraceLine> lines = TraceLinesOfTestWindows();
    ASSERT_GE(lines.size(), before_count + 2);
    for (size_t i = before_count; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].ns, before);
        EXPECT_LE(lines[i].ns, after);
        if (i > before_count) {
            EXPECT_GE(lines[i].ns, lines[i - 1].ns);
        }
    }
    // The last two are the blits: the whole window, then only the rectangle that changed.
    const TraceLine& whole = lines[lines.size() - 2];
    const TraceLine& part = lines.back();
    EXPECT_EQ(whole.rect.left, 0);
    EXPECT_EQ(whole.rect.top, 0);
    EXPECT_EQ(whole.rect.right, 200);
    EXPECT_EQ(whole.rect.bottom, 100);
    EXPECT_EQ(part.rect.left, 10);
    EXPECT_EQ(part.rect.top, 20);
    EXPECT_EQ(part.rect.right, 40);
    EXPECT_EQ(part.rect.bottom, 60);
}

// A layered window given its image again presents only the pixels that changed, and nothing when none
// did; the screen shows the change.
TEST_F(SdlXvfbTest, ALayeredWindowPresentsOnlyTheRectangleThatChanged) {
    HWND hwnd = Show(300, 300, 120, 80, WS_EX_LAYERED);
    Section image(120, 80);
    image.Fill(0, 0, 120, 80, 0xFF0000FF);
    SIZE size{120, 80};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, image.dc, &origin, 0, &blend, ULW_ALPHA));
    const size_t first = TraceLinesOfTestWindows().size();
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, image.dc, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(TraceLinesOfTestWindows().size(), first);

    image.Fill(10, 20, 30, 25, 0xFF00FF00);
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, image.dc, &origin, 0, &blend, ULW_ALPHA));
    const std::vector<TraceLine> lines = TraceLinesOfTestWindows();
    ASSERT_EQ(lines.size(), first + 1);
    EXPECT_EQ(lines.back().rect.left, 10);
    EXPECT_EQ(lines.back().rect.top, 20);
    EXPECT_EQ(lines.back().rect.right, 30);
    EXPECT_EQ(lines.back().rect.bottom, 25);
    EXPECT_TRUE(ScreenShows(315, 322, 0x00FF00u));
    EXPECT_TRUE(ScreenShows(315, 330, 0x0000FFu));
}

}  // namespace
