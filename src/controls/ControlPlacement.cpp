/*
 * Positions blocks in a depth-tagged entry list, a block being an entry plus the deeper entries
 * after it; moves and inserts all anchor after some entry's block end.
 */
#include "controls/ControlPlacement.h"

#include "framework/ControlEntry.h"
#include "framework/EntryList.h"

namespace {

// Returns 0 when NextEntry reports no following entry.
ObjectHandle NextOf(ObjectHandle entry) {
    ObjectHandle next = entry;
    return NextEntry(next) ? next : 0;
}

}  // namespace

bool HasChildEntries(ObjectHandle parent) {
    const ObjectHandle next = NextOf(parent);
    // A child must directly follow its parent, one level deeper.
    return next > 0 && EntryDepth(next) == EntryDepth(parent) + 1;
}

ObjectHandle LastEntryOfBlock(ObjectHandle entry) {
    return BlockEnd(entry);
}

void LinkEntryAfter(ObjectHandle entry, ObjectHandle added) {
    InsertEntryAfter(entry, added);
}

void LinkAsLastChild(ObjectHandle parent, ObjectHandle added) {
    // Childless parents anchor the insert themselves.
    LinkEntryAfter(HasChildEntries(parent) ? LastEntryOfBlock(parent) : parent, added);
}

void MoveBlockUnder(ObjectHandle control, ObjectHandle new_parent) {
    // MoveBlockAfter refuses a target inside the block (a parent cannot go under its own child).
    if (new_parent == control) return;
    MoveBlockAfter(control, LastEntryOfBlock(new_parent));
}

bool MoveBlockOneStep(ObjectHandle control, bool back) {
    const ControlEntry* entry = ControlFromHandle(control);
    if (!entry) return false;
    const std::int32_t depth = entry->m_depth;
    if (back) {
        const ObjectHandle before = PrevEntry(control);
        // Fails for a first child, whose previous entry is its parent.
        if (before == entry->EntryParent() || before == 0) return false;
        // Climb from the entry before this one to the sibling that holds it.
        ObjectHandle sibling = before;
        while (EntryDepth(sibling) > depth) {
            const ControlEntry* climbing = ControlFromHandle(sibling);
            if (!climbing) return false;
            sibling = climbing->EntryParent();
        }
        if (EntryDepth(sibling) != depth) return false;
        // Anchoring after the sibling's predecessor puts the block before it: A(1) B(2) C(1)
        // climbs from B to A, moving C ahead of A.
        MoveBlockAfter(control, PrevEntry(sibling));
        return true;
    }
    const ObjectHandle after = NextOf(LastEntryOfBlock(control));
    // The block jumps past the following sibling's whole block.
    if (after <= 0 || EntryDepth(after) != depth) return false;
    MoveBlockAfter(control, LastEntryOfBlock(after));
    return true;
}
