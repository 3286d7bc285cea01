#pragma once
// The numbered codes a window, the toolkit and the control base send to a control's Dispatch
// (a and b are pointer-sized; what they carry is given per code).

#include <cstdint>

enum ControlCode : std::int32_t {
    kCodeCreated = 1,
    kCodeDestroy = 2,         // the control leaves its window: it releases itself
    kCodeFocus = 3,           // a: the control that had the focus, or 0
    kCodeBlur = 4,            // a: the control that gets the focus, or 0
    kCodeVisibleChanged = 5,  // a: the new flag
    kCodeEnabledChanged = 6,  // a: 1 when now enabled
    kCodePresent = 7,         // blend the control into its window's compose buffer
    kCodeMoved = 8,
    kCodeResized = 9,
    kCodeTimer = 10,    // a: key, b: value
    kCodeChar = 11,     // a: the character
    kCodeKeyDown = 12,  // a: the virtual key
    kCodeKeyUp = 13,
    kCodeLeftDown = 14,  // a: packed point relative to the control
    kCodeLeftUp = 15,
    kCodeClick = 16,
    kCodeDoubleClick = 17,
    kCodeRightDown = 18,
    kCodeRightUp = 19,
    kCodeRightClick = 20,
    kCodeRightDoubleClick = 21,
    kCodeWheel = 22,  // a: notches, signed
    kCodeGetParent = 23,
    kCodeParentChanged = 24,  // a: new parent, b: new host HWND
    kCodeMouseMove = 26,
    kCodeMouseEnter = 27,
    kCodeMouseLeave = 28,
    kCodeGeometry = 30,     // recompute the cached rectangles
    kCodeHostChanged = 31,  // a: new host HWND, b: depth change
    kCodeMessage = 32,      // a: message number, b: where its parameters lie
    kCodeRepaint = 34,      // repaint the own buffer without presenting
    kCodeTextChanged = 35,
    kCodeTimersResume = 36,  // the host is being shown again: timers paused meanwhile resume (see ControlTimers.h)
    kCodeInSightAgain = 37,  // the host is shown again: a control that left a refresh out paints and composes
    kCodeOutOfSight = 38,    // the host goes out of sight: quiet timers tick once more, to pause
    kCodeUser = 301,
    kCodeChildEvent = 999,  // a: sender, b: the event record
};
