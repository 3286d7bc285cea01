#pragma once
// Shows a window's pixels on its X11 window without a round trip per present: the changed rectangle
// is copied into a picture kept at the window's size and sent from there, through shared memory
// (MIT-SHM) when the server offers it on this machine, else in plain image requests. The kept
// picture is what the window shows, so an exposed window is repainted from it.
// A shared-memory present is read by the server after the call returns; the server's completion
// event (which the event loop drops, see IsCompletion) marks the rectangle free again. A present
// that would write a rectangle the server may still be reading first waits for the server.
// Threads: the display thread only, on the connection SDL uses.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::display {

class X11Presenter {
  public:
    enum class Transport { SharedMemory, Requests };
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    // Null when the window's visual does not take 32-bit xRGB pixels in this machine's byte order
    // (the caller then converts the pixels another way). `preferred` Requests never uses shared memory.
    static std::unique_ptr<X11Presenter> Make(Display* display, ::Window window,
                                              Transport preferred = Transport::SharedMemory);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    Transport transport() const { return m_transport; }

    // Copies `changed` of `pixels` (image_width pixels per row, xRGB; the top byte is not shown) into
    // the kept picture, which is width x height pixels (made anew, black, when its size differs), and
    // sends that rectangle. `changed` lies within the image and within width x height.
    void Present(const uint32_t* pixels, int image_width, const Rect& changed, int width, int height);
    // Sends the whole kept picture again; nothing before the first present.
    void Repaint();

    // The type of the server's completion events of shared-memory presents on `display`; -1 when the
    // server has no MIT-SHM.
    static int CompletionEventType(Display* display);

  private:
    struct Picture;
    struct Sent {
        unsigned long serial = 0;  // the request's sequence number
        Rect rect;
    };

    X11Presenter(Display* display, ::Window window, Visual* visual, int depth, Transport transport);
    [[nodiscard]] bool MakePicture(int width, int height);
    void Send(const Rect& rect);
    // Waits until the server has read every sent rectangle that overlaps `rect`.
    void WaitUntilRead(const Rect& rect);

    Display* m_display;
    ::Window m_window;
    Visual* m_visual;
    int m_depth;
    Transport m_transport;
    GC m_gc = nullptr;
    std::unique_ptr<Picture> m_picture;
    std::vector<Sent> m_unread;  // shared-memory presents whose completion has not been seen
};

}  // namespace orvo::display
