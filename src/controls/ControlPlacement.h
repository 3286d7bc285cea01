#pragma once
// Where controls go in EntryList. A block is an entry followed by every deeper entry that follows it
// without interruption (the entry and its descendants); a parent's children follow it in paint
// order, each with its own block. UI thread only.

#include "framework/ToolkitObject.h"

// The entry right after the parent is one of its children.
bool HasChildEntries(ObjectHandle parent);
// The entry itself when it has no descendants, else its last descendant.
ObjectHandle LastEntryOfBlock(ObjectHandle entry);
// Links an unlinked entry right after `entry`.
void LinkEntryAfter(ObjectHandle entry, ObjectHandle added);
// Links an unlinked entry at the end of the parent's block, so it paints above its earlier siblings
// and their descendants.
void LinkAsLastChild(ObjectHandle parent, ObjectHandle added);
// Moves the control's block, whole and in order, to the end of the new parent's block. Nothing
// happens when the new parent lies inside the block.
void MoveBlockUnder(ObjectHandle control, ObjectHandle new_parent);
// back: the block goes in front of the previous sibling's block (false for a first child); else
// after the next sibling's block (false for a last child).
bool MoveBlockOneStep(ObjectHandle control, bool back);
