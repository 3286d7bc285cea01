#pragma once
// Where the pointer was at each mouse event SDL makes on X11, in screen coordinates, as the server
// reported it with the X event itself. A program that falls behind its input reads a click or a move
// only after the pointer has gone on, so the pointer's position at reading time would place it
// wrongly, and the event's coordinates relative to its window would too while a move loop moves that
// window between the event and its reading.
//
// SDL hands every X event over (SDL_SYSWMEVENT) as it reads it: a core event before the SDL events it
// makes of it, an XInput2 event after them and with its data readable only then. The places are
// therefore taken as SDL makes its events (an event watch, inside SDL_PumpEvents) and kept in the
// order made, and the events taken from SDL's queue, in the same order, find theirs.
// Threads: an event watch runs on any thread that makes an SDL event; only pointer and X events,
// which SDL makes while the display thread pumps, touch the record, under its own lock.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/kernel/WinTypes.h"

namespace orvo::display {

class X11PointerPlaces {
  public:
    // Starts watching SDL's events (after SDL's video start); stops in the destructor.
    X11PointerPlaces();
    ~X11PointerPlaces();
    X11PointerPlaces(const X11PointerPlaces&) = delete;
    X11PointerPlaces& operator=(const X11PointerPlaces&) = delete;

    // The screen place of a mouse event (motion, button or wheel) just taken from SDL's queue; nullopt
    // when no X event told it (before the server reported the pointer, or off X11).
    std::optional<POINT> PlaceOf(const SDL_Event& e);

  private:
    // One mouse event as SDL made it: what identifies it in the queue, and where it happened.
    struct Made {
        std::uint32_t type = 0;
        std::uint32_t timestamp = 0;
        std::uint32_t window = 0;
        std::int32_t x = 0, y = 0;
        std::optional<POINT> place;
    };
    static int Watch(void* self, SDL_Event* e);
    void OnEventMade(const SDL_Event& e);
    void OnXEvent(const SDL_SysWMmsg& message);
    static Made Identify(const SDL_Event& e);

    std::mutex m_mutex;
    std::deque<Made> m_made;            // made and not yet taken, oldest first
    std::size_t m_made_since_x = 0;     // the newest of m_made that SDL made after the last X event
    std::optional<POINT> m_last_place;  // of the last pointer X event
    int m_xi_opcode = -1;               // the XInput extension's major opcode; -1 unknown, 0 none
    bool m_unseen_logged = false;       // a taken event was not among those made (logged once)
};

}  // namespace orvo::display
