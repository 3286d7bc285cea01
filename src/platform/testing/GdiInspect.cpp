/*
 * Answers test questions about the objects behind GDI handles by looking each handle up in the
 * layer's own tables and reading the kind, the cairo region or the DC's clip it holds. A failed
 * lookup gives 0 or false. Region and clip boxes are converted from cairo's origin-plus-size
 * rectangles to RECTs whose right and bottom edges lie outside.
 */
#include "platform/testing/GdiInspect.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"

namespace orvo::testing {
namespace {

// An empty region is answered before asking cairo for its extents, so it always maps to all zeros.
// Otherwise a rectangle at x 2, y 3 of width 4, height 5 becomes {2, 3, 6, 8}.
RECT Extents(const cairo_region_t* region) {
    if (cairo_region_is_empty(region)) return RECT{0, 0, 0, 0};
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region, &r);
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

DWORD GdiObjectType(HGDIOBJ object) {
    using gdi::Kind;
    gdi::GdiObject* o = gdi::FindObject(object);
    if (!o) return 0;
    switch (o->kind()) {
        case Kind::Dc:
            // A DC reports OBJ_DC only when it belongs to a window; every other DC is a memory DC.
            return static_cast<gdi::DeviceContext*>(o)->IsWindowDc() ? OBJ_DC : OBJ_MEMDC;
        case Kind::Bitmap:
            return OBJ_BITMAP;
        case Kind::Region:
            return OBJ_REGION;
        case Kind::Pen:
            return OBJ_PEN;
        case Kind::Brush:
            return OBJ_BRUSH;
        case Kind::Font:
            return OBJ_FONT;
        // An icon has no OBJ_ constant here, so it reads as 0, the same as a bad handle.
        case Kind::Icon:
            return 0;
    }
    return 0;
}

bool ReadRegionBox(HRGN region, RECT* box) {
    const gdi::Region* r = gdi::Find<gdi::Region>(region);
    if (!r) return false;
    *box = Extents(r->region.get());
    return true;
}

bool RegionContains(HRGN region, int x, int y) {
    const gdi::Region* r = gdi::Find<gdi::Region>(region);
    return r && cairo_region_contains_point(r->region.get(), x, y);
}

bool ReadClipBox(HDC hdc, RECT* box) {
    gdi::DeviceContext* dc = gdi::FindDc(hdc);
    if (!dc) return false;
    gdi::DrawTarget target;
    *box = dc->Acquire(&target) ? Extents(target.clip.get()) : RECT{0, 0, 0, 0};
    return true;
}

HBITMAP NewBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down. The null bits pointer means the caller gets
    // no pointer to the pixels.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

}  // namespace orvo::testing
