/*
 * Implements the DC object, the GDI entry points that create, select into, query and delete DCs
 * and objects, and the pixel access declared in DcPixels.h. Drawing goes through AcquireDc, which
 * resolves the handle, asks the DC for a DrawTarget (surface, size and clip) and makes Cairo
 * forget what it cached about the pixels. Afterwards the drawing code reports changed rectangles
 * through Touched, which passes memory-DC changes to the bitmap via NoteChanged. Readers either
 * take pixels with TakeDcPixels, which consumes the changed area per reader, or compare serial and
 * version with DcDrawingVersion. Handing out a raw pointer (GetDcPixels, GetObjectA with a buffer,
 * CreateDIBSection with bits) sets pixels_handed_out, which defeats both kinds of tracking.
 */
#include "platform/gdi/DeviceContext.h"

#include <cstddef>
#include <cstring>

#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"

namespace orvo::gdi {

// Starts with the stock black pen, white brush and system font. Their LOG structures are copied
// now because drawing reads pen_log, brush_log and font_log, not the handles. If a stock handle is
// not found, its log stays zeroed.
DeviceContext::DeviceContext() : GdiObject(kKind) {
    pen = GetStockObject(BLACK_PEN);
    brush = GetStockObject(WHITE_BRUSH);
    font = GetStockObject(SYSTEM_FONT);
    if (auto* p = Find<Pen>(pen)) pen_log = p->log;
    if (auto* b = Find<Brush>(brush)) brush_log = b->log;
    if (auto* f = Find<Font>(font)) font_log = f->log;
}

DeviceContext::~DeviceContext() {
    // Only a bitmap that names this DC as its holder is released. SelectObject sets selected_in
    // only for non-stock bitmaps, so the stock bitmap is left alone.
    if (bitmap && bitmap->selected_in == this) bitmap->selected_in = nullptr;
}

// Starts from the full width x height rectangle, then narrows it by the DC's clip and then by
// extra. Example: a 100x50 bitmap with a clip covering (80,40)-(200,200) yields the 20x10 region
// at (80,40).
RegionPtr DeviceContext::MakeClip(int width, int height, const cairo_region_t* extra) const {
    const cairo_rectangle_int_t bounds{0, 0, width, height};
    RegionPtr region(cairo_region_create_rectangle(&bounds));
    if (clip) cairo_region_intersect(region.get(), clip.get());
    if (extra) cairo_region_intersect(region.get(), extra);
    return region;
}

bool DeviceContext::Acquire(DrawTarget* target) {
    if (!bitmap || !bitmap->surface()) return false;
    target->surface = bitmap->surface();
    target->width = bitmap->width;
    target->height = bitmap->height;
    // A DC with a clip of its own needs a region made for this call, because the intersection
    // depends on both the clip and the bitmap size.
    if (clip) {
        target->clip = MakeClip(bitmap->width, bitmap->height, nullptr);
        return true;
    }
    // Without a clip, the bounds region is cached and rebuilt only when the selected bitmap's size
    // differs from the one it was made for. Another bitmap of the same size reuses it, because
    // only the size matters.
    if (!m_bounds_clip || m_bounds_width != bitmap->width || m_bounds_height != bitmap->height) {
        m_bounds_clip = MakeClip(bitmap->width, bitmap->height, nullptr);
        m_bounds_width = bitmap->width;
        m_bounds_height = bitmap->height;
    }
    // The region is lent, not copied, and stays owned by this DC. The target must not be used
    // after the DC is gone or after a later Acquire rebuilds the region for another size.
    target->clip.Lend(m_bounds_clip.get());
    return true;
}

void DeviceContext::Touched(const cairo_rectangle_int_t& rect, const DrawTarget& target) {
    // Tells Cairo that the pixels in rect were written behind its back. For memory DCs only, it
    // then records the change on the bitmap.
    if (target.surface) cairo_surface_mark_dirty_rectangle(target.surface, rect.x, rect.y, rect.width, rect.height);
    if (!IsWindowDc() && bitmap) bitmap->NoteChanged(rect);
}

DeviceContext* FindDc(HDC hdc) {
    return Find<DeviceContext>(hdc);
}

bool AcquireDc(HDC hdc, DrawTarget* target, DeviceContext** out) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !dc->Acquire(target)) return false;
    // DIB bits may have been written through the pointer CreateDIBSection handed out; Cairo must not
    // trust what it remembers of the surface (such as "still clear").
    cairo_surface_flush(target->surface);
    // The flush comes first, so pending Cairo work reaches the pixels before the whole surface is
    // declared modified.
    cairo_surface_mark_dirty(target->surface);
    if (out) *out = dc;
    return true;
}

bool ChangedSpan(const uint32_t* now, const uint32_t* kept, int count, int* first, int* last) {
    // A count of zero or less, or identical rows, returns false and leaves first and last
    // untouched. memcmp settles the no-change case in one pass.
    if (count <= 0 || std::memcmp(now, kept, static_cast<size_t>(count) * sizeof(uint32_t)) == 0) return false;
    int from = 0;
    while (now[from] == kept[from]) ++from;
    int to = count - 1;
    while (now[to] == kept[to]) --to;
    *first = from;
    *last = to;
    return true;
}

bool GetDcPixels(HDC hdc, DcPixels* out) {
    DrawTarget target;
    DeviceContext* dc = nullptr;
    if (!out || !AcquireDc(hdc, &target, &dc)) return false;
    // The caller may write through the returned pointer, so the bitmap is marked. This makes
    // DcDrawingVersion fail and TakeDcPixels report its area as unknown.
    if (!dc->IsWindowDc() && dc->bitmap) dc->bitmap->pixels_handed_out = true;
    // A window DC's wrapping surface dies with the target, but the pixels are the window's own.
    out->data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target.surface));
    out->width = target.width;
    out->height = target.height;
    out->stride = cairo_image_surface_get_stride(target.surface);
    // Still false when the surface has no pixel data, even though the DC was acquired.
    return out->data != nullptr;
}

bool TakeDcPixels(HDC hdc, const void* reader, DcPixels* out, TakenArea* area) {
    DrawTarget target;
    DeviceContext* dc = nullptr;
    if (!out || !area || !AcquireDc(hdc, &target, &dc)) return false;
    *area = TakenArea{};
    if (!dc->IsWindowDc() && dc->bitmap) {
        Bitmap& bitmap = *dc->bitmap;
        area->serial = bitmap.serial;
        // The area is trusted only if no pointer was handed out and this same non-null reader was
        // the last taker. A null reader is never trusted; once stored as taken_by, it also makes
        // the next non-null reader's take unknown.
        area->known = !bitmap.pixels_handed_out && reader && bitmap.taken_by == reader;
        // Cairo's x, y, width and height become RECT edges: x 10, y 5, width 20, height 3 give
        // {10, 5, 30, 8}. A zero-size area stays the empty RECT.
        if (bitmap.changed.width > 0 && bitmap.changed.height > 0) {
            area->changed = RECT{bitmap.changed.x, bitmap.changed.y, bitmap.changed.x + bitmap.changed.width,
                                 bitmap.changed.y + bitmap.changed.height};
        }
        // Taking records this reader and clears the area. So another reader taking in between
        // makes this one's next take unknown, and each changed area reaches one taker only.
        bitmap.taken_by = reader;
        bitmap.changed = cairo_rectangle_int_t{0, 0, 0, 0};
    }
    out->data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target.surface));
    out->width = target.width;
    out->height = target.height;
    out->stride = cairo_image_surface_get_stride(target.surface);
    return out->data != nullptr;
}

bool DcDrawingVersion(HDC hdc, uint64_t* serial, uint64_t* version) {
    DeviceContext* dc = FindDc(hdc);
    // Refused whenever pixels could change without the DC layer counting: window DCs, no bitmap or
    // surface, or a handed-out pointer. serial and version must be non-null.
    if (!dc || dc->IsWindowDc() || !dc->bitmap || !dc->bitmap->surface() || dc->bitmap->pixels_handed_out) {
        return false;
    }
    *serial = dc->bitmap->serial;
    *version = dc->bitmap->version;
    return true;
}

}  // namespace orvo::gdi

using namespace orvo::gdi;

// The DC argument is ignored. The stock bitmap is assigned without setting its selected_in, so any
// number of new DCs can share it.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<DeviceContext>();
    dc->bitmap = StockMonoBitmap();
    return static_cast<HDC>(AddObject(std::move(dc)));
}

BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    // Window DCs are refused because the window layer frees them. TakeObject removes the handle
    // from the table.
    if (!dc || dc->IsWindowDc()) return FALSE;
    TakeObject(hdc);  // the destructor releases the selected bitmap
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = FindDc(hdc);
    GdiObject* o = FindObject(object);
    if (!dc || !o) return nullptr;
    switch (o->kind()) {
        case Kind::Bitmap: {
            auto* bitmap = static_cast<Bitmap*>(o);
            if (dc->IsWindowDc()) return nullptr;
            // Reselecting the current bitmap succeeds and returns it unchanged.
            if (bitmap == dc->bitmap) return object;
            // The stock bitmap may sit in any number of DCs; a real bitmap in one only.
            if (!bitmap->stock() && bitmap->selected_in) return nullptr;
            Bitmap* previous = dc->bitmap;
            // The previous bitmap is released only if it names this DC; the stock bitmap never
            // does.
            if (previous && previous->selected_in == dc) previous->selected_in = nullptr;
            dc->bitmap = bitmap;
            if (!bitmap->stock()) bitmap->selected_in = dc;
            // Example: a fresh DC returns the stock bitmap's handle on its first real selection,
            // and selecting that handle back leaves the DC with no pixels again.
            return previous ? previous->handle() : nullptr;
        }
        case Kind::Pen: {
            HGDIOBJ previous = dc->pen;
            dc->pen = object;
            // The LOG structure is copied at selection time, and drawing uses this copy; the brush
            // and font cases do the same.
            dc->pen_log = static_cast<Pen*>(o)->log;
            return previous;
        }
        case Kind::Brush: {
            HGDIOBJ previous = dc->brush;
            dc->brush = object;
            dc->brush_log = static_cast<Brush*>(o)->log;
            return previous;
        }
        case Kind::Font: {
            HGDIOBJ previous = dc->font;
            dc->font = object;
            dc->font_log = static_cast<Font*>(o)->log;
            return previous;
        }
        case Kind::Region: {
            // A region becomes the clip through SelectClipRgn. Its region type is returned cast to
            // a handle, or HGDI_ERROR on ERROR.
            const int type = SelectClipRgn(hdc, static_cast<HRGN>(object));
            return type == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
        }
        // Other kinds, such as DCs and icons, cannot be selected.
        default:
            return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_BITMAP:
            return dc->bitmap ? dc->bitmap->handle() : nullptr;
        case OBJ_PEN:
            return dc->pen;
        case OBJ_BRUSH:
            return dc->brush;
        case OBJ_FONT:
            return dc->font;
        default:
            return nullptr;
    }
}

namespace {

int CopyOut(const void* data, int data_size, int size, LPVOID buffer) {
    // A null buffer asks for the size. Otherwise at most size bytes are copied and that count is
    // returned, so a short buffer gets a truncated structure, not a failure. Example: size 10
    // copies and returns 10.
    if (!buffer) return data_size;
    if (size <= 0) return 0;
    const int n = size < data_size ? size : data_size;
    std::memcpy(buffer, data, static_cast<size_t>(n));
    return n;
}

int GetObjectCommon(HGDIOBJ object, int size, LPVOID buffer, bool wide) {
    GdiObject* o = FindObject(object);
    if (!o) return 0;
    switch (o->kind()) {
        case Kind::Bitmap: {
            auto* b = static_cast<Bitmap*>(o);
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = b->width;
            bm.bmHeight = b->height;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<WORD>(b->bpp);
            bm.bmWidthBytes = b->surface() ? cairo_image_surface_get_stride(b->surface()) : 2;
            // bmBits is set only for a DIB section that has a surface.
            bm.bmBits = b->dib && b->surface() ? cairo_image_surface_get_data(b->surface()) : nullptr;
            // Only filling a buffer hands the pointer out; a size query with a null buffer does
            // not mark the bitmap.
            if (bm.bmBits && buffer) b->pixels_handed_out = true;
            // The DIBSECTION form is used only for a DIB section with a buffer big enough for it.
            // Otherwise the plain BITMAP is copied, truncated if needed.
            if (b->dib && buffer && size >= static_cast<int>(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
                ds.dsBmih.biWidth = b->width;
                ds.dsBmih.biHeight = b->height;
                ds.dsBmih.biPlanes = 1;
                ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
                ds.dsBmih.biCompression = BI_RGB;
                // The image size is stride times rows: stride 400 and height 50 give 20000.
                ds.dsBmih.biSizeImage = static_cast<DWORD>(bm.bmWidthBytes) * static_cast<DWORD>(b->height);
                return CopyOut(&ds, sizeof(ds), size, buffer);
            }
            return CopyOut(&bm, sizeof(bm), size, buffer);
        }
        case Kind::Pen:
            return CopyOut(&static_cast<Pen*>(o)->log, sizeof(LOGPEN), size, buffer);
        case Kind::Brush:
            return CopyOut(&static_cast<Brush*>(o)->log, sizeof(LOGBRUSH), size, buffer);
        case Kind::Font: {
            const LOGFONTW& w = static_cast<Font*>(o)->log;
            if (wide) return CopyOut(&w, sizeof(LOGFONTW), size, buffer);
            LOGFONTA a{};
            // LOGFONTW and LOGFONTA share every field before the face name, so those bytes are
            // copied unchanged.
            std::memcpy(&a, &w, offsetof(LOGFONTW, lfFaceName));
            for (int i = 0; i < LF_FACESIZE - 1 && w.lfFaceName[i]; ++i) {
                a.lfFaceName[i] = w.lfFaceName[i] < 0x80 ? static_cast<char>(w.lfFaceName[i]) : '?';
            }
            return CopyOut(&a, sizeof(LOGFONTA), size, buffer);
        }
        default:
            return 0;
    }
}

}  // namespace

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    return GetObjectCommon(object, size, buffer, false);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    // DCs go through DeleteDC, and icons are refused here.
    if (!o || o->kind() == Kind::Dc || o->kind() == Kind::Icon) return FALSE;
    // Stock objects report success and stay in the table.
    if (o->stock()) return TRUE;
    // A selected bitmap is refused, so the DC holding it keeps a valid pointer.
    if (o->kind() == Kind::Bitmap && static_cast<Bitmap*>(o)->selected_in) return FALSE;
    TakeObject(object);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared first, so every failure leaves *bits null.
    if (bits) *bits = nullptr;
    if (!info || section || offset || usage > DIB_PAL_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biPlanes != 1) return nullptr;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
    const int width = h.biWidth;
    // The sign of biHeight is dropped and rows are stored top-down, so -100 and 100 both give 100
    // rows. INT32_MIN would overflow on negation, so it becomes 0.
    const int height = h.biHeight == INT32_MIN ? 0 : (h.biHeight < 0 ? -h.biHeight : h.biHeight);
    SurfacePtr surface = NewImageSurface(width, height);
    if (!surface) return nullptr;
    if (bits) *bits = cairo_image_surface_get_data(surface.get());
    auto bitmap = std::make_unique<Bitmap>(std::move(surface), width, height, 32, true);
    // Asking for bits hands out a writable pointer, so such a bitmap starts with its change
    // tracking untrusted.
    bitmap->pixels_handed_out = bits != nullptr;
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

BOOL GdiFlush() {
    return TRUE;
}
DWORD GdiGetBatchLimit() {
    return 20;
}
