/*
 * Holds the X CLIPBOARD selection for a test and serves its text as UTF8_STRING from a background
 * thread. Text that fits in one part is written in a single property write. Longer text goes
 * through the INCR protocol, in parts of at most `part` bytes, each sent `part_delay_ms` after the
 * requestor deletes the previous one. ReadXClipboard is the reading side, bounded by a time limit.
 * Start opens the connection, takes ownership and only then launches Serve; m_served and
 * m_incremental count finished transfers.
 */
#include "XClipboardOwner.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace orvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// One incremental transfer under way: the requestor's property takes the next part each time the
// requestor deletes it, at `due` once asked.
struct Transfer {
    Window requestor = 0;
    Atom property = None;
    // Bytes of m_text already written to the requestor's property.
    size_t offset = 0;
    // Set when the requestor deletes the property, cleared once the next part is written.
    bool asked = false;
    Clock::time_point due;
};

// Tells the requestor its conversion is done; a property of None means the request was refused.
// With an empty event mask the event goes to the client that created the requestor window.
void Notify(::Display* x, const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = x;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(x, request.requestor, False, NoEventMask, &reply);
}

}  // namespace

// m_stop and the join come before XCloseDisplay because the serving thread keeps using m_x until
// it leaves its loop.
XClipboardOwner::~XClipboardOwner() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_x) XCloseDisplay(m_x);
}

// Returns false if the display cannot be opened or ownership is not taken; in both cases a display
// already opened is left for the destructor to close.
bool XClipboardOwner::Start(const std::string& display, std::string text, size_t part, int part_delay_ms) {
    m_x = XOpenDisplay(display.c_str());
    if (!m_x) return false;
    m_text = std::move(text);
    // At least one byte per part, so every INCR step moves the offset forward.
    m_part = std::max<size_t>(part, 1);
    m_part_delay_ms = part_delay_ms;
    m_window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(m_x, "CLIPBOARD", False);
    XSetSelectionOwner(m_x, clipboard, m_window, CurrentTime);
    // XSync makes the ownership request reach the server before the check below reads it back.
    XSync(m_x, False);
    if (XGetSelectionOwner(m_x, clipboard) != m_window) return false;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void XClipboardOwner::Serve() {
    const Atom utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    const Atom targets = XInternAtom(m_x, "TARGETS", False);
    const Atom incr = XInternAtom(m_x, "INCR", False);
    std::vector<Transfer> transfers;
    // Sends the next part of each transfer that was asked for and is due; an empty part ends it.
    const auto send_due = [&] {
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (!it->asked || Clock::now() < it->due) {
                ++it;
                continue;
            }
            // For 10 bytes in parts of 4 the writes are 4, 4, 2, then 0; min keeps the offset from
            // passing the end.
            const size_t length = std::min(m_part, m_text.size() - it->offset);
            XChangeProperty(m_x, it->requestor, it->property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_text.data() + it->offset),
                            static_cast<int>(length));
            XFlush(m_x);
            it->asked = false;
            it->offset += length;
            // The zero-length write is INCR's end marker, so the requestor's property events are
            // no longer wanted.
            if (length == 0) {
                XSelectInput(m_x, it->requestor, NoEventMask);
                it = transfers.erase(it);
                ++m_served;
                ++m_incremental;
            } else {
                ++it;
            }
        }
    };
    while (!m_stop) {
        send_due();
        // With nothing queued, poll waits at most 20 ms, so due parts and m_stop are rechecked at
        // least that often.
        if (XPending(m_x) == 0) {
            pollfd p{ConnectionNumber(m_x), POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(m_x, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                XChangeProperty(m_x, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                Notify(m_x, request, request.property);
            } else if (request.target != utf8) {
                Notify(m_x, request, None);
            } else if (m_text.size() <= m_part) {
                XChangeProperty(m_x, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
                Notify(m_x, request, request.property);
                ++m_served;
            } else {
                // Watching the requestor's properties starts before the notify, so its first
                // delete cannot be missed.
                XSelectInput(m_x, request.requestor, PropertyChangeMask);
                const long size = static_cast<long>(m_text.size());
                // The INCR property holds the total size in bytes as one 32-bit item.
                XChangeProperty(m_x, request.requestor, request.property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                Notify(m_x, request, request.property);
                transfers.push_back(Transfer{request.requestor, request.property, 0, false, {}});
            }
            XFlush(m_x);
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            for (Transfer& transfer : transfers) {
                // A delete counts only for the window and property of an open transfer.
                if (transfer.requestor != event.xproperty.window || transfer.property != event.xproperty.atom) continue;
                transfer.asked = true;
                transfer.due = Clock::now() + std::chrono::milliseconds(m_part_delay_ms);
                break;
            }
        }
    }
}

// Asks the CLIPBOARD owner for UTF8_STRING into a property on a window of its own and waits up to
// limit_ms. The result is nullopt on no display, refusal, timeout, or a reply whose type is not
// UTF8_STRING, which includes an INCR reply.
std::optional<std::string> ReadXClipboard(const std::string& display, int limit_ms) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return std::nullopt;
    std::optional<std::string> text;
    const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const Atom property = XInternAtom(x, "ORVO_TEST_CLIPBOARD", False);
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(x, clipboard, utf8, property, window, CurrentTime);
    XFlush(x);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (XPending(x) == 0) {
            pollfd p{ConnectionNumber(x), POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != SelectionNotify || event.xselection.requestor != window) continue;
        if (event.xselection.property == None) break;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A length of LONG_MAX / 4 in 32-bit units asks for the whole value, and True deletes the
        // property once it is read.
        if (XGetWindowProperty(x, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            type == utf8 && format == 8) {
            text = std::string(reinterpret_cast<const char*>(data), items);
        }
        if (data) XFree(data);
        break;
    }
    XDestroyWindow(x, window);
    XCloseDisplay(x);
    return text;
}

}  // namespace orvo::test
