#pragma once
// WindowAnimator: the show and close animations of a layered SkinWindow. Attach takes one snapshot
// of the window's composed picture; each step then pushes that snapshot to the screen with
// UpdateLayeredWindow at a changing constant alpha, position or size, so the window's controls are
// not repainted while it runs (later changes of the picture are not seen). A window that is not
// layered shows nothing of the steps (UpdateLayeredWindow fails), but the steps still count to
// their end.
//
// The caller owns the step state: it starts with the counter (and a zoom's phase) at 0 and calls
// the same step on every tick until it returns true; the step leaves the counter at 0.
// - Fades and slides: a show step counts 10, 20, ..., 250, 255 (26 ticks), a hide step 245, ..., 5,
//   0 (26 ticks); the constant alpha is base alpha x counter / 255, and a slide stands
//   (255 - counter) x 40 / 255 pixels away from the window's place.
// - Zooms: c runs 1..10 in phase 1 and back to 0 in phase 2; the picture covers c more pixels on
//   every side. ZoomIn takes 15 ticks, ZoomOut 20.
// Fractional alphas and coordinates are truncated toward zero when used.
//
// Owns its two canvases and GDI+ graphics; not copyable (the copies would delete the same DCs).
// Threads: the window's UI thread, from its timer messages.

#include <cstdint>
#include <optional>

#include "framework/GdiCanvas.h"
#include "framework/RectRecord.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win/User.h"

class WindowAnimator {
  public:
    WindowAnimator() = default;
    WindowAnimator(const WindowAnimator&) = delete;
    WindowAnimator& operator=(const WindowAnimator&) = delete;
    virtual ~WindowAnimator();

    // Detaches, then takes the window's place and a snapshot of the source DC at the window's size.
    // The base alpha (0-255) is 255 when absent. Always true.
    virtual bool Attach(HWND window, HDC source_dc, std::optional<std::int32_t> base_alpha = std::nullopt);
    // Forgets the window and releases the snapshot and the zoom surface.
    virtual void Detach();
    // The window's rectangle (left, top, width, height) from GetWindowRect.
    virtual void UpdateRect();

    // Show steps (FadeIn, SlideInFrom*) and hide steps (FadeOut, SlideOutTo*); true when done.
    virtual bool FadeIn(std::int32_t& counter);
    virtual bool FadeOut(std::int32_t& counter);
    virtual bool SlideInFromLeft(std::int32_t& counter);
    virtual bool SlideOutToLeft(std::int32_t& counter);
    virtual bool SlideInFromRight(std::int32_t& counter);
    virtual bool SlideOutToRight(std::int32_t& counter);
    virtual bool SlideInFromTop(std::int32_t& counter);
    virtual bool SlideOutToTop(std::int32_t& counter);
    virtual bool SlideInFromBottom(std::int32_t& counter);
    virtual bool SlideOutToBottom(std::int32_t& counter);
    // Grows 10 pixels beyond the window while the alpha rises to half the base alpha, then shrinks
    // back 2 pixels a tick to the full base alpha.
    virtual bool ZoomIn(std::int32_t& counter, std::int32_t& phase);
    // Grows the same way while the alpha falls to half, then shrinks 1 pixel a tick to alpha
    // 255 - base alpha (invisible for an opaque window).
    virtual bool ZoomOut(std::int32_t& counter, std::int32_t& phase);

    HWND Window() const { return m_window; }
    const RectRecord& WindowRect() const { return m_window_rect; }
    std::int32_t BaseAlpha() const { return m_base_alpha; }
    HDC SnapshotDc() const { return m_snapshot.MemoryDc(); }

  private:
    // Which way the window stands off its place during a fade or slide.
    enum class Offset { None, Left, Right, Up, Down };
    bool ShowStep(std::int32_t& counter, Offset offset);
    bool HideStep(std::int32_t& counter, Offset offset);
    void ShowFaded(std::int32_t counter, Offset offset);
    bool ZoomStep(std::int32_t& counter, std::int32_t& phase, bool zoom_in);
    void Show(HDC source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t alpha);

    RectRecord m_window_rect;
    HWND m_window = nullptr;
    GdiCanvas m_snapshot;
    GpGraphics* m_snapshot_graphics = nullptr;
    GdiCanvas m_zoom;
    GpGraphics* m_zoom_graphics = nullptr;
    std::int32_t m_base_alpha = 255;
};
