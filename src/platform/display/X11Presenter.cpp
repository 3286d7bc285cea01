#include "platform/display/X11Presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/Log.h"

namespace orvo::display {
namespace {

// The ring's size (bytes): about forty presents of the main window's usual areas per lap. Whole
// pictures of large windows (shows, resizes, exposures) go in requests instead of a larger ring.
constexpr size_t kRingBytes = 1024 * 1024;
// Each present's part starts on a cache line.
constexpr size_t kPartAlign = 64;

// While the segment is attached: the MIT-SHM request code whose errors mean the server cannot use
// it, and whether one came. Other errors go on to the handler in place before.
int s_attach_opcode = 0;
bool s_attach_failed = false;
XErrorHandler s_previous_handler = nullptr;

int NoteAttachError(Display* display, XErrorEvent* error) {
    if (error->request_code == s_attach_opcode) {
        s_attach_failed = true;
        return 0;
    }
    return s_previous_handler ? s_previous_handler(display, error) : 0;
}

// A server on this machine, reached through a local socket: only it can map our segment.
bool LocalServer(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool HostIsLittleEndian() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

struct WindowFormat {
    Visual* visual = nullptr;
    int depth = 0;
};

// The window's visual and depth when they take our pixels as they are; visual null otherwise.
WindowFormat FormatOf(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return {};
    // SDL picks a DirectColor visual where there is one (its colormap then maps each channel, for
    // SDL's pixels as for ours).
    const Visual* v = attributes.visual;
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
        v->blue_mask != 0xFF || (attributes.depth != 24 && attributes.depth != 32)) {
        return {};
    }
    // The server's pixel layout for the depth: 32 bits in this machine's byte order, as ours.
    XImage* probe = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                 nullptr, 1, 1, 32, 0);
    if (!probe) return {};
    const bool same_layout =
        probe->bits_per_pixel == 32 && probe->byte_order == (HostIsLittleEndian() ? LSBFirst : MSBFirst);
    XDestroyImage(probe);
    if (!same_layout) return {};
    return WindowFormat{attributes.visual, attributes.depth};
}

}  // namespace

// The shared segment and the image header that describes each present's part of it.
struct X11Presenter::Ring {
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    size_t next = 0;                // where the next part starts (bytes)
    unsigned long last_serial = 0;  // the request that drew from the ring last, 0 before any

    ~Ring() {
        if (image) {
            image->data = nullptr;    // the segment's, not Xlib's to free
            image->obdata = nullptr;  // XShmCreateImage points it at `segment`
            XDestroyImage(image);
        }
        if (segment.shmaddr) {
            // The server reads what was sent before the detach first; its mapping stays until then.
            XShmDetach(display, &segment);
            XFlush(display);
            shmdt(segment.shmaddr);
        }
    }

    // A ring attached on the server's side; null (logged) when the server cannot use it.
    static std::unique_ptr<Ring> Attach(Display* display, Visual* visual, int depth, int opcode) {
        auto ring = std::make_unique<Ring>();
        ring->display = display;
        ring->image =
            XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &ring->segment, 1, 1);
        if (!ring->image) return nullptr;
        const int id = shmget(IPC_PRIVATE, kRingBytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address == reinterpret_cast<void*>(-1)) {
            OrvoLog("display", "no shared memory for presents (%s): pixels go in requests", std::strerror(errno));
            if (id >= 0) shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // Its pages taken at once: a fixed cost of the process, which playing reaches within a second
        // anyway, rather than a resident set that grows with the first presents.
        std::memset(address, 0, kRingBytes);
        ring->segment.shmid = id;
        ring->segment.shmaddr = static_cast<char*>(address);
        ring->segment.readOnly = True;
        s_attach_opcode = opcode;
        s_attach_failed = false;
        s_previous_handler = XSetErrorHandler(&NoteAttachError);
        XShmAttach(display, &ring->segment);
        XSync(display, False);
        XSetErrorHandler(s_previous_handler);
        s_previous_handler = nullptr;
        // Gone from the system once both sides detach, or when the process ends however it ends.
        shmctl(id, IPC_RMID, nullptr);
        if (s_attach_failed) {
            OrvoLog("display", "the X server cannot share memory with this process: pixels go in requests");
            shmdt(address);
            ring->segment.shmaddr = nullptr;
            return nullptr;
        }
        return ring;
    }
};

std::unique_ptr<X11Presenter> X11Presenter::Make(Display* display, ::Window window, Transport preferred) {
    const WindowFormat format = FormatOf(display, window);
    if (!format.visual) return nullptr;
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    if (!gc) return nullptr;
    std::unique_ptr<X11Presenter> presenter(new X11Presenter(display, format.visual, format.depth, gc));
    int opcode = 0, first_event = 0, first_error = 0;
    if (preferred == Transport::SharedMemory && LocalServer(display) &&
        XQueryExtension(display, "MIT-SHM", &opcode, &first_event, &first_error)) {
        presenter->m_ring = Ring::Attach(display, format.visual, format.depth, opcode);
    }
    return presenter;
}

X11Presenter::X11Presenter(Display* display, Visual* visual, int depth, GC gc)
    : m_display(display), m_visual(visual), m_depth(depth), m_gc(gc) {}

X11Presenter::~X11Presenter() {
    m_ring.reset();
    XFreeGC(m_display, m_gc);
    XFlush(m_display);
}

bool X11Presenter::Fits(::Window window) const {
    const WindowFormat format = FormatOf(m_display, window);
    return format.visual == m_visual && format.depth == m_depth;
}

void X11Presenter::Present(::Window window, const uint32_t* pixels, int image_width, int image_height, const Rect& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    const size_t bytes = static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top) * 4;
    if (m_ring && bytes <= kRingBytes) {
        PutFromRing(window, pixels, image_width, r);
    } else {
        PutFromImage(window, pixels, image_width, image_height, r);
    }
    XFlush(m_display);
}

void X11Presenter::PutFromRing(::Window window, const uint32_t* pixels, int image_width, const Rect& r) {
    Ring& ring = *m_ring;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    const size_t bytes = row_bytes * static_cast<size_t>(height);
    if (ring.next + bytes > kRingBytes) {
        // Round again: every part of the lap before must have been read, the last one included.
        if (ring.last_serial != 0 && XLastKnownRequestProcessed(m_display) < ring.last_serial) XSync(m_display, False);
        ring.next = 0;
    }
    char* part = ring.segment.shmaddr + ring.next;
    const uint32_t* src = pixels + static_cast<size_t>(r.top) * static_cast<size_t>(image_width) + r.left;
    for (int y = 0; y < height; ++y) {
        std::memcpy(part + static_cast<size_t>(y) * row_bytes, src, row_bytes);
        src += image_width;
    }
    ring.image->data = part;
    ring.image->width = width;
    ring.image->height = height;
    ring.image->bytes_per_line = static_cast<int>(row_bytes);
    ring.last_serial = NextRequest(m_display);
    XShmPutImage(m_display, window, m_gc, ring.image, 0, 0, r.left, r.top, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
    ring.next += (bytes + kPartAlign - 1) / kPartAlign * kPartAlign;
}

void X11Presenter::PutFromImage(::Window window, const uint32_t* pixels, int image_width, int image_height,
                                const Rect& r) {
    // Xlib copies the rectangle's rows into its requests before the call returns.
    XImage* image =
        XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                     const_cast<char*>(reinterpret_cast<const char*>(pixels)), static_cast<unsigned>(image_width),
                     static_cast<unsigned>(image_height), 32, image_width * 4);
    if (!image) {
        OrvoLog("display", "no X image of %dx%d: a present is lost", image_width, image_height);
        return;
    }
    XPutImage(m_display, window, m_gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
              static_cast<unsigned>(r.bottom - r.top));
    image->data = nullptr;  // the caller's
    XDestroyImage(image);
}

}  // namespace orvo::display
