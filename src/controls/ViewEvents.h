#pragma once
// The numbered events that controls and views raise to their owner's event procedure (set with
// Control::SetEventCallback) and to their listener control (as kCodeChildEvent). They share one number
// space, since one procedure (the main window's) hears the widgets and the views alike: every number is
// listed here, with what the raiser puts in the values beside it. The base raises the input events 1-15
// before the widget's own hook runs; widgets and views raise the others through the same path.

#include <cstdint>

enum class ViewEvent : std::int32_t {
    // The input events of every control.
    Click = 1,             // a: packed point (x low 16 bits, y high 16 bits, relative to the control)
    LeftDown = 2,          // a: packed point
    LeftUp = 3,            // a: packed point
    DoubleClick = 4,       // a: packed point
    RightClick = 5,        // a: packed point
    RightDown = 6,         // a: packed point
    RightUp = 7,           // a: packed point
    RightDoubleClick = 8,  // a: packed point
    KeyDown = 9,           // a: virtual key
    KeyUp = 10,            // a: virtual key
    Char = 11,             // a: character code
    MouseMove = 12,        // a: packed point
    MouseEnter = 13,
    MouseLeave = 14,
    Wheel = 15,         // a: notches, signed (positive: wheel turned away from the user)
    ValueChanged = 16,  // a: the new value (scroll bar, slider, volume control)
    TextChanged = 17,   // text edit
    Enter = 19,         // Enter pressed in a text edit

    // MusicListView (views/MusicListView.h); a: the row number.
    ListGroupChosen = 18,     // Groups: a press made the row current
    ListDoubleClick = 20,     // Songs, Queue: a double click made the row current
    ListPlayHovered = 601,    // Songs: first button of the hovered row not drawn as playing
    ListDeleteHovered = 602,  // Songs: second button of the hovered row not drawn as playing
    ListPlayPause = 604,      // Songs, Queue: first button of a row drawn as playing
    ListToggleLike = 605,     // Songs, Queue: second button of a row drawn as playing

    // AlbumGridView (views/AlbumGridView.h): a press on a tile; a: the tile index. The same number as
    // the group list's ListGroupChosen: a procedure hearing both tells them apart by the sender.
    GridTilePressed = 18,

    // SearchResultList (companion/SearchResultList.h): a double click made the row current; a: the row.
    // The same number as ListDoubleClick: a procedure hearing both tells them apart by the sender.
    SearchListDoubleClick = 20,

    // BadgeStrip (views/BadgeStrip.h): a click on a badge; a: the badge (BadgeStrip::kVisualBadge, ...).
    Badge = 141,

    // VolumeControl (views/VolumeControl.h): a click on the speaker toggled mute; a: the new volume.
    VolumeMute = 422,

    // AlbumInfoHeader (views/AlbumInfoHeader.h): a link of the header; a: a HeaderEventValue.
    Header = 1000,
};

// The number an event travels as: the event procedure's `event` and ControlEventRecord::event.
constexpr std::int32_t EventCode(ViewEvent event) {
    return static_cast<std::int32_t>(event);
}
// The event a procedure or listener heard, read back from that number; a number listed nowhere above
// matches no name.
constexpr ViewEvent AsViewEvent(std::int32_t code) {
    return static_cast<ViewEvent>(code);
}
