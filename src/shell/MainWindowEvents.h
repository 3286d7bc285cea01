#pragma once
// The main window controller: the event procedures of the main window's controls and of the play
// queue popup (the pages they switch are shell/MainPages.h's). Each procedure tells its senders apart
// by their handles, in the order of its table; unmatched events do nothing.
// Threads: the UI thread only.

#include <cstdint>
#include <string>

#include "framework/Colour.h"
#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

// True after the add-group button showed the name input (the confirm button adds a group), else
// false (it renames the current group).
extern bool GroupEditMode;

std::int32_t OnMainControlEvent(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                                std::int32_t c, std::int32_t d, std::int32_t e);
std::int32_t OnPlayerButtons(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                             std::int32_t c, std::int32_t d, std::int32_t e);
// The play queue window's pre-hook: losing the focus hides it. Always 0.
std::int32_t OnPlayQueueEvent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
std::int32_t OnPlayQueueButtons(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                                std::int32_t c, std::int32_t d, std::int32_t e);

// The group menu's "重命名": shows the group-name input with the title and the confirm button (the group
// list moves down under them), or hides them again; the confirm button then renames the current group.
void ToggleGroupRename(const std::string& title);
// A colour other than 0: the window and panels 1 and 7 in that plain colour; 0: the picture back.
void SetBackground(ARGB colour);
