/*
 * Keeps the paint-order list as a doubly linked chain threaded through each ToolkitObject's
 * m_prev_entry and m_next_entry, with only the tail stored in EntryList; the front is found by
 * walking back from it. A block is an entry plus the run of deeper entries after it, found by
 * comparing depths, so removing and moving work on whole blocks through two private splice
 * helpers, each of which advances layout_version.
 */
#include "framework/EntryList.h"

#include <vector>

#include "framework/ControlCode.h"
#include "framework/ControlEntry.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"

EntryListHead EntryList;
WindowListHead WindowList;

namespace {

ObjectHandle Next(ObjectHandle handle) {
    const ToolkitObject* object = ObjectFromHandle(handle);
    return object ? object->m_next_entry : 0;
}

// Walks prev links back from the tail, so its cost grows with the list's length; an empty list
// gives 0.
ObjectHandle Front() {
    ObjectHandle front = EntryList.last;
    while (const ToolkitObject* object = ObjectFromHandle(front)) {
        if (object->m_prev_entry == 0) break;
        front = object->m_prev_entry;
    }
    return front;
}

// Takes the linked run first..last out of the list; its outer links become 0.
void UnlinkRange(ObjectHandle first, ObjectHandle last) {
    ++EntryList.layout_version;
    ToolkitObject* head = ObjectFromHandle(first);
    ToolkitObject* tail = ObjectFromHandle(last);
    // The run's neighbours are joined to each other; when nothing follows and the run held the
    // tail, the tail falls back to the entry before it (0 when the run was the whole list).
    ToolkitObject* before = ObjectFromHandle(head->m_prev_entry);
    ToolkitObject* after = ObjectFromHandle(tail->m_next_entry);
    if (before) before->m_next_entry = tail->m_next_entry;
    if (after) {
        after->m_prev_entry = head->m_prev_entry;
    } else if (EntryList.last == last) {
        EntryList.last = head->m_prev_entry;
    }
    head->m_prev_entry = 0;
    tail->m_next_entry = 0;
}

// Links the unlinked run first..last after `after` (0: at the front).
void LinkRangeAfter(ObjectHandle first, ObjectHandle last, ObjectHandle after) {
    ++EntryList.layout_version;
    ToolkitObject* head = ObjectFromHandle(first);
    ToolkitObject* tail = ObjectFromHandle(last);
    ToolkitObject* before = ObjectFromHandle(after);
    // At the front, Front() is read while the run is still unlinked, so it finds the current first
    // entry; in an empty list it is 0 and the run becomes the tail.
    const ObjectHandle following = before ? before->m_next_entry : Front();
    head->m_prev_entry = before ? after : 0;
    if (before) before->m_next_entry = first;
    tail->m_next_entry = following;
    if (ToolkitObject* next = ObjectFromHandle(following)) {
        next->m_prev_entry = last;
    } else {
        EntryList.last = last;
    }
}

// The entries after `handle` that are deeper than it, in list order.
std::vector<ObjectHandle> Descendants(ObjectHandle handle) {
    std::vector<ObjectHandle> found;
    const std::int32_t depth = EntryDepth(handle);
    // Stops at the first entry no deeper than the start, e.g. for W(0), A(1), B(2), C(1), W2(0),
    // A's descendants are [B] and W's are [A, B, C].
    for (ObjectHandle entry = Next(handle); entry != 0 && EntryDepth(entry) > depth; entry = Next(entry)) {
        found.push_back(entry);
    }
    return found;
}

}  // namespace

bool NextEntry(ObjectHandle& handle) {
    handle = Next(handle);
    return handle != 0;
}

ObjectHandle PrevEntry(ObjectHandle handle) {
    const ToolkitObject* object = ObjectFromHandle(handle);
    return object ? object->m_prev_entry : 0;
}

std::int32_t EntryDepth(ObjectHandle handle) {
    const ControlEntry* control = ControlFromHandle(handle);
    return control ? control->m_depth : 0;
}

bool IsInEntryList(ObjectHandle handle) {
    const ToolkitObject* object = ObjectFromHandle(handle);
    if (!object) return false;
    // A sole entry has both links 0, so it counts as listed only by being the tail.
    return object->m_prev_entry != 0 || object->m_next_entry != 0 || EntryList.last == handle;
}

void RemoveEntry(ObjectHandle handle) {
    ToolkitObject* object = ObjectFromHandle(handle);
    if (!object) return;
    std::vector<ObjectHandle> descendants;
    if (IsInEntryList(handle)) {
        descendants = Descendants(handle);
        UnlinkRange(handle, descendants.empty() ? handle : descendants.back());
        // No entry of the removed block keeps a link into it.
        object->m_prev_entry = 0;
        object->m_next_entry = 0;
        for (ObjectHandle entry : descendants) {
            ToolkitObject* descendant = ObjectFromHandle(entry);
            descendant->m_prev_entry = 0;
            descendant->m_next_entry = 0;
        }
    }
    // An entry that was not in the list has no collected descendants and gets only its own
    // kCodeDestroy.
    for (ObjectHandle entry : descendants) SendControlCode(entry, kCodeDestroy, 0, 0);
    SendControlCode(handle, kCodeDestroy, 0, 0);
    // Negative handles name windows, which also leave WindowList.
    if (handle < 0) UnlinkWindow(handle);
}

void BroadcastToDescendants(ObjectHandle handle, std::int32_t code, LPARAM a, LPARAM b) {
    // Collected first: a code may change depths or links (a parent change) as it goes.
    for (ObjectHandle entry : Descendants(handle)) SendControlCode(entry, code, a, b);
}

void AppendEntry(ObjectHandle handle) {
    InsertEntryAfter(EntryList.last, handle);
}

void InsertEntryAfter(ObjectHandle after, ObjectHandle handle) {
    // A missing object, one already linked, or linking an entry after itself leaves the list
    // unchanged.
    if (!ObjectFromHandle(handle) || IsInEntryList(handle) || after == handle) return;
    LinkRangeAfter(handle, handle, after);
}

ObjectHandle BlockEnd(ObjectHandle handle) {
    const std::vector<ObjectHandle> descendants = Descendants(handle);
    return descendants.empty() ? handle : descendants.back();
}

void MoveBlockAfter(ObjectHandle handle, ObjectHandle after) {
    if (!IsInEntryList(handle) || after == handle) return;
    const std::vector<ObjectHandle> descendants = Descendants(handle);
    for (ObjectHandle entry : descendants) {
        // Linking a block after one of its own entries would splice it into itself, so the move is
        // refused.
        if (entry == after) return;
    }
    const ObjectHandle end = descendants.empty() ? handle : descendants.back();
    UnlinkRange(handle, end);
    LinkRangeAfter(handle, end, after);
}

void UnlinkEntrySilently(ObjectHandle handle) {
    // Only the entry is spliced out; any descendants stay linked and now follow its former
    // predecessor.
    if (IsInEntryList(handle)) UnlinkRange(handle, handle);
}
