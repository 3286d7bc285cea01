#pragma once
// SkinWindow: the toolkit's top-level window, a borderless popup (or an adopted window) that paints
// itself and all its windowless controls from two window-sized back buffers. The compose buffer
// (background, caption buttons and every control) is the only source of the screen; the background
// buffer holds the background alone, from which controls restore what lies beneath them.
//
// Pixels reach the screen three ways: at once, when a control sends Msg_WM_UPDATERECT with the address
// of a RectRecord (presented before SendMessageW returns); on the window's RepaintTimer tick after a
// control asked for a deferred repaint (ScheduleRepaint: every control's area is presented in one
// clipped copy); and on WM_PAINT (the whole compose buffer). A layered window is always presented whole.
// The RepaintTimer runs only while a deferred repaint waits, so an idle window never wakes its thread;
// its ticks keep the 30 ms beat counted from Create, the moments a timer running all along would have.
//
// Optional arguments are std::optional (absent: the default the operation names); Create takes its
// fourteen in SkinWindowOptions. The object is built empty at start-up, lives for the process, and
// may be created, destroyed and created again; it owns its window, DC, buffers and properties while
// created. Not copyable.
// Threads: the UI thread that created the window, for everything; no locks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/BackBuffer.h"
#include "framework/Bytes.h"
#include "framework/CaptionButton.h"
#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/RectRecord.h"
#include "framework/TextStyle.h"
#include "framework/ToolkitObject.h"
#include "framework/WideText.h"
#include "framework/WindowAnimator.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win/User.h"

// An owner's message hook: non-zero when it handled the message; the window then returns what the
// hook left in *result (0 unless it wrote it).
using MessageHook = std::int32_t (*)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
// An owner's caption-button handler: non-zero when it took the click (the default action is skipped).
using CaptionHandler = std::int32_t (*)(HWND hwnd, std::int32_t kind);

inline constexpr char16_t kSkinWindowClassName[] = u"Orvo.WindowClass.Window";
inline constexpr UINT_PTR kRepaintTimerId = 203;
inline constexpr UINT kRepaintTimerMs = 30;
// Timers on the window whose low word is one of these carry a number in the high word:
// MAKELONG(kCaptionFadeTimerId, button index) fades one caption button (every 5 ms),
// MAKELONG(kAnimationTimerId, 1) steps the show animation and MAKELONG(kAnimationTimerId, 0) the hide.
inline constexpr WORD kCaptionFadeTimerId = 301;
inline constexpr WORD kAnimationTimerId = 103;
// The caption's settings button sends this to its own window; the owner's hook answers it (the
// main window opens a menu).
inline constexpr UINT kSettingsButtonMessage = 4;

// Style bits of SkinWindow::Create; the caption-button bits add their buttons, and a window without
// kWindowCloseButton has no caption buttons at all.
enum SkinWindowStyle : std::int32_t {
    kWindowCentred = 1,
    kWindowCloseButton = 2,
    kWindowSettingsButton = 4,
    kWindowMinimiseButton = 8,
    kWindowToolWindow = 16,  // WS_EX_TOOLWINDOW: no taskbar button
    kWindowNoEffect = 32,    // changes nothing; part of the default 43 and of some styles
    kWindowMaximiseButton = 64,
    kWindowOwnerButton = 128,
};

struct SkinWindowOptions {
    std::optional<HWND> adopt;                                      // an existing window to take over
    TextStyle* title_style = nullptr;                               // a size-0 style is replaced by the default
    std::optional<WideText> title_text;                             // empty
    std::optional<RectRecord> rect;                                 // screen coordinates; 380 x 250 at (0, 0)
    std::optional<std::int32_t> style;                              // DefaultWindowStyle
    std::optional<std::span<const std::uint8_t>> background_image;  // image-file bytes; no picture
    std::optional<ARGB> background_colour;                          // 0: the picture is drawn
    std::optional<std::int32_t> background_flags;                   // bit 1: natural size with faded edges
    std::optional<bool> native_title_only;                          // the title goes to the system only
    std::optional<bool> veil_off;                                   // no dark veil over the background
    std::optional<std::int32_t> drag_margin_right;                  // caption-strip pixels that do not drag
    std::optional<std::span<const std::uint8_t>> icon;              // .ico bytes of the window icon
    std::optional<bool> caption_drag;                               // true
    std::optional<WideText> class_name;                             // "Orvo.WindowClass.Window" (also for empty)
    std::optional<HWND> owner;                                      // the window it stays above; none
};

class SkinWindow : public ToolkitObject {
  public:
    SkinWindow();
    // Destroys the window first (nothing when it was never created).
    ~SkinWindow() override;

    // --- Operations, in the toolkit's order -------------------------------------------------------

    // The window's own handling of each message (before the controls get it): owner hooks around it,
    // then the procedure the window had before it was subclassed. 0 for a window not created.
    virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    virtual void OnTimer(UINT_PTR id);
    // Unlinks the window and its controls (each control gets kCodeDestroy), frees the buffers, the
    // picture and the title font, unsubclasses the window, clears its properties and destroys it. The
    // object keeps windowRect, resizable, showIcon and titleTextRect. Returns DestroyWindow's result;
    // FALSE at once for a window never created.
    virtual BOOL Destroy();
    // Makes (or adopts) the window, subclasses it, appends it to EntryList and WindowList and starts
    // the RepaintTimer's beat. The window is not shown. Its back buffers are built, and drawn, when
    // it is first shown (at once for an adopted window already shown): until then it has none, every
    // rebuild asked for waits for that one, a present asked for is made then, and the title is
    // measured (titleRect) then. False, with
    // nothing made, when the window cannot be created.
    [[nodiscard]] virtual bool Create(const SkinWindowOptions& options = {});
    // A non-zero colour is stored (the picture is then not drawn) and the window refreshed; 0 changes
    // nothing.
    virtual ARGB BackgroundColour(std::optional<ARGB> colour = std::nullopt);
    virtual bool Topmost(std::optional<bool> on = std::nullopt);
    // The old picture is disposed, the colour cleared and the window refreshed.
    virtual void SetBackgroundImage(std::span<const std::uint8_t> image_bytes);
    // The same with the picture of those bytes decoded ahead (BytesToBitmap, on any thread), which the
    // window takes over; null leaves the decoding to the next paint. A picture decoded at the window's
    // size (stretched drawing, no nine-grid) is kept between frames; any other is decoded again from
    // the bytes when the window is next presented.
    void SetBackgroundImage(std::span<const std::uint8_t> image_bytes, GpBitmap* decoded);
    virtual void SetHandlers(std::optional<CaptionHandler> caption_handler = std::nullopt,
                             std::optional<MessageHook> pre_hook = std::nullopt,
                             std::optional<MessageHook> post_hook = std::nullopt);
    virtual HWND Hwnd() const;
    // Owners pass it as the parent of the controls they place on the window.
    virtual ObjectHandle Handle() const;
    virtual std::int32_t Right() const;
    virtual std::int32_t Bottom() const;
    virtual std::int32_t Width() const;
    virtual std::int32_t Height() const;
    virtual std::int32_t Left() const;
    virtual std::int32_t Top() const;
    // Absent values are the current ones; repaints.
    virtual BOOL Move(std::optional<std::int32_t> left = std::nullopt, std::optional<std::int32_t> top = std::nullopt,
                      std::optional<std::int32_t> width = std::nullopt,
                      std::optional<std::int32_t> height = std::nullopt);
    // Native only: the system title changes and the drawn caption does not. Cut to kShownTextLimit units;
    // the system title shows control characters as blanks (OneLineUnits).
    virtual void SetTitle(const WideText& text, std::optional<bool> native_only = std::nullopt);
    // The drawn title in the ANSI code page.
    virtual std::string Title() const;
    virtual bool CaptionDrag(std::optional<bool> on = std::nullopt);
    // A radius >= 1 gives the window a rounded region, 0 a square one.
    virtual std::int32_t CornerRadius(std::optional<std::int32_t> radius = std::nullopt,
                                      std::optional<bool> refresh = std::nullopt);
    // Layered: presents the whole window. Otherwise invalidates it (and paints it now when asked).
    virtual void Redraw(std::optional<bool> now = std::nullopt);
    virtual void UpdateBuffers();
    // Rebuilds the buffers and redraws now.
    virtual void Refresh();
    // Lays out the caption buttons, has every control repaint its buffer, rebuilds and redraws now.
    virtual void RepaintAll();
    virtual bool Visible(std::optional<bool> show = std::nullopt);
    virtual bool Disabled(std::optional<bool> disabled = std::nullopt);
    virtual BOOL ClearTopmost();
    // The resize zone (1-8, 0 for none) of a window point (x, y) of a resizable window, whose sizing
    // cursor it sets; 0, and no cursor change, when the window is not resizable.
    virtual std::int32_t ResizeCursorAt(std::int32_t x, std::int32_t y);
    // As ResizeCursorAt, then, in a zone, the system's sizing loop from that edge until the button
    // is released.
    virtual std::int32_t BeginResizeAt(std::int32_t x, std::int32_t y);
    virtual bool StayOnTop(std::optional<bool> on = std::nullopt);
    virtual HDC WindowDc() const;
    virtual bool Resizable(std::optional<bool> on = std::nullopt);
    // Adds or removes WS_EX_LAYERED (written only when it changes); when present is true the whole
    // window is presented.
    virtual bool Layered(std::optional<bool> on = std::nullopt, std::optional<bool> present = std::nullopt);
    // The constant alpha of a layered window (taken modulo 256). Returns the argument as passed (0
    // when absent), not the stored value.
    virtual std::int32_t Alpha(std::optional<std::int32_t> alpha = std::nullopt,
                               std::optional<bool> refresh = std::nullopt);
    // Kind 0-6 of the show and close animation; the step period (ms) is 16 when absent or 0.
    virtual std::int32_t SetAnimation(std::int32_t kind, std::optional<std::int32_t> step_ms = std::nullopt);
    // Left, top, right and bottom margins of the picture's nine-grid stretch, in a RectRecord's fields.
    virtual void SetNineGridMargins(const RectRecord& margins);
    // Stops a running show or close animation (both timers) and detaches the animator; when present
    // is true the window is presented again (the whole window when layered).
    virtual void StopAnimation(std::optional<bool> present = std::nullopt);
    virtual bool IsAnimating() const;
    // 0-255: the background is blended with constant alpha 255 minus this.
    virtual std::int32_t BackgroundTransparency(std::optional<std::int32_t> value = std::nullopt);
    // Puts the rounded region on or takes it off; nothing for a square window.
    virtual void ApplyCornerRegion(bool on);
    virtual std::int32_t CaptionButtonsWidth() const;
    // Smallest left of the buttons, top and height of the first, summed widths; all 0 without buttons.
    virtual RectRecord CaptionButtonsRect() const;
    // Appends close, settings, minimise, maximise and owner buttons for the style's bits 2, 4, 8, 64
    // and 128 (without bit 2: no buttons at all), then lays them out.
    virtual void SetCaptionButtons(std::int32_t style);
    // From the right edge (the given width, else the window's) leftwards, flush, at each button's
    // normal-image size.
    virtual void LayoutCaptionButtons(std::optional<std::int32_t> width = std::nullopt);
    // Up to nine .ico files, in the order of kCachedCursorIds; a given, non-empty one replaces that
    // system cursor for every window (CursorCache). The record replaces the previous one.
    virtual void SetCursors(std::span<const std::span<const std::uint8_t>> ico_files);
    // The window's small icon, from .ico bytes.
    virtual void SetIcon(std::span<const std::uint8_t> ico_bytes);
    // Without an index: every button into the graphics (default the compose buffer's), after copying
    // the buttons' area back from the background buffer when restore_background is true. With an
    // index (one-based) and animate: starts that button's cross-fade when its state changed. With an
    // index and no animate: that button alone (restored first when asked) into the given graphics.
    virtual void DrawCaptionButtons(GpGraphics* graphics = nullptr, HDC dc = nullptr,
                                    std::optional<std::int32_t> index = std::nullopt,
                                    std::optional<bool> restore_background = std::nullopt,
                                    std::optional<bool> animate = std::nullopt);
    // Hover, press and click of the caption buttons for WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP
    // and WM_MOUSELEAVE at a window point (the pointer's position when absent). A click needs the
    // press and the release on the same button; every state change starts a 5 ms cross-fade.
    virtual void CaptionButtonsMouse(std::optional<PointRecord> point, UINT message);
    // The owner's handler first; unless it takes the click, close (WM_CLOSE), settings (message 4),
    // restore, minimise or maximise into the work area.
    virtual void CaptionButtonAction(CaptionButtonKind kind);
    // The owner's handler result as a flag; false without a handler.
    virtual bool CallCaptionHandler(std::int32_t kind);
    // Asks for one WM_MOUSELEAVE when the pointer leaves the window.
    virtual void TrackMouseLeave();
    // New window-sized buffers, their properties set, the frame drawn into the compose buffer and the
    // background into the background buffer, then every control blended in. Nothing is presented.
    virtual void RebuildBackBuffers();
    // titleRect := (0, 0, window width less the caption buttons, the title's measured height); a copy.
    virtual RectRecord LayoutCaption();
    virtual void ShowIcon(bool on);
    // Picture (or colour), small icon, title (on one line, ending at the caption buttons) and, unless
    // veilOff, the dark veil, into one buffer.
    virtual void DrawWindowBackground(GpGraphics* graphics, HDC dc);
    // The picture (nine-grid, then natural size or stretched) or the colour, blended into the DC with
    // constant alpha 255 - backgroundTransparency.
    virtual void DrawBackgroundImage(GpGraphics* graphics, HDC dc);
    // The background picture is exactly the window's size: it draws the same whether kept or decoded again.
    bool BackgroundImageAtWindowSize() const;
    // Background, then caption buttons, into one buffer.
    virtual void DrawFrame(GpGraphics* graphics, HDC dc);
    // Every control of the window blends itself into the compose buffer (kCodePresent).
    virtual void PresentAllControls();
    // Compose buffer -> screen: nothing while animating; a layered window whole through
    // UpdateLayeredWindow; otherwise the rectangle (same place) with BitBlt, nothing for an empty one.
    virtual void PresentRect(const RectRecord& rect, std::optional<std::int32_t> unused = std::nullopt);
    virtual SkinWindow& Self();
    // A deferred repaint: PropRepaintPending := 1 and the RepaintTimer set for its next beat (when it
    // is not already running); the compose buffer must already hold the new pixels.
    virtual void ScheduleRepaint();

    // --- State queries -----------------------------------------------------------------------------
    // Screen coordinates, refreshed on WM_MOVE and WM_SIZE.
    const RectRecord& WindowRect() const { return m_window_rect; }
    // What the window shows, and the background the controls are composed over; neither is made
    // before the window is first shown.
    const BackBuffer& ComposeBuffer() const { return m_compose_buffer; }
    const BackBuffer& BackgroundBuffer() const { return m_background_buffer; }
    // The background picture while it is held decoded (a shown window gives it back after a rebuild).
    const GpBitmap* DecodedBackgroundImage() const { return m_background_image; }
    const RectRecord& NineGridMargins() const { return m_nine_grid_margins; }
    // The caption (its height measured when the window is first shown) and its title text's place.
    const RectRecord& TitleRect() const { return m_title_rect; }
    const RectRecord& TitleTextRect() const { return m_title_text_rect; }
    bool ShowsIcon() const { return m_show_icon; }
    const std::vector<CaptionButton>& CaptionButtons() const { return m_caption_buttons; }
    // The buttons' area as last laid out, which their pointer tracking and background restores use.
    const RectRecord& CaptionButtonsArea() const { return m_caption_buttons_area; }
    // The pointer has left the caption buttons since it was last over one.
    bool CaptionPointerOutside() const { return m_caption_pointer_outside; }
    // WM_MOUSELEAVE is asked for and has not come yet.
    bool TrackingMouse() const { return m_tracking_mouse; }
    // The constant alpha (Alpha returns the value given it, not this).
    std::int32_t CurrentAlpha() const { return m_alpha; }
    std::int32_t AnimationStepMs() const { return m_animation_step_ms; }
    // The steps the running animation has taken.
    std::int32_t AnimationCounter() const { return m_animation_counter; }
    const WindowAnimator& Animator() const { return m_animator; }
    // The neighbours in the order the windows were created (0: none).
    ObjectHandle OlderWindow() const { return m_older_window; }
    ObjectHandle NewerWindow() const { return m_newer_window; }
    // While on, WM_SIZE only refreshes the window rectangle (the maximise step sets it around its
    // own resize).
    void SuppressRelayout(bool on) { m_suppress_relayout = on; }
    // While on, the window presents nothing (a running animation sets it).
    void SetAnimating(bool on) { m_animating = on; }

  private:
    HWND m_hwnd = nullptr;
    RectRecord m_window_rect;  // screen coordinates, refreshed on WM_MOVE and WM_SIZE
    HDC m_window_dc = nullptr;
    BackBuffer m_compose_buffer;
    BackBuffer m_background_buffer;
    // The picture's file bytes, and the picture decoded from them (owned): decoded when a rebuild
    // draws it and given back after the rebuild of a shown window, which seldom rebuilds (a new
    // size or picture) and then decodes it again.
    orvo::Bytes m_background_bytes;
    GpBitmap* m_background_image = nullptr;
    ARGB m_background_colour = 0;
    std::int32_t m_background_flags = 0;
    RectRecord m_nine_grid_margins;  // left, top, right, bottom
    std::int32_t m_background_transparency = 0;
    WideText m_title_text;
    RectRecord m_title_rect;
    RectRecord m_title_text_rect;
    FontSet m_title_font;
    bool m_caption_drag = false;
    bool m_resizable = false;
    std::int32_t m_corner_radius = 0;
    std::vector<CaptionButton> m_caption_buttons;
    RectRecord m_caption_buttons_area;
    bool m_caption_pointer_outside = false;
    bool m_tracking_mouse = false;
    ObjectHandle m_older_window = 0;
    ObjectHandle m_newer_window = 0;
    friend void UnlinkWindow(ObjectHandle handle);  // takes the window out of the creation order
    MessageHook m_pre_hook = nullptr;
    MessageHook m_post_hook = nullptr;
    CaptionHandler m_caption_handler = nullptr;
    bool m_suppress_relayout = false;  // while true, WM_SIZE only refreshes windowRect
    bool m_layered = false;
    std::int32_t m_alpha = 255;
    std::int32_t m_animation_counter = 0;
    std::int32_t m_animation_extra = 0;
    bool m_animating = false;  // presenting is suspended
    std::int32_t m_animation_kind = 0;
    std::int32_t m_animation_step_ms = 0;
    bool m_veil_off = false;
    std::int32_t m_drag_margin_right = 0;
    bool m_show_icon = false;
    WindowAnimator m_animator;
    std::uint64_t m_repaint_beat_origin_ms = 0;  // kernel clock at Create: the RepaintTimer's beat
    bool m_repaint_timer_running = false;

    // Presents the deferred repaint that waits, if any, and stops the timer.
    void RepaintTimerTick();
    // One tick of a caption button's cross-fade (its one-based index).
    void CaptionFadeStep(std::int32_t index);
    // Starts the show (true) or hide animation of m_animation_kind.
    void StartAnimation(bool show);
    // One tick of the show (true) or hide animation.
    void AnimationStep(bool show, UINT_PTR timer_id);
    void ReadWindowRect();
    HRGN MakeCornerRegion() const;
    // Hidden or minimised: the controls leave their refreshes out (Control::Refresh) and nothing is
    // presented until the window is shown again.
    void PutOutOfSight();
    // Shown and not minimised again: the controls' paused timers resume after delivering the ticks they
    // missed, every control that left a refresh out paints and composes itself, then the whole compose
    // buffer goes to the window's pixels, before the window's first present.
    void BringIntoSight();
    bool OutOfSight() const;
    // The first show of a window made hidden: measures the title, builds the buffers it never had and makes the present
    // asked for meanwhile, before the window's pixels are shown.
    void BuildBuffersForFirstShow();

    // Created and not yet shown: no back buffers (nor their properties) exist.
    bool m_awaiting_first_show = false;
    // A present came while m_awaiting_first_show; made at the first show.
    bool m_present_owed = false;
};

// The window a negative handle names, else null.
SkinWindow* WindowFromHandle(ObjectHandle handle);
// Takes the window out of WindowList (RemoveEntry does this for a window's entry).
void UnlinkWindow(ObjectHandle handle);

// The subclass procedure of every SkinWindow: the window's HandleMessage first; its result is
// returned.
LRESULT ToolkitWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
