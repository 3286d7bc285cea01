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

// One picture for several repaints. While a batch for a host lives (UI thread), the recomposing
// that Control::Present and the showing that Control::Invalidate(true) ask for on that host are
// gathered: when the outermost batch ends, each asked area that no other asked area holds is
// recomposed once, then each such area asked to be shown is shown once (one update message each).
// Recomposing restores the background first, so once at the end leaves the same pixels as once per
// request. Back buffers are painted as before; only their blending and showing wait. A host without
// a background buffer (whose blends would pile up) and a second host during a batch are not batched.
class ComposeBatch {
  public:
    explicit ComposeBatch(HWND host);
    ~ComposeBatch();
    ComposeBatch(const ComposeBatch&) = delete;
    ComposeBatch& operator=(const ComposeBatch&) = delete;

    // True when a batch for the host is gathering; the area is then added to what it recomposes
    // (Recompose) or shows (Show).
    static bool Recompose(HWND host, const RectRecord& area);
    static bool Show(HWND host, const RectRecord& area);

  private:
    bool m_counted = false;  // this batch is one level of the one gathering
};
