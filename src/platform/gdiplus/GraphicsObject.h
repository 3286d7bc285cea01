#pragma once
// A GDI+ graphics: where it draws, its persistent state, and the drawing context one call uses.
// Internal. Used by the thread that owns the graphics.

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdiplus/GpObjects.h"

namespace orvo::gdiplus {

struct GraphicsStateData {
    GpSmoothingMode smoothing = SmoothingModeNone;
    GpInterpolationMode interpolation = InterpolationModeBilinear;
    GpCompositingMode compositing = CompositingModeSourceOver;
    GpCompositingQuality quality = CompositingQualityDefault;
    GpPixelOffsetMode pixel_offset = PixelOffsetModeDefault;
    GpTextRenderingHint text_hint = TextRenderingHintSystemDefault;
    cairo_matrix_t world{1, 0, 0, 1, 0, 0};
    std::shared_ptr<const RegionData> clip;  // device space; null = none
    GpPoint origin{0, 0};
};

// What a stroke with a solid, undashed pen in world units sets up on a context besides its colour:
// the graphics state it reads and the pen's width (every pen's ends and corners are alike). Two
// strokes with equal setups set the context up alike.
struct StrokeSetup {
    cairo_matrix_t shape{};
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    REAL width = 0;  // in world units

    bool operator==(const StrokeSetup& other) const;
};

// The Cairo context of the last drawing call on a graphics, with what its clip was made from. The next
// call on the same surface with the same clips draws through it again (in a cairo_save/cairo_restore
// pair, so every call starts from the state right after the clip was set; see open_stroke for the one
// exception) instead of making a context and building its clip anew. Holds a reference to the surface (so its address
// cannot come back for other pixels) and to the graphics clip it was made for (compared by identity: the graphics
// replaces, never changes, its clip).
struct KeptContext {
    gdi::CairoPtr cr;
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    gdi::RegionPtr target_clip;              // the DC's clip and bounds it was made for
    std::shared_ptr<const RegionData> clip;  // the graphics clip it was made for
    RegionRaster raster;                     // the device clip: target clip and graphics clip
    // Set while the context still holds what the last call, a stroke, set up (its cairo_restore not
    // yet made): a stroke with the same setup draws without setting it up again; any other call
    // restores first.
    std::optional<StrokeSetup> open_stroke;

    bool Fits(const gdi::DrawTarget& target, const std::shared_ptr<const RegionData>& graphics_clip) const;
};

class Graphics final : public Object {
  public:
    static constexpr Kind kKind = Kind::Graphics;
    enum class Target { Dc, Image, Measure };
    explicit Graphics(Target t) : Object(kKind), target(t) {}
    ~Graphics() override;

    Target target;
    HDC hdc = nullptr;            // Dc: the DC drawn into
    bool owns_window_dc = false;  // made by GdipCreateFromHWND
    gdi::SurfacePtr surface;      // Image: a reference to the bitmap's pixels; Measure: 1x1
    HDC temp_dc = nullptr;        // GdipGetDC on an image graphics
    HBITMAP temp_bitmap = nullptr;

    GraphicsStateData state;
    std::shared_ptr<KeptContext> kept;  // null until the first drawing call (see KeptContext)

    // world -> device: the world transform (the page is in pixels, at scale 1).
    cairo_matrix_t Device() const;
    // Device plus GDI+'s pixel model for shapes: pixel centres on integer coordinates unless the
    // pixel offset mode is Half or HighQuality.
    cairo_matrix_t ShapeDevice() const;
};

// The unit in pixels at 96 dots per inch.
double UnitToPixels(GpUnit unit);
// Cairo's antialiasing for a smoothing mode and operator for a compositing mode.
cairo_antialias_t SmoothingAntialias(GpSmoothingMode smoothing);
cairo_operator_t CompositingOperator(GpCompositingMode compositing);

// One drawing call on a graphics: the target surface with the clip applied. Begin fails (and the call
// reports Ok with nothing drawn) when there is nothing to draw into.
// For tests that compare both ways on the same drawing: false has every clear and every unscaled image
// drawing go through Cairo instead of writing the same pixels straight (this thread only).
void UseDirectPixels(bool use);
bool DirectPixelsInUse();

class DrawContext {
  public:
    explicit DrawContext(Graphics* g) : m_graphics(g) {}
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    bool Begin();
    // Begin for a stroke with `setup`. True in *set_up when the context holds that setup already (the
    // caller then only sets the colour, adds the path and strokes). Finish leaves the setup in place
    // for the next stroke when there is no mask clip.
    bool BeginStroke(const StrokeSetup& setup, bool* set_up);
    // Begin for a drawing that writes the target's pixels itself and leaves the context as it is (a
    // stroke's setup left open stays open for the next stroke).
    bool BeginPixels();
    cairo_t* cr() const { return m_cr.get(); }
    int width() const { return m_target.width; }
    int height() const { return m_target.height; }
    cairo_surface_t* surface() const { return m_target.surface; }
    // The device clip raster (nullptr rects and mask: nothing beyond the surface bounds).
    const RegionRaster& clip() const { return m_context->raster; }
    bool has_mask() const { return m_context->raster.mask != nullptr; }

    // Paints with the current source through coverage drawn by `shape` (which sets up the path and
    // calls cairo_fill/cairo_stroke/pango on the context it is given), honouring a mask clip and the
    // compositing mode.
    template <class Shape>
    void Paint(Shape shape);
    // Paints the current source over the whole clip.
    void PaintAll(double alpha = 1.0);
    // The clip's rectangles (device space; no mask clip) or, with none, the whole target: where a
    // drawing made without Cairo may write. Null when the region cannot be made.
    gdi::RegionPtr ClipRegion() const;
    // Pixels of the target were written without Cairo: they are marked dirty as Paint's are.
    void NotePainted() { m_painted = true; }

  private:
    std::shared_ptr<KeptContext> NewContext();
    // The target and the context to draw through; false when there is nothing to draw into.
    bool AcquireContext();
    // Restores what a stroke left open, saves the state and applies the graphics' modes.
    void SetUpCall();
    void ApplyState();
    void Finish();

    Graphics* m_graphics;
    gdi::DrawTarget m_target;
    gdi::DeviceContext* m_dc = nullptr;
    // Shared with the graphics while it keeps the context, so that a call made on the same graphics
    // while this one draws can replace the kept context without pulling this one away.
    std::shared_ptr<KeptContext> m_context;
    gdi::CairoPtr m_cr;  // a reference to m_context->cr, saved at Begin and restored at Finish
    bool m_painted = false;
    std::optional<StrokeSetup> m_stroke;  // BeginStroke's setup, left open at Finish
    bool m_pixels_only = false;           // BeginPixels: nothing saved to restore at Finish
};

template <class Shape>
void DrawContext::Paint(Shape shape) {
    cairo_t* c = m_cr.get();
    m_painted = true;
    if (!has_mask()) {
        shape(c);
        return;
    }
    // A mask clip: render the coverage into a group and paint the source through coverage x clip.
    // Popping the group restores the state of the push (source, matrix, operator), so the source
    // stays locked to the user space it was set in.
    cairo_push_group_with_content(c, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(c, 0, 0, 0, 1);
    shape(c);
    cairo_identity_matrix(c);
    cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_surface(c, clip().mask.get(), 0, 0);
    cairo_paint(c);
    cairo_pattern_t* coverage = cairo_pop_group(c);
    cairo_mask(c, coverage);
    cairo_pattern_destroy(coverage);
}

}  // namespace orvo::gdiplus
