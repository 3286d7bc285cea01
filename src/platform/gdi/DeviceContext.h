#pragma once
// A DC: a memory DC drawing into its selected bitmap, or a window DC drawing into a window's pixels.
// Internal to the platform layer; GDI+ graphics made from an HDC draw through Acquire/Touched too.
// Threads: used by the thread that owns the DC (the UI thread).

#include <utility>

#include "platform/gdi/GdiObjects.h"

namespace orvo::gdi {

// The device-space clip of one drawing call: a region made for the call, or one the DC keeps, lent
// for the call (without touching its reference count, which costs more than a small copy). Read only.
class TargetClip {
  public:
    TargetClip& operator=(RegionPtr made) {
        m_made = std::move(made);
        m_lent = nullptr;
        return *this;
    }
    // Takes over `made` (null: no clip).
    void reset(cairo_region_t* made = nullptr) { *this = RegionPtr(made); }
    // The DC's own region, which outlives the call.
    void Lend(const cairo_region_t* kept) {
        m_made.reset();
        m_lent = kept;
    }
    const cairo_region_t* get() const { return m_lent ? m_lent : m_made.get(); }

  private:
    RegionPtr m_made;
    const cairo_region_t* m_lent = nullptr;
};

// What one drawing call may touch: the surface (valid for the call only) and the device-space clip,
// which already includes the surface bounds and, for a window DC, the window's region.
struct DrawTarget {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    TargetClip clip;
    SurfacePtr owned;  // keeps a wrapping surface alive for the call
};

class DeviceContext : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Dc;
    DeviceContext();
    ~DeviceContext() override;

    virtual bool IsWindowDc() const { return false; }
    // False when there is nothing to draw into (no bitmap selected, window gone).
    virtual bool Acquire(DrawTarget* target);
    // Called after pixels inside rect (device coordinates) changed.
    virtual void Touched(const cairo_rectangle_int_t& rect, const DrawTarget& target);

    // Selected objects (handles) and what drawing reads of them.
    Bitmap* bitmap = nullptr;  // memory DCs only; the stock bitmap at first
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    LOGPEN pen_log{};
    LOGBRUSH brush_log{};
    LOGFONTW font_log{};
    RegionPtr clip;  // SelectClipRgn's copy; null means no clip

    COLORREF text_color = 0;
    COLORREF bk_color = 0x00FFFFFF;
    int bk_mode = OPAQUE;
    UINT text_align = 0;
    int char_extra = 0;
    int graphics_mode = GM_COMPATIBLE;
    POINT position{0, 0};

  protected:
    // bounds intersected with the DC's own clip (and extra, when given).
    RegionPtr MakeClip(int width, int height, const cairo_region_t* extra) const;

  private:
    // The clip of a memory DC without a clip of its own: its bitmap's bounds, kept from one drawing
    // call to the next (a region made for every call costs an allocation), made again for another size.
    RegionPtr m_bounds_clip;
    int m_bounds_width = 0;  // the size it was made for (read without touching the region)
    int m_bounds_height = 0;
};

DeviceContext* FindDc(HDC hdc);

// Acquires the DC's target; false for a bad DC or nothing to draw into.
bool AcquireDc(HDC hdc, DrawTarget* target, DeviceContext** dc = nullptr);

}  // namespace orvo::gdi
