#pragma once
// GDI objects behind the handles, and the handle table. Internal to the platform layer (gdi/ and
// gdiplus/); the system code sees only the handles.
// Threads: the table is guarded by one mutex (s_mutex in GdiObjects.cpp); an object found through it
// is used without the lock by the one thread that owns it, as GDI objects are on Windows.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/GdiTypes.h"

namespace orvo::gdi {

enum class Kind : uint8_t { Dc, Bitmap, Region, Pen, Brush, Font, Icon };

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct RegionDeleter {
    void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

// Largest bitmap side and pixel count the layer makes (Cairo's own limit is 32767 a side).
constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 27;

// A zero-filled ARGB32 image surface, or nullptr for bad or too large sizes.
SurfacePtr NewImageSurface(int width, int height);

class GdiObject {
  public:
    explicit GdiObject(Kind kind) : m_kind(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Kind kind() const { return m_kind; }
    void* handle() const { return m_handle; }
    bool stock() const { return m_stock; }

  private:
    friend void* AddObject(std::unique_ptr<GdiObject> object, bool stock);
    Kind m_kind;
    void* m_handle = nullptr;
    bool m_stock = false;
};

class DeviceContext;

class Bitmap final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Bitmap;
    // surface may be null: the stock 1x1 monochrome bitmap has no pixels.
    Bitmap(SurfacePtr surface, int w, int h, int bits_per_pixel, bool is_dib)
        : GdiObject(kKind), m_surface(std::move(surface)), width(w), height(h), bpp(bits_per_pixel), dib(is_dib) {}
    cairo_surface_t* surface() const { return m_surface.get(); }

  private:
    SurfacePtr m_surface;

  public:
    int width;
    int height;
    int bpp;
    bool dib;
    DeviceContext* selected_in = nullptr;

    // What a reader that keeps a copy of the pixels (a layered window) needs to compare again: the
    // union of the areas drawn into (DeviceContext::Touched) since `taken_by` last took the pixels
    // (TakeDcPixels). Once a pointer to the pixels has been handed out (a DIB section's bits, GetObject's
    // bmBits, GetDcPixels), writes may bypass Touched and the area is never trusted again.
    const uint64_t serial = NextSerial();
    bool pixels_handed_out = false;
    cairo_rectangle_int_t changed{0, 0, 0, 0};
    const void* taken_by = nullptr;
    uint64_t version = 0;  // counts the drawings into the bitmap through the DC layer

    void NoteChanged(const cairo_rectangle_int_t& rect);

  private:
    static uint64_t NextSerial();
};

class Region final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Region;
    explicit Region(RegionPtr r) : GdiObject(kKind), region(std::move(r)) {}
    RegionPtr region;
};

class Pen final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Pen;
    explicit Pen(const LOGPEN& pen) : GdiObject(kKind), log(pen) {}
    LOGPEN log;
};

class Brush final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Brush;
    explicit Brush(const LOGBRUSH& brush) : GdiObject(kKind), log(brush) {}
    LOGBRUSH log;
};

class Font final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Font;
    explicit Font(const LOGFONTW& font) : GdiObject(kKind), log(font) {}
    LOGFONTW log;
};

class Icon final : public GdiObject {
  public:
    static constexpr Kind kKind = Kind::Icon;
    Icon(SurfacePtr surface, bool icon, POINT hot)
        : GdiObject(kKind), m_surface(std::move(surface)), is_icon(icon), hotspot(hot) {}
    cairo_surface_t* surface() const { return m_surface.get(); }
    int width() const { return cairo_image_surface_get_width(m_surface.get()); }
    int height() const { return cairo_image_surface_get_height(m_surface.get()); }

  private:
    SurfacePtr m_surface;

  public:
    bool is_icon;
    POINT hotspot;
};

// Adds an object and returns its new handle (never reused). Stock objects are never freed.
void* AddObject(std::unique_ptr<GdiObject> object, bool stock = false);
// The live object of a handle, or nullptr.
GdiObject* FindObject(const void* handle);
// Removes a (non-stock) object from the table and hands it over; nullptr when absent.
std::unique_ptr<GdiObject> TakeObject(const void* handle);

template <class T>
T* Find(const void* handle) {
    GdiObject* object = FindObject(handle);
    return object && object->kind() == T::kKind ? static_cast<T*>(object) : nullptr;
}

// The stock 1x1 monochrome bitmap every new memory DC holds.
Bitmap* StockMonoBitmap();

}  // namespace orvo::gdi
