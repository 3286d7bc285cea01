// Window DCs: drawing goes into the window's own pixels, clipped to its region, and every change is
// reported to the window layer so the display backend presents it. UI thread only.
// This file is the only part of gdi/ that calls into win/, so programs and tests that never make a
// window DC do not need the window layer.

#include "platform/gdi/DcPixels.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/WindowPixels.h"

namespace orvo::gdi {
namespace {

class WindowDc final : public DeviceContext {
  public:
    explicit WindowDc(HWND hwnd) : m_hwnd(hwnd) { bitmap = nullptr; }

    bool IsWindowDc() const override { return true; }

    bool Acquire(DrawTarget* target) override {
        win::WindowPixels pixels;
        if (!win::GetWindowPixels(m_hwnd, &pixels) || !pixels.data || pixels.width <= 0 || pixels.height <= 0) {
            return false;
        }
        target->owned.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data),
                                                                CAIRO_FORMAT_ARGB32, pixels.width, pixels.height,
                                                                pixels.width * 4));
        if (cairo_surface_status(target->owned.get()) != CAIRO_STATUS_SUCCESS) return false;
        target->surface = target->owned.get();
        target->width = pixels.width;
        target->height = pixels.height;
        const Region* region = Find<Region>(win::GetWindowRegionHandle(m_hwnd));
        target->clip = MakeClip(pixels.width, pixels.height, region ? region->region.get() : nullptr);
        return true;
    }

    void Touched(const cairo_rectangle_int_t& rect, const DrawTarget& target) override {
        DeviceContext::Touched(rect, target);
        if (rect.width > 0 && rect.height > 0) {
            win::WindowPixelsChanged(m_hwnd, RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
        }
    }

  private:
    HWND m_hwnd;
};

}  // namespace

HDC CreateWindowDc(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<HDC>(AddObject(std::make_unique<WindowDc>(hwnd)));
}

void DeleteWindowDc(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    if (dc && dc->IsWindowDc()) TakeObject(hdc);
}

}  // namespace orvo::gdi
