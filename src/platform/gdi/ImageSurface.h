#pragma once
// Moving decoded pixels into Cairo surfaces and back. Internal to the platform layer.

#include "platform/gdi/GdiObjects.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::gdi {

// A surface that takes over the image's pixels (no copy); nullptr for an empty image. opaque makes
// an RGB24 surface (the pixels' top byte is then ignored).
SurfacePtr SurfaceFromImage(codec::Image&& image, bool opaque = false);
// A copy of an ARGB32 surface's pixels (premultiplied), for the encoders.
codec::Image ImageFromSurface(cairo_surface_t* surface);
// A copy of the surface scaled to width x height with a good filter (or a plain copy at equal size).
SurfacePtr ScaledCopy(cairo_surface_t* surface, int width, int height);

}  // namespace orvo::gdi
