#pragma once
// Composition of a host window's compose buffer from its background buffer and its controls' back
// buffers. UI thread only.

#include "framework/RectRecord.h"
#include "framework/ToolkitObject.h"
#include "platform/kernel/WinTypes.h"

class Control;

// Restores `area` of the host's compose buffer from its background buffer, then blends into it, in
// paint order, the part inside `area` of every shown control of the host, each with its per-pixel
// alpha and constant alpha 255 minus its transparency. The run of entries skip_first..skip_last (a
// block; 0 for none) is left out. Nothing happens before the window has buffers.
void RecomposeArea(HWND host, const RectRecord& area, ObjectHandle skip_first, ObjectHandle skip_last);
