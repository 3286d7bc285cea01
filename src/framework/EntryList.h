#pragma once
// EntryList: every created window and control in paint order (later entries lie on top). A window's
// entry is followed by its controls in pre-order; a window's block ends before the next entry of
// depth 0. WindowList: the created windows in creation order. Both are doubly linked through the
// objects' own fields; an entry not in the list has both links 0.
// Threads: UI thread only, no locks.

#include <cstdint>

#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

struct EntryListHead {
    ObjectHandle last = 0;  // 0 when empty
    // Moves on whenever an entry joins, leaves or moves in the list or a control's clipped rectangle
    // changes: while it holds, every control lies where it lay, in the same paint order.
    std::uint64_t layout_version = 1;
};
struct WindowListHead {
    ObjectHandle newest = 0;  // 0 when empty
};
extern EntryListHead EntryList;
extern WindowListHead WindowList;

// Moves the variable to its entry's next entry; false when that is 0.
bool NextEntry(ObjectHandle& handle);
ObjectHandle PrevEntry(ObjectHandle handle);
// A control's depth; 0 for a window and for a handle that names no control.
std::int32_t EntryDepth(ObjectHandle handle);
bool IsInEntryList(ObjectHandle handle);

// Unlinks the entry and its descendants (the deeper entries that follow it) and sends each
// kCodeDestroy: the descendants in list order, then the entry itself; a window also leaves
// WindowList. The list is relinked before any code is sent, so the controls see a consistent list.
void RemoveEntry(ObjectHandle handle);
// Sends the code to every descendant of the entry, in list order.
void BroadcastToDescendants(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b);

// Linking, for the window and control code. An entry already in the list is left where it is.
void AppendEntry(ObjectHandle handle);
// after == 0: at the front.
void InsertEntryAfter(ObjectHandle after, ObjectHandle handle);
// The last entry of the entry's block (the entry itself when it has no descendants).
ObjectHandle BlockEnd(ObjectHandle handle);
// Moves the entry's block to follow `after` (0: to the front); nothing happens when `after` lies in the block.
void MoveBlockAfter(ObjectHandle handle, ObjectHandle after);
// Takes an entry out of the list without telling anyone (an object that is going away).
void UnlinkEntrySilently(ObjectHandle handle);
