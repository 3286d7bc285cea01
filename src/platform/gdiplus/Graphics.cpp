// Graphics objects: creation, persistent state, transforms, clipping, clearing,
// and the drawing context that every drawing call goes through.

#include <cmath>

#include "platform/gdi/CairoUtil.h"
#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PixmanComposite.h"
#include "platform/gdiplus/GdiplusGraphics.h"
#include "platform/gdiplus/GraphicsObject.h"

namespace orvo::gdiplus {

double UnitToPixels(GpUnit unit) {
    switch (unit) {
        case UnitPoint:
            return 96.0 / 72.0;
        case UnitInch:
            return 96.0;
        case UnitDocument:
            return 96.0 / 300.0;
        case UnitMillimeter:
            return 96.0 / 25.4;
        default:
            return 1.0;  // world, display and pixel
    }
}

// Frees the temporary DC and bitmap from a GdipGetDC that was never released, and the window DC
// made by GdipCreateFromHWND; the DC is deleted before the bitmap selected into it.
Graphics::~Graphics() {
    if (temp_dc) DeleteDC(temp_dc);
    if (temp_bitmap) DeleteObject(temp_bitmap);
    if (owns_window_dc) gdi::DeleteWindowDc(hdc);
}

// Only the world matrix maps to device pixels; no page unit or scale is applied.
cairo_matrix_t Graphics::Device() const {
    return state.world;
}

// Adds half a pixel unless the offset mode is Half or HighQuality, so an integer coordinate lands
// on a pixel centre: a world translation of (10, 0) becomes x0 = 10.5.
cairo_matrix_t Graphics::ShapeDevice() const {
    cairo_matrix_t m = Device();
    if (state.pixel_offset != PixelOffsetModeHalf && state.pixel_offset != PixelOffsetModeHighQuality) {
        m.x0 += 0.5;
        m.y0 += 0.5;
    }
    return m;
}

// cairo_matrix_multiply applies its first matrix, then its second. With m = translate(10, 0) and
// op = scale(2): prepend takes (1, 0) to (2, 0), then (12, 0); append takes it to (11, 0), then
// (22, 0).
void Combine(cairo_matrix_t* m, const cairo_matrix_t& op, GpMatrixOrder order) {
    cairo_matrix_t out;
    if (order == MatrixOrderAppend) {
        cairo_matrix_multiply(&out, m, &op);
    } else {
        cairo_matrix_multiply(&out, &op, m);
    }
    *m = out;
}

GpStatus CheckOrder(GpMatrixOrder order) {
    return order == MatrixOrderPrepend || order == MatrixOrderAppend ? Ok : InvalidParameter;
}

DrawContext::~DrawContext() {
    Finish();
}

// The Graphics clip is compared by pointer, not by contents. CombineClip always stores a new
// pointer, so any clip change forces a new context, while the target clip region is compared by
// value.
bool KeptContext::Fits(const gdi::DrawTarget& target, const std::shared_ptr<const RegionData>& graphics_clip) const {
    return cr && surface == target.surface && width == target.width && height == target.height &&
           clip == graphics_clip && cairo_region_equal(target_clip.get(), target.clip.get());
}

// Every field must match exactly, floats included, for a kept stroke state to be reused.
bool StrokeSetup::operator==(const StrokeSetup& o) const {
    return shape.xx == o.shape.xx && shape.yx == o.shape.yx && shape.xy == o.shape.xy && shape.yy == o.shape.yy &&
           shape.x0 == o.shape.x0 && shape.y0 == o.shape.y0 && antialias == o.antialias && op == o.op &&
           width == o.width;
}

// A Measure graphics has no pixels, so this returns false, and callers treat that as nothing to
// draw. Otherwise it reuses the kept context when it still fits the target and clip, or builds a
// new one. m_cr then takes its own reference to the context's cairo_t.
bool DrawContext::AcquireContext() {
    Graphics* g = m_graphics;
    switch (g->target) {
        case Graphics::Target::Measure:
            return false;
        case Graphics::Target::Dc:
            if (!gdi::AcquireDc(g->hdc, &m_target, &m_dc)) return false;
            break;
        case Graphics::Target::Image: {
            cairo_surface_t* s = g->surface.get();
            cairo_surface_flush(s);
            cairo_surface_mark_dirty(s);  // pixels may have been written through scan0 or a DC
            m_target.surface = s;
            m_target.width = cairo_image_surface_get_width(s);
            m_target.height = cairo_image_surface_get_height(s);
            const cairo_rectangle_int_t all{0, 0, m_target.width, m_target.height};
            m_target.clip.reset(cairo_region_create_rectangle(&all));
            break;
        }
    }
    if (g->kept && g->kept->Fits(m_target, g->state.clip)) {
        m_context = g->kept;
    } else {
        m_context = NewContext();
        // A surface made for this call only (a window DC's) is not kept: its address says nothing.
        g->kept = m_target.owned ? nullptr : m_context;
    }
    m_cr.reset(cairo_reference(m_context->cr.get()));
    return true;
}

bool DrawContext::Begin() {
    if (!AcquireContext()) return false;
    SetUpCall();
    return true;
}

// If the previous call was a stroke whose save is still open and whose setup is equal, that state
// is kept as it is and *set_up tells the caller not to set the stroke up again. m_stroke is only
// recorded without a mask, so a masked stroke is always restored in Finish.
bool DrawContext::BeginStroke(const StrokeSetup& setup, bool* set_up) {
    *set_up = false;
    if (!AcquireContext()) return false;
    if (!has_mask()) m_stroke = setup;
    if (m_context->open_stroke && *m_context->open_stroke == setup) {
        // The state of the last stroke is still in place: a stroke leaves no path behind.
        m_context->open_stroke.reset();
        *set_up = true;
        return true;
    }
    SetUpCall();
    return true;
}

// No save is made here, and Finish relies on m_pixels_only to skip the restore.
bool DrawContext::BeginPixels() {
    if (!AcquireContext()) return false;
    m_pixels_only = true;
    return true;
}

// Closes a stroke left open by restoring its save first, so each call adds exactly one saved
// state, then sets antialiasing and the operator.
void DrawContext::SetUpCall() {
    if (m_context->open_stroke) {
        cairo_restore(m_cr.get());
        m_context->open_stroke.reset();
    }
    cairo_save(m_cr.get());
    cairo_new_path(m_cr.get());  // the path is not part of the saved state
    ApplyState();
}

// Rasterizes the Graphics clip at the target's size and intersects it with the target's own clip.
// Without a Graphics clip, the target clip alone is used.
std::shared_ptr<KeptContext> DrawContext::NewContext() {
    auto context = std::make_shared<KeptContext>();
    context->cr.reset(cairo_create(m_target.surface));
    context->surface = m_target.surface;
    context->width = m_target.width;
    context->height = m_target.height;
    context->target_clip.reset(cairo_region_copy(m_target.clip.get()));
    context->clip = m_graphics->state.clip;
    RegionRaster& raster = context->raster;
    if (context->clip) {
        raster = context->clip->Rasterize(m_target.width, m_target.height);
        if (raster.rects) cairo_region_intersect(raster.rects.get(), m_target.clip.get());
    } else {
        raster.rects.reset(cairo_region_copy(m_target.clip.get()));
    }
    // A clip that holds the whole target cuts nothing (Cairo drops such a clip when it composites):
    // it is left out, as setting it up costs more than many small drawings themselves.
    const cairo_region_t* clip = raster.rects ? raster.rects.get() : m_target.clip.get();
    const cairo_rectangle_int_t whole{0, 0, m_target.width, m_target.height};
    // Only a region that does not cover the whole target is installed as a Cairo clip.
    if (cairo_region_contains_rectangle(clip, &whole) != CAIRO_REGION_OVERLAP_IN) {
        gdi::ClipToRegion(context->cr.get(), clip);
    }
    return context;
}

// AntiAlias, HighQuality and AntiAlias8x8 smooth edges; every other mode, Default and HighSpeed
// included, draws without antialiasing.
cairo_antialias_t SmoothingAntialias(GpSmoothingMode smoothing) {
    const bool smooth = smoothing == SmoothingModeAntiAlias || smoothing == SmoothingModeHighQuality ||
                        smoothing == SmoothingModeAntiAlias8x8;
    return smooth ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE;
}

// SourceCopy replaces the destination pixels; any other mode blends over them.
cairo_operator_t CompositingOperator(GpCompositingMode compositing) {
    return compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER;
}

void DrawContext::ApplyState() {
    const GraphicsStateData& s = m_graphics->state;
    cairo_set_antialias(m_cr.get(), SmoothingAntialias(s.smoothing));
    cairo_set_operator(m_cr.get(), CompositingOperator(s.compositing));
}

// Sets m_painted, so Finish reports the damage. The mask surface is in device pixels, so the
// matrix is set to identity while it is used and restored afterwards. With alpha below 1, the mask
// is first scaled in an alpha-only group.
void DrawContext::PaintAll(double alpha) {
    m_painted = true;
    if (has_mask()) {
        cairo_matrix_t saved;
        cairo_get_matrix(m_cr.get(), &saved);
        cairo_identity_matrix(m_cr.get());
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(clip().mask.get());
        if (alpha < 1.0) {
            // Scale the mask by alpha in a group.
            cairo_push_group_with_content(m_cr.get(), CAIRO_CONTENT_ALPHA);
            cairo_set_source(m_cr.get(), mask);
            cairo_paint_with_alpha(m_cr.get(), alpha);
            cairo_pattern_destroy(mask);
            mask = cairo_pop_group(m_cr.get());
        }
        cairo_mask(m_cr.get(), mask);
        cairo_pattern_destroy(mask);
        cairo_set_matrix(m_cr.get(), &saved);
        return;
    }
    if (alpha < 1.0) {
        cairo_paint_with_alpha(m_cr.get(), alpha);
    } else {
        cairo_paint(m_cr.get());
    }
}

namespace {

// Per thread and on by default; turning it off sends GdipGraphicsClear through Cairo every time.
thread_local bool t_use_direct_pixels = true;

}  // namespace

void UseDirectPixels(bool use) {
    t_use_direct_pixels = use;
}

bool DirectPixelsInUse() {
    return t_use_direct_pixels;
}

// A copy of the clip rectangles, or the whole target when the raster has none.
gdi::RegionPtr DrawContext::ClipRegion() const {
    if (clip().rects) return gdi::RegionPtr(cairo_region_copy(clip().rects.get()));
    const cairo_rectangle_int_t whole{0, 0, m_target.width, m_target.height};
    return gdi::RegionPtr(cairo_region_create_rectangle(&whole));
}

// Ends the call in one of three ways: pixels-only calls saved nothing, a stroke that succeeded
// leaves its save open for the next matching stroke, and anything else restores. If anything was
// painted, the bounding box of the clip is reported as changed; e.g. rectangles {10,10,5,5} and
// {30,0,2,2} give {10,0,22,15}.
void DrawContext::Finish() {
    if (!m_cr) return;
    if (m_pixels_only) {
        // Nothing was saved.
    } else if (m_stroke && cairo_status(m_cr.get()) == CAIRO_STATUS_SUCCESS) {
        m_context->open_stroke = m_stroke;
    } else {
        cairo_restore(m_cr.get());
    }
    // A context in error draws nothing more: a later call starts afresh.
    if (cairo_status(m_cr.get()) != CAIRO_STATUS_SUCCESS && m_graphics->kept == m_context) m_graphics->kept.reset();
    m_cr.reset();
    if (!m_painted || !m_target.surface) return;
    cairo_rectangle_int_t extents{0, 0, m_target.width, m_target.height};
    if (clip().rects) cairo_region_get_extents(clip().rects.get(), &extents);
    if (m_dc) {
        m_dc->Touched(extents, m_target);
    } else {
        cairo_surface_mark_dirty_rectangle(m_target.surface, extents.x, extents.y, extents.width, extents.height);
    }
    m_painted = false;
}

}  // namespace orvo::gdiplus

using namespace orvo::gdiplus;
namespace gdi = orvo::gdi;

namespace {

// nullptr for anything that is not a live Graphics.
Graphics* G(const GpGraphics* handle) {
    return Lookup<Graphics>(handle);
}

GpStatus NewGraphics(std::unique_ptr<Graphics> g, GpGraphics** out) {
    *out = Publish<GpGraphics>(std::move(g));
    return Ok;
}

}  // namespace

// Accepts versions 1 and 2 only. The token is always 1, and the returned hook pointers are null.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 2) return UnsupportedGdiplusVersion;
    *token = 1;
    if (output) *output = GdiplusStartupOutput{nullptr, nullptr};
    return Ok;
}

// The two calls pair with malloc and free, so memory from one must be released through the other.
void* GdipAlloc(size_t size) {
    return std::malloc(size);
}
void GdipFree(void* ptr) {
    std::free(ptr);
}

// *graphics is cleared first, so every failure leaves it null.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!gdi::FindDc(hdc)) return OutOfMemory;  // what GDI+ reports for a bad DC
    auto g = std::make_unique<Graphics>(Graphics::Target::Dc);
    g->hdc = hdc;
    return NewGraphics(std::move(g), graphics);
}

// A null window gives a Measure graphics, which draws nothing. A window DC without readable pixels
// is deleted again, and owns_window_dc makes the destructor delete the DC that is kept.
GpStatus GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics) {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!hwnd) {
        auto g = std::make_unique<Graphics>(Graphics::Target::Measure);
        return NewGraphics(std::move(g), graphics);
    }
    HDC hdc = gdi::CreateWindowDc(hwnd);
    gdi::DcPixels pixels;
    if (!hdc || !gdi::GetDcPixels(hdc, &pixels)) {
        if (hdc) gdi::DeleteWindowDc(hdc);
        return OutOfMemory;
    }
    auto g = std::make_unique<Graphics>(Graphics::Target::Dc);
    g->hdc = hdc;
    g->owns_window_dc = true;
    return NewGraphics(std::move(g), graphics);
}

// The graphics takes its own reference to the surface, so drawing still works after the image is
// disposed.
GpStatus GdipGetImageGraphicsContext(GpImage* handle, GpGraphics** graphics) {
    Image* image = Lookup<Image>(handle);
    if (!image || !graphics) return InvalidParameter;
    if (image->format & PixelFormatIndexed) return OutOfMemory;  // GDI+ cannot draw into indexed bitmaps
    auto g = std::make_unique<Graphics>(Graphics::Target::Image);
    g->surface.reset(cairo_surface_reference(image->surface.get()));
    return NewGraphics(std::move(g), graphics);
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    return Destroy(graphics, Kind::Graphics) ? Ok : InvalidParameter;
}

// A DC-backed graphics returns its own DC. For an image, the same surface is wrapped in a 32-bit
// GDI bitmap selected into a memory DC. Only one such DC exists at a time: a second call gets
// ObjectBusy until GdipReleaseDC, as does a Measure graphics.
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc) {
    Graphics* g = G(graphics);
    if (!g || !hdc) return InvalidParameter;
    if (g->target == Graphics::Target::Dc) {
        *hdc = g->hdc;
        return Ok;
    }
    if (g->target != Graphics::Target::Image || g->temp_dc) return ObjectBusy;
    cairo_surface_t* s = g->surface.get();
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    auto shared = std::make_unique<gdi::Bitmap>(gdi::SurfacePtr(cairo_surface_reference(s)), w, h, 32, true);
    shared->pixels_handed_out = true;  // the image draws into the same pixels unseen by the DC layer
    g->temp_bitmap = static_cast<HBITMAP>(gdi::AddObject(std::move(shared)));
    g->temp_dc = CreateCompatibleDC(nullptr);
    SelectObject(g->temp_dc, g->temp_bitmap);
    *hdc = g->temp_dc;
    return Ok;
}

// For a DC target this only checks that the handle matches. For an image, the DC is deleted before
// its bitmap, and the surface is marked dirty so Cairo rereads the pixels GDI wrote.
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc) {
    Graphics* g = G(graphics);
    if (!g || !hdc) return InvalidParameter;
    if (g->target == Graphics::Target::Dc) return hdc == g->hdc ? Ok : InvalidParameter;
    if (hdc != g->temp_dc) return InvalidParameter;
    DeleteDC(g->temp_dc);
    DeleteObject(g->temp_bitmap);
    g->temp_dc = nullptr;
    g->temp_bitmap = nullptr;
    cairo_surface_mark_dirty(g->surface.get());
    return Ok;
}

// The setter refuses values outside its range, and the getter refuses a null out-pointer; only
// CompositingMode and TextRenderingHint get getters here.
#define ORVO_STATE_SETTER(Name, Type, field, valid)            \
    GpStatus GdipSet##Name(GpGraphics* graphics, Type value) { \
        Graphics* g = G(graphics);                             \
        if (!g || !(valid)) return InvalidParameter;           \
        g->state.field = value;                                \
        return Ok;                                             \
    }
#define ORVO_STATE_GETTER(Name, Type, field)                    \
    GpStatus GdipGet##Name(GpGraphics* graphics, Type* value) { \
        Graphics* g = G(graphics);                              \
        if (!g || !value) return InvalidParameter;              \
        *value = g->state.field;                                \
        return Ok;                                              \
    }
#define ORVO_STATE_ACCESSORS(Name, Type, field, valid) \
    ORVO_STATE_SETTER(Name, Type, field, valid)        \
    ORVO_STATE_GETTER(Name, Type, field)

ORVO_STATE_SETTER(SmoothingMode, GpSmoothingMode, smoothing,
                  value >= SmoothingModeDefault && value <= SmoothingModeAntiAlias8x8)
ORVO_STATE_SETTER(InterpolationMode, GpInterpolationMode, interpolation,
                  value >= InterpolationModeDefault && value <= InterpolationModeHighQualityBicubic)
ORVO_STATE_ACCESSORS(CompositingMode, GpCompositingMode, compositing,
                     value == CompositingModeSourceOver || value == CompositingModeSourceCopy)
ORVO_STATE_SETTER(CompositingQuality, GpCompositingQuality, quality,
                  value >= CompositingQualityDefault && value <= CompositingQualityAssumeLinear)
ORVO_STATE_SETTER(PixelOffsetMode, GpPixelOffsetMode, pixel_offset,
                  value >= PixelOffsetModeDefault && value <= PixelOffsetModeHalf)
ORVO_STATE_ACCESSORS(TextRenderingHint, GpTextRenderingHint, text_hint,
                     value >= TextRenderingHintSystemDefault && value <= TextRenderingHintClearTypeGridFit)
#undef ORVO_STATE_ACCESSORS
#undef ORVO_STATE_GETTER
#undef ORVO_STATE_SETTER

// --- Transforms ---

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
    Graphics* g = G(graphics);
    if (!g) return InvalidParameter;
    cairo_matrix_init_identity(&g->state.world);
    return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order) {
    Graphics* g = G(graphics);
    if (!g || CheckOrder(order) != Ok) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, dx, dy);
    Combine(&g->state.world, op, order);
    return Ok;
}

GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order) {
    Graphics* g = G(graphics);
    if (!g || CheckOrder(order) != Ok) return InvalidParameter;
    cairo_matrix_t op;
    // Degrees to radians: 90 gives π/2.
    cairo_matrix_init_rotate(&op, angle * 3.14159265358979323846 / 180.0);
    Combine(&g->state.world, op, order);
    return Ok;
}

// --- Clipping ---

namespace {

// The shape is moved to device space with the world matrix as it is now, so later transform
// changes leave the clip in place. No clip counts as infinite, and storing a new shared_ptr makes
// the next draw build a new context.
GpStatus CombineClip(Graphics* g, RegionData world_shape, GpCombineMode mode) {
    if (mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
    world_shape.Transform(g->Device());
    RegionData clip = g->state.clip ? *g->state.clip : RegionData::Infinite();
    clip.Combine(world_shape, mode);
    g->state.clip = std::make_shared<const RegionData>(std::move(clip));
    return Ok;
}

}  // namespace

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, GpCombineMode mode) {
    Graphics* g = G(graphics);
    if (!g) return InvalidParameter;
    // GDI+ accepts a rectangle given by its far corner first.
    if (width < 0) {
        // e.g. x = 10 with width −4 becomes x = 6 with width 4.
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    return CombineClip(g, RegionData::FromRect(GpRectF{x, y, width, height}), mode);
}

GpStatus GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, GpCombineMode mode) {
    return GdipSetClipRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height), mode);
}

GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, GpCombineMode mode) {
    Graphics* g = G(graphics);
    Region* r = Lookup<Region>(region);
    if (!g || !r) return InvalidParameter;
    // r->data is copied into the by-value parameter, so later changes to the region leave the clip
    // unchanged.
    return CombineClip(g, r->data, mode);
}

GpStatus GdipResetClip(GpGraphics* graphics) {
    Graphics* g = G(graphics);
    if (!g) return InvalidParameter;
    // A null clip means no clipping at all.
    g->state.clip.reset();
    return Ok;
}

// Ignores the world transform and the compositing mode, and a Measure graphics returns Ok without
// drawing. The fast path flushes Cairo first so its pending writes land before the direct fill. If
// FillRects fails, the clear falls back to Cairo.
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB colour) {
    Graphics* g = G(graphics);
    if (!g) return InvalidParameter;
    DrawContext dc(g);
    if (!dc.Begin()) return Ok;
    // Transparent or opaque, the colour is one premultiplied pixel that Cairo would write everywhere.
    const std::uint32_t alpha = colour >> 24;
    if ((alpha == 0 || alpha == 255) && !dc.has_mask() && DirectPixelsInUse()) {
        const gdi::RegionPtr region = dc.ClipRegion();
        cairo_surface_flush(dc.surface());
        if (region && gdi::FillRects(dc.surface(), region.get(), alpha == 0 ? 0 : colour)) {
            dc.NotePainted();
            return Ok;
        }
    }
    cairo_t* cr = dc.cr();
    // SOURCE replaces pixels, so a semi-transparent colour is written as it is instead of blended.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSourceColour(cr, colour);
    dc.PaintAll();
    return Ok;
}
