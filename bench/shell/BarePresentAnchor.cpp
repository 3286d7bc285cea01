// The floor under the player's CPU time while its window shows a playing song: a bare Xlib program
// that draws nothing and only wakes and presents as often and as much as the player did, the way the
// display backend presents (MIT-SHM image, XShmPutImage, XFlush; a plain XPutImage where the server
// has no shared memory). It shows a 1000 x 600 window, then presents `pixels` pixels (rows of 998, the
// waveform's width) `per second` times a second, each at its own wake, until killed or `seconds` have
// passed. It writes "presenting" on standard output once the window is shown.
// Usage: bare_present_anchor <per second> <pixels> <seconds>. Exit code 0, or 1 on failure.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kRowWidth = 998;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_present_anchor <per second> <pixels> <seconds>\n");
        return 1;
    }
    const double per_second = std::atof(argv[1]);
    const double pixels = std::atof(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (!(per_second > 0) || !(pixels >= 1) || !(seconds > 0)) {
        std::fprintf(stderr, "bare_present_anchor: the rate, pixels and seconds must be positive\n");
        return 1;
    }
    const int rows = std::clamp(static_cast<int>(std::lround(pixels / kRowWidth)), 1, kHeight);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bare_present_anchor: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight, 0xFF336699u);

    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    if (XShmQueryExtension(display)) {
        image = XShmCreateImage(display, DefaultVisual(display, screen),
                                static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr, &segment,
                                kRowWidth, static_cast<unsigned>(rows));
        if (image) {
            segment.shmid =
                shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * rows, IPC_CREAT | 0600);
            void* memory = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (memory == reinterpret_cast<void*>(-1)) {
                XDestroyImage(image);
                image = nullptr;
            } else {
                segment.shmaddr = image->data = static_cast<char*>(memory);
                segment.readOnly = False;
                XShmAttach(display, &segment);
                XSync(display, False);
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
        }
    }
    XImage* plain = nullptr;
    if (!image) {
        plain =
            XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                         ZPixmap, 0, reinterpret_cast<char*>(picture.data()), kWidth, kHeight, 32, kWidth * 4);
        if (!plain) {
            std::fprintf(stderr, "bare_present_anchor: no X image\n");
            return 1;
        }
    }
    XSync(display, False);
    std::printf("presenting\n");
    std::fflush(stdout);

    const double period = 1000.0 / per_second;
    const double start = NowMs();
    const double end = start + seconds * 1000.0;
    double next = start + period;
    for (;;) {
        const double now = NowMs();
        if (now >= end) break;
        XFlush(display);
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        const int timeout = std::max(0, static_cast<int>(std::ceil(std::min(next, end) - now)));
        (void)poll(&fd, 1, timeout);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (NowMs() < next) continue;
        next += period;
        if (image) {
            for (int y = 0; y < rows; ++y) {
                std::memcpy(image->data + static_cast<std::size_t>(y) * image->bytes_per_line,
                            picture.data() + static_cast<std::size_t>(y) * kWidth, kRowWidth * 4);
            }
            XShmPutImage(display, window, gc, image, 0, 0, 0, 0, kRowWidth, static_cast<unsigned>(rows), False);
        } else {
            XPutImage(display, window, gc, plain, 0, 0, 0, 0, kRowWidth, static_cast<unsigned>(rows));
        }
        XFlush(display);
    }
    if (image) {
        XShmDetach(display, &segment);
        XSync(display, False);
        shmdt(segment.shmaddr);
        XDestroyImage(image);
    }
    if (plain) {
        plain->data = nullptr;  // the picture's
        XDestroyImage(plain);
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
