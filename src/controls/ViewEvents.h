#pragma once
// The numbered events that controls and views raise to their owner's event procedure (set with
// Control::SetEventCallback) and to their listener control (as kCodeChildEvent). They share one number
// space, since one procedure (the main window's) hears the widgets and the views alike: every number is
// listed here, with what the raiser puts in the values beside it. The base raises the input events 1-15
// before the widget's own hook runs; widgets and views raise the others through the same path.

#include <cstdint>

enum ViewEvent : std::int32_t {
    // The input events of every control.
    kEventClick = 1,             // a: packed point (x low 16 bits, y high 16 bits, relative to the control)
    kEventLeftDown = 2,          // a: packed point
    kEventLeftUp = 3,            // a: packed point
    kEventDoubleClick = 4,       // a: packed point
    kEventRightClick = 5,        // a: packed point
    kEventRightDown = 6,         // a: packed point
    kEventRightUp = 7,           // a: packed point
    kEventRightDoubleClick = 8,  // a: packed point
    kEventKeyDown = 9,           // a: virtual key
    kEventKeyUp = 10,            // a: virtual key
    kEventChar = 11,             // a: character code
    kEventMouseMove = 12,        // a: packed point
    kEventMouseEnter = 13,
    kEventMouseLeave = 14,
    kEventWheel = 15,         // a: notches, signed (positive: wheel turned away from the user)
    kEventValueChanged = 16,  // a: the new value (scroll bar, slider, volume control)
    kEventTextChanged = 17,   // text edit
    kEventEnter = 19,         // Enter pressed in a text edit

    // MusicListView (views/MusicListView.h); a: the row number.
    kListEventGroupChosen = 18,     // mode 0: a press made the row current
    kListEventDoubleClick = 20,     // modes 1, 2: a double click made the row current
    kListEventPlayHovered = 601,    // mode 1: first button of the hovered row not drawn as playing
    kListEventDeleteHovered = 602,  // mode 1: second button of the hovered row not drawn as playing
    kListEventPlayPause = 604,      // modes 1, 2: first button of a row drawn as playing
    kListEventToggleLike = 605,     // modes 1, 2: second button of a row drawn as playing

    // AlbumGridView (views/AlbumGridView.h): a press on a tile; a: the tile index. The same number as
    // the group list's kListEventGroupChosen: a procedure hearing both tells them apart by the sender.
    kGridEventTilePressed = 18,

    // BadgeStrip (views/BadgeStrip.h): a click on a badge; a: the badge (BadgeStrip::kVisualBadge, ...).
    kBadgeEvent = 141,

    // VolumeControl (views/VolumeControl.h): a click on the speaker toggled mute; a: the new volume.
    kVolumeMuteEvent = 422,

    // AlbumInfoHeader (views/AlbumInfoHeader.h): a link of the header; a: a HeaderEventValue.
    kHeaderEvent = 1000,
};
