#pragma once
// Sends windows' pixels to their X11 windows without waiting for the server. Through shared memory
// (MIT-SHM) when the server offers it on this machine: each present's rectangle is copied into the
// next free part of one segment, used as a ring, and the server is asked to draw it from there; the
// server is waited for only when the ring comes round to parts that a present it may not have read
// yet used (once per lap at most). Presents larger than the ring, and all of them on a server that
// cannot share memory, go in plain image requests. Nothing asks the server for a completion
// event, so the display thread's wait is not woken by its own presents.
// Threads: the display thread only, on the connection SDL uses.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace orvo::display {

class X11Presenter {
  public:
    enum class Transport { SharedMemory, Requests };
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    // Null when `window`'s visual does not take 32-bit xRGB pixels in this machine's byte order
    // (the caller then converts the pixels another way). `preferred` Requests never uses shared memory.
    static std::unique_ptr<X11Presenter> Make(Display* display, ::Window window,
                                              Transport preferred = Transport::SharedMemory);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Whether `window` can be presented here too (its visual and depth are the first window's).
    [[nodiscard]] bool Fits(::Window window) const;
    Transport transport() const { return m_ring ? Transport::SharedMemory : Transport::Requests; }

    // Sends `changed` of `pixels` (image_width x image_height, xRGB; the top byte is not shown) to
    // the same place of `window`. `changed` lies within the image.
    void Present(::Window window, const uint32_t* pixels, int image_width, int image_height, const Rect& changed);

  private:
    struct Ring;

    X11Presenter(Display* display, Visual* visual, int depth, GC gc);
    void PutFromRing(::Window window, const uint32_t* pixels, int image_width, const Rect& r);
    void PutFromImage(::Window window, const uint32_t* pixels, int image_width, int image_height, const Rect& r);

    Display* m_display;
    Visual* m_visual;
    int m_depth;
    GC m_gc;
    std::unique_ptr<Ring> m_ring;  // null without shared memory
};

}  // namespace orvo::display
