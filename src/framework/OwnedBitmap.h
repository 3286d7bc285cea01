#pragma once
// OwnedBitmap: the one owner of a GDI+ bitmap. It disposes the bitmap once, when reset or destroyed,
// and moves but never copies, so a handover of the bitmap is written out (std::move, release). A
// view lends the handle to GDI+ calls with get(); a pointer kept beside the owner (the picture in
// use, one of several owned) owns nothing. One thread at a time, like the bitmaps it holds: a bitmap
// made on a worker thread is handed to the UI thread whole.

#include <memory>

#include "platform/gdiplus/Gdiplus.h"

struct BitmapDisposer {
    void operator()(GpBitmap* bitmap) const { GdipDisposeImage(bitmap); }
};

using OwnedBitmap = std::unique_ptr<GpBitmap, BitmapDisposer>;

// The same for an image held by its general handle (a picture box's picture).
struct ImageDisposer {
    void operator()(GpImage* image) const { GdipDisposeImage(image); }
};

using OwnedImage = std::unique_ptr<GpImage, ImageDisposer>;
