/*
 * Records, for each mouse event SDL makes on X11, the screen position the X server gave with the X
 * event behind it, and hands it back when the same event is taken from SDL's queue. An event watch
 * sees every SDL_SYSWMEVENT and mouse event as it is made. A core pointer X event sets the last
 * place before its SDL events exist, and they copy it. An XInput2 event arrives after its SDL
 * events, so it overwrites the place of those made since the previous X event. PlaceOf matches a
 * taken event by type, timestamp, window and coordinates, then drops it and every older entry; the
 * watch and PlaceOf share the record under one mutex.
 */
#include "platform/display/X11PointerPlaces.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cmath>

#include "platform/kernel/Log.h"

namespace orvo::display {

namespace {

// Made events nobody takes (SDL's queue was flushed, or an event was dropped) stop counting here.
constexpr std::size_t kMaxMade = 1024;

// Only these four types get a place recorded; every other SDL event passes the watch untouched.
bool IsMouseEvent(std::uint32_t type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}

// XInput2 gives root coordinates as doubles; lround rounds halves away from zero, so 10.5 becomes
// 11.
POINT Rounded(double x, double y) {
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

}  // namespace

X11PointerPlaces::X11PointerPlaces() {
    // SDL produces SYSWM events only while they are enabled, and the X events they carry are the
    // only source of places here.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&X11PointerPlaces::Watch, this);
}

X11PointerPlaces::~X11PointerPlaces() {
    SDL_DelEventWatch(&X11PointerPlaces::Watch, this);
}

int X11PointerPlaces::Watch(void* self, SDL_Event* e) {
    if (e->type == SDL_SYSWMEVENT || IsMouseEvent(e->type)) static_cast<X11PointerPlaces*>(self)->OnEventMade(*e);
    return 0;
}

// Only the fields that a made event and its queued copy share, so the two can be compared; place
// is left empty for the caller to fill.
X11PointerPlaces::Made X11PointerPlaces::Identify(const SDL_Event& e) {
    Made made;
    made.type = e.type;
    made.timestamp = e.common.timestamp;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            made.window = e.motion.windowID;
            made.x = e.motion.x;
            made.y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            made.window = e.button.windowID;
            made.x = e.button.x;
            made.y = e.button.y;
            break;
        case SDL_MOUSEWHEEL:
            made.window = e.wheel.windowID;
            made.x = e.wheel.x;
            made.y = e.wheel.y;
            break;
        default:
            break;
    }
    return made;
}

void X11PointerPlaces::OnEventMade(const SDL_Event& e) {
    std::lock_guard lock(m_mutex);
    if (e.type == SDL_SYSWMEVENT) {
        if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) OnXEvent(*e.syswm.msg);
        // Any X event, pointer or not, closes the run of mouse events that the next XInput2 event
        // would back-fill.
        m_made_since_x = 0;
        return;
    }
    Made made = Identify(e);
    // The place of the last core or XInput2 pointer event; an XInput2 event arriving after this
    // may still replace it.
    made.place = m_last_place;
    m_made.push_back(made);
    ++m_made_since_x;
    // At 1025 entries the oldest is dropped; m_made_since_x is clamped so it never exceeds the
    // record's size, which the back-fill loop in OnXEvent relies on.
    if (m_made.size() > kMaxMade) {
        m_made.pop_front();
        m_made_since_x = std::min(m_made_since_x, m_made.size());
    }
}

void X11PointerPlaces::OnXEvent(const SDL_SysWMmsg& message) {
    const XEvent& x = message.msg.x11.event;
    switch (x.type) {
        // Core events come before the SDL events made of them.
        case ButtonPress:
        case ButtonRelease:
            // Core events carry integer root coordinates and only set the last place, because the
            // SDL events made from them do not exist yet.
            m_last_place = POINT{x.xbutton.x_root, x.xbutton.y_root};
            return;
        case MotionNotify:
            m_last_place = POINT{x.xmotion.x_root, x.xmotion.y_root};
            return;
        case EnterNotify:
        case LeaveNotify:
            m_last_place = POINT{x.xcrossing.x_root, x.xcrossing.y_root};
            return;
        case GenericEvent:
            break;
        default:
            return;
    }
    // An XInput2 event comes after the SDL events made of it, its data readable only now.
    const XGenericEventCookie& cookie = x.xcookie;
    // The extension is queried on the first generic event only; 0 afterwards means absent, so the
    // query is never repeated.
    if (m_xi_opcode < 0) {
        int first_event = 0, first_error = 0;
        if (!XQueryExtension(cookie.display, "XInputExtension", &m_xi_opcode, &first_event, &first_error)) {
            m_xi_opcode = 0;
        }
    }
    if (m_xi_opcode == 0 || cookie.extension != m_xi_opcode || !cookie.data) return;
    std::optional<POINT> place;
    switch (cookie.evtype) {
        case XI_Motion:
        case XI_ButtonPress:
        case XI_ButtonRelease: {
            const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
            place = Rounded(device->root_x, device->root_y);
            break;
        }
        case XI_Enter:
        case XI_Leave: {
            const auto* crossing = static_cast<const XIEnterEvent*>(cookie.data);
            place = Rounded(crossing->root_x, crossing->root_y);
            break;
        }
        default:
            return;
    }
    m_last_place = place;
    // Back-fills the entries made since the last X event, the ones SDL made from this XInput2
    // event: with 5 entries and m_made_since_x at 2, entries 3 and 4 get the place.
    for (std::size_t i = m_made.size() - m_made_since_x; i < m_made.size(); ++i) m_made[i].place = place;
}

std::optional<POINT> X11PointerPlaces::PlaceOf(const SDL_Event& e) {
    // Done before locking, since it reads only the event.
    const Made taken = Identify(e);
    std::lock_guard lock(m_mutex);
    // The oldest equal entry is taken, because events leave the queue in the order they were made.
    const auto it = std::find_if(m_made.begin(), m_made.end(), [&](const Made& made) {
        return made.type == taken.type && made.timestamp == taken.timestamp && made.window == taken.window &&
               made.x == taken.x && made.y == taken.y;
    });
    if (it == m_made.end()) {
        // Logged once per object; every later unmatched event returns nullopt without a log line.
        if (!m_unseen_logged) OrvoLog("display", "a mouse event was taken that was not seen being made");
        m_unseen_logged = true;
        return std::nullopt;
    }
    const std::optional<POINT> place = it->place;
    m_made.erase(m_made.begin(), it + 1);  // with any made before it that nobody took
    // After the erase the count is clamped again, so it still fits within the record.
    m_made_since_x = std::min(m_made_since_x, m_made.size());
    return place;
}

}  // namespace orvo::display
