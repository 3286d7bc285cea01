/*
 * Reads back the state that the GDI+ layer keeps behind its opaque handles. Each function looks
 * the handle up as its expected type and returns false, leaving the outputs untouched, when the
 * lookup fails.
 */
#include "platform/testing/GdiplusInspect.h"

#include "platform/gdiplus/GraphicsObject.h"
#include "platform/gdiplus/TextObjects.h"

namespace orvo::testing {

bool ReadGraphics(GpGraphics* graphics, GraphicsFacts* out) {
    const gdiplus::Graphics* g = gdiplus::Lookup<gdiplus::Graphics>(graphics);
    if (!g) return false;
    const gdiplus::GraphicsStateData& s = g->state;
    out->smoothing = s.smoothing;
    out->interpolation = s.interpolation;
    // This order lays the fields out as a GDI+ matrix's six elements (m11, m12, m21, m22, dx, dy),
    // so a translation by (5, 7) reads {1, 0, 0, 1, 5, 7}. The doubles are narrowed to REAL.
    const double m[6] = {s.world.xx, s.world.yx, s.world.xy, s.world.yy, s.world.x0, s.world.y0};
    for (int i = 0; i < 6; ++i) out->world[i] = static_cast<REAL>(m[i]);
    return true;
}

bool ReadFont(GpFont* font, FontFacts* out) {
    const gdiplus::Font* f = gdiplus::Lookup<gdiplus::Font>(font);
    if (!f) return false;
    *out = FontFacts{f->size, f->unit, f->style};
    return true;
}

bool ReadFamilyName(const GpFontFamily* family, std::u16string* out) {
    const gdiplus::FontFamily* f = gdiplus::Lookup<gdiplus::FontFamily>(family);
    if (!f) return false;
    *out = f->name;
    return true;
}

bool ReadStringFormatAlign(const GpStringFormat* format, GpStringAlignment* align, GpStringAlignment* line_align) {
    const gdiplus::StringFormat* f = gdiplus::Lookup<gdiplus::StringFormat>(format);
    if (!f) return false;
    *align = f->align;
    *line_align = f->line_align;
    return true;
}

bool ReadImageFormat(GpImage* image, PixelFormat* format, GUID* raw_format) {
    const gdiplus::Image* i = gdiplus::Lookup<gdiplus::Image>(image);
    if (!i) return false;
    *format = i->format;
    // The raw format is optional, and a null pointer skips it.
    if (raw_format) *raw_format = i->raw_format;
    return true;
}

bool ReadPathPoints(GpPath* path, std::vector<GpPointF>* out) {
    const gdiplus::Path* p = gdiplus::Lookup<gdiplus::Path>(path);
    if (!p) return false;
    // assign replaces anything the vector already held with a copy of every point.
    out->assign(p->data.points.begin(), p->data.points.end());
    return true;
}

}  // namespace orvo::testing
