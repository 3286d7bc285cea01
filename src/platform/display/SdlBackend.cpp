// The `sdl` backend: each top-level window of the program is a borderless SDL window; its pixels
// are copied to the SDL window surface when the window layer presents them. Shapes (window regions,
// and the transparent pixels of layered windows) use the X Shape extension when the video driver
// is X11; constant opacity uses SDL_SetWindowOpacity (it shows under a compositing manager).
// No X protocol error ends the process: the error handler installed at start logs it and goes on.
// On X11 the display thread waits on the X connection and an eventfd of its own, and has SDL read
// the connection only when it holds something (or after kQuietPump): SDL's own wait reads the
// socket several times per wake and sends an X message through the server for each Wake.
// On X11 windows' pixels go to the server without a round trip per present (X11Presenter), and an
// exposed window is presented again by the window layer.
// Threads: everything runs on the display thread except Wake (an eventfd write or SDL_PushEvent,
// both thread-safe). m_mutex guards the window map.

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/display/Backend.h"
#include "platform/display/PresentTrace.h"
#include "platform/display/SdlKeys.h"
#if ORVO_WITH_X11
#include "platform/display/X11ClipboardReader.h"
#include "platform/display/X11PointerPlaces.h"
#include "platform/display/X11Presenter.h"
#endif
#include "platform/kernel/Log.h"
#include "platform/kernel/SessionBusAddress.h"
#include "platform/kernel/UniqueFd.h"

#if ORVO_WITH_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#endif

namespace orvo::display {
namespace {

struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlCursorDeleter {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};

// Longest span without an SDL pump while the connection is quiet: SDL delivers a lost focus 200 ms
// after the X event, in whichever pump comes next.
constexpr Uint32 kQuietPumpMs = 100;

struct Desktop {
    std::unique_ptr<SDL_Window, SdlWindowDeleter> window;
    std::string class_name;  // for the present trace
    RECT rect{};
    bool visible = false;
    // The region's mask and the layered image's alpha>0 mask; the shown shape is both.
    std::vector<uint8_t> region;
    std::vector<uint8_t> alpha;
    int shape_width = 0;
    int shape_height = 0;
    bool shaped = false;
    // The next present copies the whole image: the window was shown, moved or resized (the desktop
    // may have dropped what it showed, and a resize gives SDL a new, black surface), or SDL's surface
    // is another than the one last presented into.
    bool present_whole = true;
    SDL_Surface* presented_surface = nullptr;
    bool traced = false;  // a present of the window is in the trace
#if ORVO_WITH_X11
    // The X window the backend's X11Presenter draws into; 0 until the first present, and for a
    // window whose pixels need SDL's conversion (x_tried then says so).
    unsigned long x_window = 0;
    bool x_tried = false;
#endif
};

// Whether any of `count` pixels is shown (alpha above 0) where `shown` says it is a hole, or the
// other way round. Compared in runs of 16, which the compiler makes vector code of: this runs for
// every present of a layered window.
bool ShownDiffers(const uint32_t* pixels, const uint8_t* shown, int count) {
    unsigned differ = 0;
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        for (int k = 0; k < 16; ++k) differ |= shown[x + k] ^ static_cast<uint8_t>(pixels[x + k] > 0xFFFFFFu);
    }
    for (; x < count; ++x) differ |= shown[x] ^ static_cast<uint8_t>(pixels[x] > 0xFFFFFFu);
    return differ != 0;
}

int Width(const RECT& r) {
    return std::max(1, static_cast<int>(r.right - r.left));
}
int Height(const RECT& r) {
    return std::max(1, static_cast<int>(r.bottom - r.top));
}

class SdlBackend final : public Backend {
  public:
    SdlBackend() {
        m_wake_event = SDL_RegisterEvents(1);
        m_wake_fd = kernel::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!m_wake_fd) OrvoLog("display", "no eventfd (%s): waits go through SDL", std::strerror(errno));
        m_trace = PresentTrace::OfProcess();
#if ORVO_WITH_X11
        if (OnX11()) m_pointer_places = std::make_unique<X11PointerPlaces>();
#endif
    }

    const char* Name() const override {
        return "sdl";
    }

    void CreateWindow(HWND hwnd, const WindowInfo& info) override {
        if (Get(hwnd)) return;  // flags fixed at creation (no taskbar button, topmost)
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        if (info.tool_window) flags |= SDL_WINDOW_SKIP_TASKBAR;
        if (info.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // On X11 the names are set below, by the same path as every later title.
        const char* sdl_title = info.title.c_str();
#if ORVO_WITH_X11
        if (OnX11()) sdl_title = "";
#endif
        SDL_Window* w =
            SDL_CreateWindow(sdl_title, info.rect.left, info.rect.top, Width(info.rect), Height(info.rect), flags);
        if (!w) return;
        Desktop d;
        d.window.reset(w);
        d.class_name = info.class_name;
        d.rect = info.rect;
#if ORVO_WITH_X11
        if (!m_x_display && m_wake_fd && OnX11()) {
            SDL_SysWMinfo wm;
            if (X11Info(d, &wm)) {
                m_x_display = wm.info.x11.display;
                m_own_wait.store(true);
            }
        }
        if (OnX11() && !SetX11Names(d, info.title)) SDL_SetWindowTitle(w, info.title.c_str());
#endif
        std::lock_guard lock(m_mutex);
        m_by_id[SDL_GetWindowID(w)] = hwnd;
        m_windows.emplace(hwnd, std::move(d));
    }

    void DestroyWindow(HWND hwnd) override {
        Desktop gone;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_windows.find(hwnd);
            if (it == m_windows.end()) return;
            m_by_id.erase(SDL_GetWindowID(it->second.window.get()));
            gone = std::move(it->second);
            m_windows.erase(it);
        }
    }

    void ShowWindow(HWND hwnd, bool visible, bool activate) override {
        Desktop* d = Get(hwnd);
        if (!d) return;
        d->visible = visible;
        d->present_whole = true;
        if (visible) {
            SDL_ShowWindow(d->window.get());
            // Some window managers place a window where they like when it is mapped.
            SDL_SetWindowPosition(d->window.get(), d->rect.left, d->rect.top);
            if (activate) SDL_RaiseWindow(d->window.get());
            ApplyShape(*d);
        } else {
            SDL_HideWindow(d->window.get());
        }
    }

    void SetWindowRect(HWND hwnd, const RECT& rect) override {
        Desktop* d = Get(hwnd);
        if (!d) return;
        const bool sized = Width(rect) != Width(d->rect) || Height(rect) != Height(d->rect);
        d->rect = rect;
        d->present_whole = true;
        SDL_SetWindowPosition(d->window.get(), rect.left, rect.top);
        if (sized) SDL_SetWindowSize(d->window.get(), Width(rect), Height(rect));
    }

    void SetTitle(HWND hwnd, const std::string& utf8) override {
        Desktop* d = Get(hwnd);
        if (!d) return;
#if ORVO_WITH_X11
        if (SetX11Names(*d, utf8)) return;
#endif
        SDL_SetWindowTitle(d->window.get(), utf8.c_str());
    }

    void SetTopmost(HWND hwnd, bool topmost) override {
        if (Desktop* d = Get(hwnd)) SDL_SetWindowAlwaysOnTop(d->window.get(), topmost ? SDL_TRUE : SDL_FALSE);
    }

    void SetOwner(HWND hwnd, HWND owner) override {
#if ORVO_WITH_X11
        Desktop* d = Get(hwnd);
        SDL_SysWMinfo info;
        if (!d || !X11Info(*d, &info)) return;
        Desktop* o = owner ? Get(owner) : nullptr;
        SDL_SysWMinfo owner_info;
        if (o && X11Info(*o, &owner_info)) {
            XSetTransientForHint(info.info.x11.display, info.info.x11.window, owner_info.info.x11.window);
        } else {
            XDeleteProperty(info.info.x11.display, info.info.x11.window, XA_WM_TRANSIENT_FOR);
        }
        XFlush(info.info.x11.display);
#else
        (void)hwnd;
        (void)owner;
#endif
    }

    void Raise(HWND hwnd, bool activate) override {
        Desktop* d = Get(hwnd);
        if (!d || !d->visible) return;
        if (activate) {
            SDL_RaiseWindow(d->window.get());
            return;
        }
#if ORVO_WITH_X11
        SDL_SysWMinfo info;
        if (X11Info(*d, &info)) {
            XRaiseWindow(info.info.x11.display, info.info.x11.window);
            XFlush(info.info.x11.display);
        }
#endif
    }

    void Lower(HWND hwnd) override {
#if ORVO_WITH_X11
        Desktop* d = Get(hwnd);
        SDL_SysWMinfo info;
        if (d && X11Info(*d, &info)) {
            XLowerWindow(info.info.x11.display, info.info.x11.window);
            XFlush(info.info.x11.display);
        }
#else
        (void)hwnd;
#endif
    }

    void Minimize(HWND hwnd) override {
        if (Desktop* d = Get(hwnd)) SDL_MinimizeWindow(d->window.get());
    }

    void Restore(HWND hwnd) override {
        if (Desktop* d = Get(hwnd)) SDL_RestoreWindow(d->window.get());
    }

    void SetShape(HWND hwnd, const std::vector<uint8_t>* mask, int width, int height) override {
        Desktop* d = Get(hwnd);
        if (!d) return;
        d->region = mask ? *mask : std::vector<uint8_t>();
        d->shape_width = width;
        d->shape_height = height;
        if (d->region.empty() && !d->alpha.empty() &&
            d->alpha.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
            d->alpha.clear();
        }
        ApplyShape(*d);
    }

    void SetOpacity(HWND hwnd, float opacity) override {
        if (Desktop* d = Get(hwnd)) SDL_SetWindowOpacity(d->window.get(), opacity);
    }

    void Present(HWND hwnd, const Image& image, const RECT& asked) override {
        Desktop* d = Get(hwnd);
        if (!d || !image.pixels) return;
#if ORVO_WITH_X11
        if (X11Presenter* presenter = PresenterFor(*d)) {
            RECT changed = asked;
            bool holes_unchanged = image.holes_unchanged;
            if (d->present_whole) {
                changed = RECT{0, 0, image.width, image.height};
                d->present_whole = false;
                holes_unchanged = false;
            }
            const int width = Width(d->rect);
            const int height = Height(d->rect);
            const X11Presenter::Rect r{std::max(0, static_cast<int>(changed.left)),
                                       std::max(0, static_cast<int>(changed.top)),
                                       std::min({static_cast<int>(changed.right), image.width, width}),
                                       std::min({static_cast<int>(changed.bottom), image.height, height})};
            if (r.left >= r.right || r.top >= r.bottom) return;
            presenter->Present(d->x_window, image.pixels, image.width, image.height, r);
            if (m_trace) Trace(*d, r.left, r.top, r.right, r.bottom);
            UpdateHoles(*d, image, changed, holes_unchanged);
            return;
        }
#endif
        SDL_Surface* surface = SDL_GetWindowSurface(d->window.get());
        if (!surface) return;
        RECT changed = asked;
        bool holes_unchanged = image.holes_unchanged;
        if (d->present_whole || surface != d->presented_surface) {
            changed = RECT{0, 0, image.width, image.height};
            d->present_whole = false;
            d->presented_surface = surface;
            holes_unchanged = false;
        }
        const int right = std::min({static_cast<int>(changed.right), image.width, surface->w});
        const int bottom = std::min({static_cast<int>(changed.bottom), image.height, surface->h});
        const int left = std::max(0, static_cast<int>(changed.left));
        const int top = std::max(0, static_cast<int>(changed.top));
        if (left >= right || top >= bottom) return;
        const auto* src = image.pixels + static_cast<size_t>(top) * static_cast<size_t>(image.width) + left;
        auto* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * surface->pitch +
                    static_cast<size_t>(left) * surface->format->BytesPerPixel;
        const SDL_PixelFormat* f = surface->format;
        if (f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF) {
            // The window's own layout (X ignores the top byte): plain row copies.
            const size_t bytes = static_cast<size_t>(right - left) * 4;
            for (int y = top; y < bottom; ++y) {
                std::memcpy(dst, src, bytes);
                dst += surface->pitch;
                src += image.width;
            }
        } else {
            SDL_ConvertPixels(right - left, bottom - top, SDL_PIXELFORMAT_ARGB8888, src, image.width * 4, f->format,
                              dst, surface->pitch);
        }
        SDL_Rect r{left, top, right - left, bottom - top};
        SDL_UpdateWindowSurfaceRects(d->window.get(), &r, 1);
        if (m_trace) Trace(*d, r.x, r.y, r.x + r.w, r.y + r.h);
        UpdateHoles(*d, image, changed, holes_unchanged);
    }

    // The shape from a layered image's transparent pixels, after a present of `changed`;
    // `holes_unchanged`: the caller knows that no pixel there turned from shown to a hole or back.
    void UpdateHoles(Desktop& d, const Image& image, const RECT& changed, bool holes_unchanged) {
        if (image.per_pixel_alpha &&
            d.alpha.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) &&
            d.shape_width == image.width && d.shape_height == image.height) {
            if (holes_unchanged) return;
            // The holes of the same image: only the changed rectangle can have moved them.
            const int hole_left = std::max(0, static_cast<int>(changed.left));
            const int hole_top = std::max(0, static_cast<int>(changed.top));
            const int hole_right = std::min(static_cast<int>(changed.right), image.width);
            const int hole_bottom = std::min(static_cast<int>(changed.bottom), image.height);
            bool changed_holes = false;
            for (int y = hole_top; y < hole_bottom; ++y) {
                const size_t row =
                    static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(hole_left);
                const uint32_t* pixels = image.pixels + row;
                uint8_t* shown = d.alpha.data() + row;
                const int count = hole_right - hole_left;
                if (!ShownDiffers(pixels, shown, count)) continue;
                for (int x = 0; x < count; ++x) shown[x] = pixels[x] > 0xFFFFFFu;
                changed_holes = true;
            }
            if (changed_holes) ApplyShape(d);
        } else if (image.per_pixel_alpha) {
            // Holes where the layered image is fully transparent (no compositor blends the rest).
            std::vector<uint8_t> alpha(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
            for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = (image.pixels[i] >> 24) != 0;
            if (alpha != d.alpha || d.shape_width != image.width || d.shape_height != image.height) {
                d.alpha = std::move(alpha);
                if (d.region.empty()) {
                    d.shape_width = image.width;
                    d.shape_height = image.height;
                }
                ApplyShape(d);
            }
        } else if (!d.alpha.empty()) {
            d.alpha.clear();
            ApplyShape(d);
        }
    }

    void Pump(EventSink& sink) override {
        SDL_Event e;
#if ORVO_WITH_X11
        if (m_own_wait.load(std::memory_order_relaxed)) {
            const Uint32 now = SDL_GetTicks();
            const XInput after_wait = std::exchange(m_after_wait, XInput::Unknown);
            const bool input = after_wait == XInput::Unknown ? XHasInput() : after_wait == XInput::Readable;
            if (input || now - m_last_sdl_pump >= kQuietPumpMs) {
                m_last_sdl_pump = now;
                SDL_PumpEvents();
            }
            while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Convert(e, sink);
            return;
        }
#endif
        while (SDL_PollEvent(&e)) Convert(e, sink);
    }

    bool CanWait() const override {
        return true;
    }

    void Wait(int timeout_ms) override {
        (void)WaitOn(timeout_ms, -1);
    }

    bool CanWatchFd() const override {
        return m_own_wait.load(std::memory_order_relaxed);
    }

    bool WatchedWait(int timeout_ms, int fd) override {
        return WaitOn(timeout_ms, fd);
    }

    // True when `fd` (-1: none) reads as ready after the wait.
    bool WaitOn(int timeout_ms, int fd) {
#if ORVO_WITH_X11
        if (m_own_wait.load(std::memory_order_relaxed)) {
            // Events SDL queued itself (a window moved, an event pushed before this wait) or that
            // Xlib read while waiting for a reply end the wait at once.
            m_after_wait = XInput::Unknown;
            if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return false;
            XFlush(m_x_display);
            if (XEventsQueued(m_x_display, QueuedAlready) > 0) return false;
            pollfd fds[3]{};
            fds[0] = {ConnectionNumber(m_x_display), POLLIN, 0};
            fds[1] = {m_wake_fd.get(), POLLIN, 0};
            fds[2] = {fd, POLLIN, 0};
            const int ready = ::poll(fds, fd >= 0 ? 3 : 2, timeout_ms < 0 ? -1 : timeout_ms);
            // Nothing of Xlib's runs between this poll and the pump that follows the wait.
            if (ready >= 0) m_after_wait = fds[0].revents != 0 ? XInput::Readable : XInput::Quiet;
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] const ssize_t got = ::read(m_wake_fd.get(), &count, sizeof count);
            }
            return fd >= 0 && (fds[2].revents & POLLIN) != 0;
        }
#endif
        if (timeout_ms < 0) {
            SDL_WaitEvent(nullptr);
        } else {
            SDL_WaitEventTimeout(nullptr, timeout_ms);
        }
        return false;
    }

    void Wake() override {
        if (m_own_wait.load()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t put = ::write(m_wake_fd.get(), &one, sizeof one);
            return;
        }
        SDL_Event e{};
        e.type = m_wake_event;
        SDL_PushEvent(&e);
    }

    void SetCursor(SystemCursor cursor) override {
        auto& slot = m_cursors[static_cast<int>(cursor)];
        if (!slot) slot.reset(SDL_CreateSystemCursor(ToSdl(cursor)));
        if (slot) SDL_SetCursor(slot.get());
    }

    void SetCustomCursor(const Image& image, POINT hotspot) override {
        SDL_Surface* surface = MakeSurface(image);
        if (!surface) return;
        m_custom_cursor.reset(SDL_CreateColorCursor(surface, hotspot.x, hotspot.y));
        SDL_FreeSurface(surface);
        if (m_custom_cursor) SDL_SetCursor(m_custom_cursor.get());
    }

    void SetIcon(HWND hwnd, const Image& image) override {
        Desktop* d = Get(hwnd);
        if (!d) return;
        SDL_Surface* surface = MakeSurface(image);
        if (!surface) return;
        SDL_SetWindowIcon(d->window.get(), surface);
        SDL_FreeSurface(surface);
    }

    void SetMouseCapture(HWND hwnd, bool on) override {
#if ORVO_WITH_X11
        // SDL's own capture grabs the window with the keyboard focus, which need not be the
        // capturing one (no window manager moves the focus on a click): the pointer is grabbed for
        // the capturing window itself.
        SDL_SysWMinfo info;
        if (!on) {
            if (m_grab_display) {
                XUngrabPointer(m_grab_display, CurrentTime);
                XFlush(m_grab_display);
                m_grab_display = nullptr;
            }
            return;
        }
        Desktop* d = Get(hwnd);
        if (d && d->visible && X11Info(*d, &info)) {
            constexpr unsigned kMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
            const int grabbed = XGrabPointer(info.info.x11.display, info.info.x11.window, False, kMask, GrabModeAsync,
                                             GrabModeAsync, None, None, CurrentTime);
            XFlush(info.info.x11.display);
            if (grabbed == GrabSuccess) {
                m_grab_display = info.info.x11.display;
            } else {
                // The desktop's own grab of a pressed button still brings that press's release.
                OrvoLog("display", "the pointer cannot be captured (grab status %d)", grabbed);
            }
            return;
        }
#else
        (void)hwnd;
#endif
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    }

    void SetTextInput(HWND, bool on) override {
        if (on) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    void SetTextInputRect(HWND, const RECT& rect) override {
        SDL_Rect r{rect.left, rect.top, std::max(1, static_cast<int>(rect.right - rect.left)),
                   std::max(1, static_cast<int>(rect.bottom - rect.top))};
        SDL_SetTextInputRect(&r);
    }

    bool GetPointer(POINT* pt) override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *pt = POINT{x, y};
        return true;
    }

    void WarpPointer(int x, int y) override {
        SDL_WarpMouseGlobal(x, y);
    }

    bool SetClipboardText(const std::string& utf8) override {
        if (SDL_SetClipboardText(utf8.c_str()) != 0) return false;
#if ORVO_WITH_X11
        if (OnX11()) {
            SDL_PumpEvents();  // sends SDL's claim of the selection on to the server
            m_clipboard.NoteOwnClipboard();
        }
#endif
        return true;
    }

    std::optional<std::string> GetClipboardText() override {
#if ORVO_WITH_X11
        // Another client's text, large ones incrementally; the program's own through SDL.
        if (OnX11()) {
            if (std::optional<std::string> text = m_clipboard.Read()) return text;
        }
#endif
        char* text = SDL_GetClipboardText();
        if (!text) return std::nullopt;
        std::string out(text);
        SDL_free(text);
        return out;
    }

    ScreenGeometry Screen() override {
        ScreenGeometry g;
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            g.screen = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
            g.work_area = g.screen;
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
                g.work_area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
            }
        }
        return g;
    }

  private:
    Desktop* Get(HWND hwnd) {
        std::lock_guard lock(m_mutex);
        auto it = m_windows.find(hwnd);
        return it == m_windows.end() ? nullptr : &it->second;
    }

    HWND FromId(Uint32 id) {
        std::lock_guard lock(m_mutex);
        auto it = m_by_id.find(id);
        return it == m_by_id.end() ? nullptr : it->second;
    }

    void Trace(Desktop& d, int left, int top, int right, int bottom) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        m_trace->Add(ns, left, top, right, bottom, d.class_name, !d.traced);
        d.traced = true;
    }

#if ORVO_WITH_X11
    // The presenter for the window, decided at its first present: the backend's (made then, for the
    // first window) when the window's visual takes its pixels; null for SDL's window surface.
    X11Presenter* PresenterFor(Desktop& d) {
        if (!d.x_tried) {
            d.x_tried = true;
            SDL_SysWMinfo info;
            if (X11Info(d, &info)) {
                bool made = false;
                if (!m_presenter_tried) {
                    m_presenter_tried = true;
                    m_presenter = X11Presenter::Make(info.info.x11.display, info.info.x11.window);
                    made = m_presenter != nullptr;
                }
                if (made || (m_presenter && m_presenter->Fits(info.info.x11.window))) {
                    d.x_window = info.info.x11.window;
                } else {
                    OrvoLog("display", "a window's visual needs converted pixels: presented through SDL");
                }
            }
        }
        return d.x_window ? m_presenter.get() : nullptr;
    }
#endif

#if ORVO_WITH_X11
    static bool OnX11() {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "x11") == 0;
    }

    // The window's names on X11, set here rather than by SDL: SDL sets the name taskbars and docks
    // read only when Xlib converts the whole text to the old name's encoding, and that fails for some
    // texts (a letter followed by a combining accent), which left the window named after its previous
    // title and lost the converted text's memory each time. _NET_WM_NAME carries the UTF-8 bytes
    // themselves; WM_NAME, for programs that read only it, holds what the old encodings can show.
    static bool SetX11Names(const Desktop& d, const std::string& utf8) {
        SDL_SysWMinfo info;
        if (!X11Info(d, &info)) return false;
        ::Display* x = info.info.x11.display;
        const ::Window window = info.info.x11.window;
        const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
        const Atom utf8_string = XInternAtom(x, "UTF8_STRING", False);
        XChangeProperty(x, window, name, utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        char* list[] = {const_cast<char*>(utf8.c_str())};
        XTextProperty old_name{};
        // A count above zero is the characters the old encodings cannot hold; the text is made anyway.
        const int unconverted = Xutf8TextListToTextProperty(x, list, 1, XStdICCTextStyle, &old_name);
        if (unconverted >= 0) {
            XSetTextProperty(x, window, &old_name, XA_WM_NAME);
            if (old_name.value) XFree(old_name.value);
        } else {
            OrvoLog("display", "a window's title could not be converted for WM_NAME (%d)", unconverted);
        }
        XFlush(x);
        return true;
    }

    static bool X11Info(const Desktop& d, SDL_SysWMinfo* info) {
        SDL_VERSION(&info->version);
        return SDL_GetWindowWMInfo(d.window.get(), info) && info->subsystem == SDL_SYSWM_X11;
    }

    // True when Xlib holds events already read or the connection has bytes to read; one poll, no read.
    bool XHasInput() const {
        if (XEventsQueued(m_x_display, QueuedAlready) > 0) return true;
        pollfd fd{ConnectionNumber(m_x_display), POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }
#endif

    void ApplyShape(Desktop& d) {
#if ORVO_WITH_X11
        SDL_SysWMinfo info;
        if (!X11Info(d, &info)) return;
        Display* display = info.info.x11.display;
        int event_base = 0, error_base = 0;
        if (!XShapeQueryExtension(display, &event_base, &error_base)) return;
        const int width = d.shape_width;
        const int height = d.shape_height;
        const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
        const bool has_region = d.region.size() == count && count > 0;
        const bool has_alpha = d.alpha.size() == count && count > 0;
        if (!has_region && !has_alpha) {
            if (d.shaped) {
                XShapeCombineMask(display, info.info.x11.window, ShapeBounding, 0, 0, 0, ShapeSet);
                XFlush(display);
                d.shaped = false;
            }
            return;
        }
        const int stride = (width + 7) / 8;
        std::vector<char> bits(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const bool in = (!has_region || d.region[i]) && (!has_alpha || d.alpha[i]);
                if (in)
                    bits[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x / 8)] |=
                        static_cast<char>(1 << (x % 8));
            }
        }
        Pixmap mask = XCreateBitmapFromData(display, info.info.x11.window, bits.data(), static_cast<unsigned>(width),
                                            static_cast<unsigned>(height));
        XShapeCombineMask(display, info.info.x11.window, ShapeBounding, 0, 0, mask, ShapeSet);

        XFreePixmap(display, mask);
        XFlush(display);
        d.shaped = true;
#else
        (void)d;
#endif
    }

    // A straight-alpha ARGB surface from premultiplied pixels; nullptr for an empty image.
    static SDL_Surface* MakeSurface(const Image& image) {
        if (!image.pixels || image.width <= 0 || image.height <= 0) return nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        for (int y = 0; y < image.height; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
            for (int x = 0; x < image.width; ++x) {
                const uint32_t px = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + x];
                const uint32_t a = px >> 24;
                auto un = [&](int shift) { return a ? std::min<uint32_t>(255, ((px >> shift) & 0xFF) * 255 / a) : 0; };
                row[x] = (a << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
            }
        }
        return s;
    }

    static SDL_SystemCursor ToSdl(SystemCursor c) {
        switch (c) {
            case SystemCursor::IBeam:
                return SDL_SYSTEM_CURSOR_IBEAM;
            case SystemCursor::Wait:
                return SDL_SYSTEM_CURSOR_WAIT;
            case SystemCursor::Cross:
                return SDL_SYSTEM_CURSOR_CROSSHAIR;
            case SystemCursor::SizeNWSE:
                return SDL_SYSTEM_CURSOR_SIZENWSE;
            case SystemCursor::SizeNESW:
                return SDL_SYSTEM_CURSOR_SIZENESW;
            case SystemCursor::SizeWE:
                return SDL_SYSTEM_CURSOR_SIZEWE;
            case SystemCursor::SizeNS:
                return SDL_SYSTEM_CURSOR_SIZENS;
            case SystemCursor::SizeAll:
                return SDL_SYSTEM_CURSOR_SIZEALL;
            case SystemCursor::No:
                return SDL_SYSTEM_CURSOR_NO;
            case SystemCursor::Hand:
                return SDL_SYSTEM_CURSOR_HAND;
            case SystemCursor::AppStarting:
                return SDL_SYSTEM_CURSOR_WAITARROW;
            default:
                return SDL_SYSTEM_CURSOR_ARROW;
        }
    }

    void Convert(const SDL_Event& e, EventSink& sink) {
        Event out;
        switch (e.type) {
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const Uint32 id = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
                if (e.type == SDL_MOUSEMOTION ? e.motion.which == SDL_TOUCH_MOUSEID
                                              : e.button.which == SDL_TOUCH_MOUSEID) {
                    return;
                }
                out.window = FromId(id);
                PointerOfThisEvent(e, &out.x, &out.y);
                if (e.type == SDL_MOUSEMOTION) {
                    out.type = Event::Type::MouseMove;
                } else {
                    out.type = Event::Type::MouseButton;
                    out.down = e.type == SDL_MOUSEBUTTONDOWN;
                    out.button = e.button.button == SDL_BUTTON_LEFT     ? 1
                                 : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                 : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                        : 0;
                    if (out.button == 0) return;
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                out.type = Event::Type::MouseWheel;
                out.window = FromId(e.wheel.windowID);
                PointerOfThisEvent(e, &out.x, &out.y);
                float y = e.wheel.preciseY;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                out.wheel_delta = static_cast<int>(y * 120.0f);
                if (out.wheel_delta == 0) return;
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const KeyCode k = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym);
                if (k.vk == 0) return;
                out.type = Event::Type::Key;
                out.window = FromId(e.key.windowID);
                out.vk = k.vk;
                out.scancode = k.pc_scancode;
                out.extended = k.extended;
                out.down = e.type == SDL_KEYDOWN;
                out.repeat = e.key.repeat != 0;
                break;
            }
            case SDL_TEXTINPUT:
                out.type = Event::Type::Text;
                out.window = FromId(e.text.windowID);
                out.text = e.text.text;
                break;
            case SDL_TEXTEDITING:
                out.type = Event::Type::TextEditing;
                out.window = FromId(e.edit.windowID);
                out.text = e.edit.text;
                break;
            case SDL_WINDOWEVENT:
                out.window = FromId(e.window.windowID);
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        out.type = Event::Type::FocusGained;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        out.type = Event::Type::FocusLost;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        out.type = Event::Type::CloseRequested;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        out.type = Event::Type::Minimized;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        out.type = Event::Type::Restored;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        out.type = Event::Type::MouseLeftAll;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // SDL's surface still holds the last presented pixels; the X11 presenter keeps
                        // none, so the window layer presents the window again.
                        if (Desktop* d = Get(out.window)) {
#if ORVO_WITH_X11
                            if (d->x_window) {
                                out.type = Event::Type::Exposed;
                                break;
                            }
#endif
                            SDL_UpdateWindowSurface(d->window.get());
                        }
                        return;
                    default:
                        return;
                }
                break;
            default:
                return;  // the wake event, SDL_QUIT and the rest
        }
        sink.OnDisplayEvent(out);
    }

    // Where the pointer was at the mouse event being converted, in screen coordinates: on X11 where
    // the server reported it; elsewhere, and for an event no X event placed, where it is now.
    void PointerOfThisEvent(const SDL_Event& e, int* x, int* y) {
#if ORVO_WITH_X11
        if (m_pointer_places) {
            if (const std::optional<POINT> place = m_pointer_places->PlaceOf(e)) {
                *x = place->x;
                *y = place->y;
                return;
            }
        }
#endif
        SDL_GetGlobalMouseState(x, y);
    }

    std::mutex m_mutex;
    std::unordered_map<HWND, Desktop> m_windows;
    std::unordered_map<Uint32, HWND> m_by_id;
    std::unordered_map<int, std::unique_ptr<SDL_Cursor, SdlCursorDeleter>> m_cursors;
    std::unique_ptr<SDL_Cursor, SdlCursorDeleter> m_custom_cursor;
    Uint32 m_wake_event = 0;
    kernel::UniqueFd m_wake_fd;  // Wake's eventfd while the display thread waits on the X connection
    // Set once, on the display thread, when the first window made shows that SDL runs on X11.
    std::atomic<bool> m_own_wait{false};
    Uint32 m_last_sdl_pump = 0;  // SDL_GetTicks() of the last SDL_PumpEvents while m_own_wait
    // What the last wait's poll saw on the X connection, for the pump that follows the wait (which
    // then needs no poll of its own); Unknown for any other pump.
    enum class XInput { Unknown, Readable, Quiet };
    XInput m_after_wait = XInput::Unknown;
#if ORVO_WITH_X11
    Display* m_x_display = nullptr;             // SDL's connection, once m_own_wait is set
    std::unique_ptr<X11Presenter> m_presenter;  // made at the first present on X11
    bool m_presenter_tried = false;
#endif
#if ORVO_WITH_X11
    Display* m_grab_display = nullptr;  // SDL's connection while this backend holds a pointer grab
#endif
    PresentTrace* m_trace = nullptr;  // the process's, null when ORVO_PRESENT_TRACE is unset
#if ORVO_WITH_X11
    X11ClipboardReader m_clipboard;
    // Where each mouse event happened, on X11 (null elsewhere).
    std::unique_ptr<X11PointerPlaces> m_pointer_places;
#endif
};

#if ORVO_WITH_X11
// Xlib's default handler ends the process on any protocol error, such as a request naming a window
// that another client (or the server) has destroyed in the meantime. Such an error leaves nothing
// of ours broken, so it is logged and the request counts as done. Called by Xlib on the thread
// whose request failed, for every connection of the process.
int LogXError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    OrvoLog("x11", "protocol error ignored: %s (request %u.%u, resource 0x%lx, serial %lu)", text,
            static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code), error->resourceid,
            error->serial);
    return 0;
}
#endif

}  // namespace

std::unique_ptr<Backend> MakeSdl() {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // a click on an inactive window is a click
    // No capture of SDL's own at a press: it would grab the keyboard-focus window, not the pressed one.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The plain X11 framebuffer: a GL-backed one would recreate each window (losing its shape) and
    // costs more than it gives for copying finished pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Windows place themselves on the screen, which X11 (also through XWayland) allows.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SIGINT and SIGTERM keep ending the process: SDL would turn them into a quit event no window reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's own use of the session bus waits without a bound: it starts without it.
    if (!orvo::kernel::StartSdlOffTheBus([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; })) return nullptr;
#if ORVO_WITH_X11
    // After SDL's start, which puts a handler of its own in place that ends in Xlib's default one.
    XSetErrorHandler(&LogXError);
#endif
    SDL_StopTextInput();  // started while a window of the program has the keyboard focus
    return std::make_unique<SdlBackend>();
}

}  // namespace orvo::display
