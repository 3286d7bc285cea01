#include "platform/display/X11Presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/kernel/Log.h"

namespace orvo::display {
namespace {

// While a segment is attached: the MIT-SHM request code whose errors mean the server cannot use it,
// and whether one came. Other errors go on to the handler in place before.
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

// A server on this machine, reached through a local socket: only it can map our segments.
bool LocalServer(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool Overlap(const X11Presenter::Rect& a, const X11Presenter::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool HostIsLittleEndian() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

// The kept picture: an XImage over memory of ours (a shared segment or a plain buffer).
struct X11Presenter::Picture {
    Display* display = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};  // shmaddr null for a plain buffer
    std::vector<uint32_t> buffer;
    int width = 0;
    int height = 0;

    ~Picture() {
        if (!image) return;
        image->data = nullptr;    // ours, not Xlib's to free
        image->obdata = nullptr;  // XShmCreateImage points it at `segment`
        XDestroyImage(image);
        if (segment.shmaddr) {
            // The server ends its use after the presents sent before: its mapping stays until then.
            XShmDetach(display, &segment);
            XFlush(display);
            shmdt(segment.shmaddr);
        }
    }
    uint8_t* Row(int y) const {
        return reinterpret_cast<uint8_t*>(image->data) + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line);
    }
};

std::unique_ptr<X11Presenter> X11Presenter::Make(Display* display, ::Window window, Transport preferred) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return nullptr;
    // SDL picks a DirectColor visual where there is one (its colormap then maps each channel, for
    // SDL's pixels as for ours).
    const Visual* v = attributes.visual;
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF ||
        (attributes.depth != 24 && attributes.depth != 32)) {
        return nullptr;
    }
    // The server's pixel layout for the depth: 32 bits in this machine's byte order, as ours.
    XImage* probe = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                 nullptr, 1, 1, 32, 0);
    if (!probe) return nullptr;
    const bool same_layout =
        probe->bits_per_pixel == 32 && probe->byte_order == (HostIsLittleEndian() ? LSBFirst : MSBFirst);
    XDestroyImage(probe);
    if (!same_layout) return nullptr;
    Transport transport = Transport::Requests;
    if (preferred == Transport::SharedMemory && CompletionEventType(display) >= 0 && LocalServer(display)) {
        transport = Transport::SharedMemory;
    }
    return std::unique_ptr<X11Presenter>(
        new X11Presenter(display, window, attributes.visual, attributes.depth, transport));
}

X11Presenter::X11Presenter(Display* display, ::Window window, Visual* visual, int depth, Transport transport)
    : m_display(display), m_window(window), m_visual(visual), m_depth(depth), m_transport(transport) {
    XGCValues values{};
    values.graphics_exposures = False;
    m_gc = XCreateGC(display, window, GCGraphicsExposures, &values);
}

X11Presenter::~X11Presenter() {
    m_picture.reset();
    if (m_gc) XFreeGC(m_display, m_gc);
    XFlush(m_display);
}

int X11Presenter::CompletionEventType(Display* display) {
    int opcode = 0, first_event = 0, first_error = 0;
    if (!XQueryExtension(display, "MIT-SHM", &opcode, &first_event, &first_error)) return -1;
    return first_event + ShmCompletion;
}

bool X11Presenter::MakePicture(int width, int height) {
    m_picture.reset();
    m_unread.clear();
    auto picture = std::make_unique<Picture>();
    picture->display = m_display;
    picture->width = width;
    picture->height = height;
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    if (m_transport == Transport::SharedMemory) {
        picture->image = XShmCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr,
                                         &picture->segment, w, h);
        const size_t bytes = picture->image ? static_cast<size_t>(picture->image->bytes_per_line) * h : 0;
        const int id = bytes ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
            picture->segment.shmid = id;
            picture->segment.shmaddr = static_cast<char*>(address);
            picture->segment.readOnly = True;
            picture->image->data = picture->segment.shmaddr;
            int first_event = 0, first_error = 0;
            XQueryExtension(m_display, "MIT-SHM", &s_attach_opcode, &first_event, &first_error);
            s_attach_failed = false;
            s_previous_handler = XSetErrorHandler(&NoteAttachError);
            XShmAttach(m_display, &picture->segment);
            XSync(m_display, False);
            XSetErrorHandler(s_previous_handler);
            s_previous_handler = nullptr;
            if (!s_attach_failed) {
                // Gone from the system once both sides detach, or when the process ends however it ends.
                shmctl(id, IPC_RMID, nullptr);
                m_picture = std::move(picture);
                return true;
            }
            shmdt(address);
            picture->segment.shmaddr = nullptr;
        }
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        OrvoLog("display", "the X server cannot share memory with this process (%s): pixels go in requests",
                s_attach_failed ? "attach refused" : std::strerror(errno));
        if (picture->image) {
            picture->image->data = nullptr;
            picture->image->obdata = nullptr;
            XDestroyImage(picture->image);
            picture->image = nullptr;
        }
        m_transport = Transport::Requests;
    }
    picture->buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    picture->image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                  reinterpret_cast<char*>(picture->buffer.data()), w, h, 32, width * 4);
    if (!picture->image) {
        OrvoLog("display", "no X image of %dx%d: the window is not presented", width, height);
        return false;
    }
    m_picture = std::move(picture);
    return true;
}

void X11Presenter::Present(const uint32_t* pixels, int image_width, const Rect& changed, int width, int height) {
    if (changed.left >= changed.right || changed.top >= changed.bottom) return;
    if ((!m_picture || m_picture->width != width || m_picture->height != height) && !MakePicture(width, height)) return;
    WaitUntilRead(changed);
    const size_t bytes = static_cast<size_t>(changed.right - changed.left) * 4;
    const uint32_t* src = pixels + static_cast<size_t>(changed.top) * static_cast<size_t>(image_width) + changed.left;
    for (int y = changed.top; y < changed.bottom; ++y) {
        std::memcpy(m_picture->Row(y) + static_cast<size_t>(changed.left) * 4, src, bytes);
        src += image_width;
    }
    Send(changed);
}

void X11Presenter::Repaint() {
    if (m_picture) Send(Rect{0, 0, m_picture->width, m_picture->height});
}

void X11Presenter::Send(const Rect& r) {
    const auto w = static_cast<unsigned>(r.right - r.left);
    const auto h = static_cast<unsigned>(r.bottom - r.top);
    if (m_picture->segment.shmaddr) {
        m_unread.push_back(Sent{NextRequest(m_display), r});
        XShmPutImage(m_display, m_window, m_gc, m_picture->image, r.left, r.top, r.left, r.top, w, h, True);
    } else {
        XPutImage(m_display, m_window, m_gc, m_picture->image, r.left, r.top, r.left, r.top, w, h);
    }
    XFlush(m_display);
}

void X11Presenter::WaitUntilRead(const Rect& rect) {
    const auto still_read = [&] {
        const unsigned long done = XLastKnownRequestProcessed(m_display);
        std::erase_if(m_unread, [done](const Sent& s) { return s.serial <= done; });
        return std::any_of(m_unread.begin(), m_unread.end(), [&](const Sent& s) { return Overlap(s.rect, rect); });
    };
    if (!still_read()) return;
    // The completion may have come already: take what the server sent, without waiting.
    XEventsQueued(m_display, QueuedAfterReading);
    if (!still_read()) return;
    XSync(m_display, False);
    m_unread.clear();
}

}  // namespace orvo::display
