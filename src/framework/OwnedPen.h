#pragma once
// OwnedPen: the one owner of a GDI+ pen, deleted once when reset or destroyed; it moves but never
// copies. A view that strokes with the same pen tick after tick keeps it here instead of making and
// deleting one per picture. UI thread only.

#include <memory>

#include "platform/gdiplus/Gdiplus.h"

struct PenDisposer {
    void operator()(GpPen* pen) const { GdipDeletePen(pen); }
};

using OwnedPen = std::unique_ptr<GpPen, PenDisposer>;
