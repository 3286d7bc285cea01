#include "platform/display/X11ClipboardReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>

#include "platform/kernel/Log.h"

namespace orvo::display {
namespace {

using Clock = std::chrono::steady_clock;

// One read, from the request to the last part, ends by this (ms): the reading thread is the window's,
// and an owner that sends slowly must not hold it longer.
constexpr int kReadLimitMs = 3000;
// Texts beyond this are not read on (bytes): no clipboard text of a user comes near it.
constexpr size_t kTextLimit = 256u * 1024u * 1024u;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

struct PropertyData {
    Atom type = None;
    int format = 0;
    std::string bytes;
};

// Reads and deletes the property (deleting it is what asks an incremental owner for the next part).
bool TakeProperty(Display* d, Window w, Atom property, PropertyData* out) {
    unsigned char* data = nullptr;
    unsigned long items = 0;
    unsigned long after = 0;
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, &out->type, &out->format, &items,
                           &after, &data) != Success) {
        return false;
    }
    const size_t unit = out->format == 32 ? sizeof(long) : static_cast<size_t>(out->format / 8);
    if (data) {
        out->bytes.assign(reinterpret_cast<const char*>(data), items * unit);
        XFree(data);
    } else {
        out->bytes.clear();
    }
    return true;
}

}  // namespace

struct X11ClipboardReader::Connection {
    std::unique_ptr<Display, DisplayCloser> display;
    Window window = 0;
    Atom clipboard = None;
    Atom utf8 = None;
    Atom incr = None;
    Atom property = None;

    // Waits for the next event of `type` on the reader's window that `accept` takes; false when none
    // came by the deadline.
    template <typename Accept>
    bool WaitFor(int type, XEvent* event, Clock::time_point deadline, Accept accept) {
        Display* d = display.get();
        for (;;) {
            while (XPending(d) > 0) {
                XNextEvent(d, event);
                if (event->type == type && event->xany.window == window && accept(*event)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        }
    }
};

X11ClipboardReader::X11ClipboardReader() = default;

X11ClipboardReader::~X11ClipboardReader() {
    if (m_connection && m_connection->window) XDestroyWindow(m_connection->display.get(), m_connection->window);
}

X11ClipboardReader::Connection* X11ClipboardReader::Open() {
    if (m_tried) return m_connection.get();
    m_tried = true;
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        OrvoLog("x11", "clipboard: no connection of its own to the X server; SDL reads it");
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    Display* d = display.get();
    c->display = std::move(display);
    c->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, c->window, PropertyChangeMask);
    c->clipboard = XInternAtom(d, "CLIPBOARD", False);
    c->utf8 = XInternAtom(d, "UTF8_STRING", False);
    c->incr = XInternAtom(d, "INCR", False);
    c->property = XInternAtom(d, "ORVO_CLIPBOARD", False);
    m_connection = std::move(c);
    return m_connection.get();
}

void X11ClipboardReader::NoteOwnClipboard() {
    Connection* c = Open();
    if (!c) return;
    m_own_owner = XGetSelectionOwner(c->display.get(), c->clipboard);
}

std::optional<std::string> X11ClipboardReader::Read() {
    Connection* c = Open();
    if (!c) return std::nullopt;
    Display* d = c->display.get();
    const Window owner = XGetSelectionOwner(d, c->clipboard);
    if (owner == None || owner == m_own_owner) return std::nullopt;
    XSync(d, True);  // what an earlier, abandoned transfer left queued is not this one's
    XDeleteProperty(d, c->window, c->property);
    XConvertSelection(d, c->clipboard, c->utf8, c->property, c->window, CurrentTime);
    XFlush(d);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReadLimitMs);
    XEvent event;
    if (!c->WaitFor(SelectionNotify, &event, deadline,
                    [&](const XEvent& e) { return e.xselection.selection == c->clipboard; })) {
        OrvoLog("x11", "clipboard: the owner 0x%lx did not answer within %d ms", owner, kReadLimitMs);
        return std::string();
    }
    if (event.xselection.property == None) return std::nullopt;  // no text on the clipboard
    PropertyData first;
    if (!TakeProperty(d, c->window, c->property, &first)) return std::nullopt;
    if (first.type != c->incr) {
        if (first.type != c->utf8 && first.type != XA_STRING) return std::nullopt;
        return first.bytes;
    }
    // Incremental: each new value of the property is the next part, and an empty one ends the text.
    // Deleting the first (done above) asked for the first part.
    XFlush(d);
    std::string text;
    for (;;) {
        const bool part_came = c->WaitFor(PropertyNotify, &event, deadline, [&](const XEvent& e) {
            return e.xproperty.atom == c->property && e.xproperty.state == PropertyNewValue;
        });
        if (!part_came) {
            OrvoLog("x11", "clipboard: the owner 0x%lx sent %zu bytes of an incremental text within %d ms; not read on",
                    owner, text.size(), kReadLimitMs);
            return std::string();
        }
        PropertyData part;
        if (!TakeProperty(d, c->window, c->property, &part)) return std::nullopt;
        XFlush(d);
        if (part.bytes.empty()) return text;
        if (text.size() + part.bytes.size() > kTextLimit) {
            OrvoLog("x11", "clipboard: an incremental text passed %zu bytes; not read on", kTextLimit);
            return std::string();
        }
        text += part.bytes;
    }
}

}  // namespace orvo::display
