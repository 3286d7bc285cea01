/*
 * Implements the toolkit's top-level window object. Create makes or adopts a popup, subclasses it
 * to ToolkitWindowProc, and enters it in EntryList and the WindowList creation chain; it then sets
 * up its caption buttons, title font and background. Destroy undoes those steps and resets the
 * fields so the object can be created again. Windows are found from negative object handles, and
 * each keeps older and newer neighbour handles that Create and UnlinkWindow splice. Most accessors
 * take optional arguments: when given, they change the window, then report the current value.
 * Every other operation works on m_hwnd, which only Create sets.
 */
#include "framework/SkinWindow.h"

#include <algorithm>

#include "framework/ControlCode.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/SkinResources.h"
#include "framework/Toolkit.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "framework/WindowProperties.h"
#include "platform/kernel/Clock.h"

namespace {

// Used only when Create gets no rect.
constexpr std::int32_t kDefaultWidth = 380;  // pixels, a window made without a rectangle
constexpr std::int32_t kDefaultHeight = 250;
// Created and adopted windows both get exactly this style; Create's style argument only picks the
// caption buttons, centring and the tool-window extended style.
constexpr DWORD kSkinWindowStyle = WS_POPUP | WS_SYSMENU;
// The step period SetAnimation stores when none or 0 is given.
constexpr std::int32_t kDefaultAnimationStepMs = 16;

}  // namespace

SkinWindow::SkinWindow() : ToolkitObject(Kind::Window) {}

SkinWindow::~SkinWindow() {
    // The qualified call names SkinWindow's own Destroy, which returns at once for an object never
    // created.
    SkinWindow::Destroy();
}

// A non-negative handle gives null without any lookup, so objects of other kinds are never cast to
// SkinWindow.
SkinWindow* WindowFromHandle(ObjectHandle handle) {
    // Only SkinWindow builds objects with negative numbers.
    return handle < 0 ? static_cast<SkinWindow*>(ObjectFromHandle(handle)) : nullptr;
}

// Splices the window out of the doubly linked creation chain: each neighbour is pointed past it,
// and if it was the newest the head moves to its older neighbour. For example with A, B, C in
// creation order, removing B links A and C; removing C then makes A newest.
void UnlinkWindow(ObjectHandle handle) {
    SkinWindow* window = WindowFromHandle(handle);
    if (!window) return;
    SkinWindow* older = WindowFromHandle(window->m_older_window);
    SkinWindow* newer = WindowFromHandle(window->m_newer_window);
    if (newer) newer->m_older_window = window->m_older_window;
    if (older) older->m_newer_window = window->m_newer_window;
    if (WindowList.newest == handle) WindowList.newest = window->m_older_window;
    window->m_older_window = 0;
    // Clearing both links makes a second unlink of the same window change nothing.
    window->m_newer_window = 0;
}

bool SkinWindow::Create(const SkinWindowOptions& options) {
    // Creating a created window again would lose the first window and corrupt both lists.
    if (m_handle != 0) return false;
    m_caption_drag = options.caption_drag.value_or(true);
    m_veil_off = options.veil_off.value_or(false);
    m_drag_margin_right = options.drag_margin_right.value_or(0);
    // Read once and used below for the tool-window bit, centring and the caption buttons.
    const std::int32_t style = options.style.value_or(DefaultWindowStyle());

    // Registered on every call; a second registration of a name simply fails.
    const WideText class_name = options.class_name && options.class_name->Length() > 0
                                    ? *options.class_name
                                    : orvo::text::WideTextFromUnits(kSkinWindowClassName);
    RegisterToolkitClass(DefWindowProcPtr, class_name);

    HWND hwnd = nullptr;
    // An adopted window that is no longer valid falls through to creating a new one.
    if (options.adopt && IsWindow(*options.adopt)) {
        hwnd = *options.adopt;
        // An adopted window keeps its place and size unless options.rect or centring moves it
        // further down.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(kSkinWindowStyle));
    } else {
        const RectRecord rect = options.rect.value_or(RectRecord{0, 0, kDefaultWidth, kDefaultHeight});
        // Only kWindowToolWindow reaches the extended style.
        const DWORD ex_style = (style & kWindowToolWindow) ? WS_EX_TOOLWINDOW : 0;
        const std::u16string name = orvo::text::WideChars(class_name);
        hwnd = CreateWindowExW(ex_style, name.c_str(), u"", kSkinWindowStyle, rect.left, rect.top, rect.width,
                               rect.height, options.owner.value_or(nullptr), nullptr, nullptr, nullptr);
    }
    // Without a window there is nothing to present to (and no DC of window 0 is ever taken).
    if (!hwnd) return false;

    m_hwnd = hwnd;
    // The handle is taken only once a window exists, so a failed Create leaves m_handle 0 and a
    // later Create may try again.
    m_handle = OwnHandle();
    SetWindowProp(hwnd, PropWindowHandle, m_handle);

    // The new window becomes the head of WindowList. For example with newest = -3, this window's
    // older link becomes -3 and window -3's newer link becomes this handle.
    AppendEntry(m_handle);
    m_older_window = WindowList.newest;
    m_newer_window = 0;
    if (SkinWindow* older = WindowFromHandle(m_older_window)) older->m_newer_window = m_handle;
    WindowList.newest = m_handle;

    // The object property is set before the procedure is replaced, and the old procedure is saved
    // so that Destroy can put it back and unhandled messages can still reach it.
    SetWindowProp(hwnd, PropWindowObject, reinterpret_cast<LONG_PTR>(this));
    const LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolkitWindowProc));
    SetWindowProp(hwnd, PropPrevWndProc, previous);

    // Held for the window's lifetime; Destroy releases it.
    m_window_dc = GetDC(hwnd);
    // Nobody sees a hidden window's pixels: its buffers wait for its first show (some never come).
    m_awaiting_first_show = !IsWindowVisible(hwnd);
    m_present_owed = false;

    std::optional<RectRecord> rect = options.rect;
    // Centring uses the requested size, else the window's current one. For example 380 x 250 on a
    // 1920 x 1080 screen lands at (770, 415).
    if (style & kWindowCentred) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (rect) {
            width = rect->width;
            height = rect->height;
        } else {
            RECT current{};
            GetWindowRect(hwnd, &current);
            width = current.right - current.left;
            height = current.bottom - current.top;
        }
        rect = RectRecord{(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                          width, height};
    }
    // The move may already send WM_SIZE into this half-built object; its handling copes.
    if (rect) MoveWindow(hwnd, rect->left, rect->top, rect->width, rect->height, FALSE);
    // Read back from the window after any move, so m_window_rect holds the real screen rectangle
    // even when no rect was requested.
    ReadWindowRect();

    // The buttons come before the title, so the title's layout can leave their width free.
    SetCaptionButtons(style);
    TextStyle default_style;  // size 0: replaced by the default style
    // A caller's style is used by reference; with none, the local default is used.
    TextStyle& title_style = options.title_style ? *options.title_style : default_style;
    m_title_font = CreateFontSet(title_style, false, false);
    DrawOnOneLineWithEllipsis(m_title_font);
    SetTitle(options.title_text.value_or(WideText{}), options.native_title_only);

    m_background_colour = options.background_colour.value_or(0);
    // A picture still held from an earlier life of the object is disposed; the bytes are copied,
    // and decoding waits for a rebuild.
    if (m_background_image) GdipDisposeImage(m_background_image);
    m_background_image = nullptr;
    m_background_bytes = options.background_image
                             ? orvo::Bytes(options.background_image->begin(), options.background_image->end())
                             : orvo::Bytes();
    m_background_flags = options.background_flags.value_or(0);

    // Rebuilt last, once the title, buttons and background are known.
    RebuildBackBuffers();
    TrackMouseLeave();
    m_repaint_beat_origin_ms = orvo::clock::NowMs();
    m_repaint_timer_running = false;
    // An empty icon span is skipped.
    if (options.icon && !options.icon->empty()) SetIcon(*options.icon);
    return true;
}

BOOL SkinWindow::Destroy() {
    // An object never created, or already destroyed, returns FALSE without touching the system
    // window.
    if (m_handle == 0) return FALSE;
    HWND hwnd = m_hwnd;

    // The window leaves the toolkit's lists first, while its buffers and properties still exist;
    // RemoveEntry also takes it out of WindowList.
    RemoveEntry(m_handle);

    FreeBackBuffer(m_compose_buffer);
    FreeBackBuffer(m_background_buffer);
    if (m_background_image) GdipDisposeImage(m_background_image);
    m_background_image = nullptr;
    m_background_bytes.clear();
    FreeFontSet(m_title_font);

    // The subclass goes first, so that the window's own destruction does not come back here.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, GetWindowProp(hwnd, PropPrevWndProc));
    // All seven properties are zeroed, so nothing left on the window still refers to this object.
    for (WindowProperty property : {PropPrevWndProc, PropWindowObject, PropFocusedControl, PropComposeDc,
                                    PropComposeGraphics, PropWindowHandle, PropRepaintPending}) {
        SetWindowProp(hwnd, property, 0);
    }

    ReleaseDC(hwnd, m_window_dc);
    m_window_dc = nullptr;
    m_title_text.Clear();
    m_caption_buttons.clear();

    m_suppress_relayout = false;
    m_awaiting_first_show = false;
    m_present_owed = false;
    m_corner_radius = 0;
    m_tracking_mouse = false;
    m_background_flags = 0;
    m_caption_drag = false;
    m_background_colour = 0;
    m_pre_hook = nullptr;
    m_title_rect = {};
    m_caption_buttons_area = {};
    m_nine_grid_margins = {};
    m_background_transparency = 0;
    m_caption_pointer_outside = false;
    m_post_hook = nullptr;
    m_caption_handler = nullptr;
    m_layered = false;
    m_alpha = 255;
    m_animator.Detach();
    m_animation_counter = 0;
    m_animation_extra = 0;
    m_animation_kind = 0;
    m_animation_step_ms = 0;
    m_animating = false;
    m_repaint_timer_running = false;
    // m_handle is cleared before DestroyWindow, so a re-entrant Destroy during the system's
    // destruction returns at once.
    m_handle = 0;

    const BOOL result = DestroyWindow(hwnd);
    m_hwnd = nullptr;
    // The links are cleared only after the system window is gone.
    m_prev_entry = 0;
    m_next_entry = 0;
    m_veil_off = false;
    m_drag_margin_right = 0;
    m_older_window = 0;
    m_newer_window = 0;
    return result;
}

ARGB SkinWindow::BackgroundColour(std::optional<ARGB> colour) {
    // Whatever is passed, the stored colour is returned.
    if (colour && *colour != 0) {
        m_background_colour = *colour;
        Refresh();
    }
    return m_background_colour;
}

bool SkinWindow::Topmost(std::optional<bool> on) {
    if (on) SetWindowPos(m_hwnd, *on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Read back from the extended style, so the result reflects what the system applied, not just
    // the request.
    return (static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST) != 0;
}

void SkinWindow::SetBackgroundImage(std::span<const std::uint8_t> image_bytes) {
    SetBackgroundImage(image_bytes, nullptr);
}

// decoded may be null; a non-null bitmap passes into the window's ownership. Clearing the colour
// lets the picture be drawn.
void SkinWindow::SetBackgroundImage(std::span<const std::uint8_t> image_bytes, GpBitmap* decoded) {
    if (m_background_image) GdipDisposeImage(m_background_image);
    m_background_colour = 0;
    m_background_image = decoded;
    m_background_bytes.assign(image_bytes.begin(), image_bytes.end());
    Refresh();
}

// Only the arguments given replace a handler; a null function given inside the optional clears
// that one.
void SkinWindow::SetHandlers(std::optional<CaptionHandler> caption_handler, std::optional<MessageHook> pre_hook,
                             std::optional<MessageHook> post_hook) {
    if (caption_handler) m_caption_handler = *caption_handler;
    if (pre_hook) m_pre_hook = *pre_hook;
    if (post_hook) m_post_hook = *post_hook;
}

HWND SkinWindow::Hwnd() const {
    return m_hwnd;
}
ObjectHandle SkinWindow::Handle() const {
    return m_handle;
}
std::int32_t SkinWindow::Right() const {
    // Derived from the cached rectangle, which follows the window only as far as the last WM_MOVE
    // or WM_SIZE.
    return m_window_rect.left + m_window_rect.width;
}
std::int32_t SkinWindow::Bottom() const {
    return m_window_rect.top + m_window_rect.height;
}
std::int32_t SkinWindow::Width() const {
    return m_window_rect.width;
}
std::int32_t SkinWindow::Height() const {
    return m_window_rect.height;
}
std::int32_t SkinWindow::Left() const {
    return m_window_rect.left;
}
std::int32_t SkinWindow::Top() const {
    return m_window_rect.top;
}

BOOL SkinWindow::Move(std::optional<std::int32_t> left, std::optional<std::int32_t> top,
                      std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
    // TRUE asks MoveWindow to repaint the window.
    return MoveWindow(m_hwnd, left.value_or(m_window_rect.left), top.value_or(m_window_rect.top),
                      width.value_or(m_window_rect.width), height.value_or(m_window_rect.height), TRUE);
}

void SkinWindow::SetTitle(const WideText& text, std::optional<bool> native_only) {
    // ShownText is applied first, so the stored title and the system title are cut alike.
    const WideText shown = ShownText(text);
    // The system title is a one-line place too (taskbars, window switchers): a title's line breaks
    // and tabs show as blanks there, as in the caption.
    const std::u16string units = OneLineUnits(orvo::text::WideChars(shown));
    // Native-only leaves m_title_text and the caption layout untouched.
    if (native_only.value_or(false)) {
        SetWindowTextW(m_hwnd, units.c_str());
        return;
    }
    m_title_text = shown;
    SetWindowTextW(m_hwnd, units.c_str());
    // Measuring loads the title's font: a window never shown yet measures at its first show.
    if (!m_awaiting_first_show) LayoutCaption();
}

std::string SkinWindow::Title() const {
    return m_title_text.ToAnsi();
}

bool SkinWindow::CaptionDrag(std::optional<bool> on) {
    if (on) m_caption_drag = *on;
    return m_caption_drag;
}

// Window coordinates at the full size, with the radius as both the ellipse's width and height.
HRGN SkinWindow::MakeCornerRegion() const {
    return CreateRoundRectRgn(0, 0, m_window_rect.width, m_window_rect.height, m_corner_radius, m_corner_radius);
}

std::int32_t SkinWindow::CornerRadius(std::optional<std::int32_t> radius, std::optional<bool> refresh) {
    if (radius) {
        m_corner_radius = *radius;
        // Radius 0 passes a null region, which takes away any region the window had.
        HRGN region = m_corner_radius != 0 ? MakeCornerRegion() : nullptr;
        // A region the window took belongs to it; one it refused is ours to delete.
        if (!SetWindowRgn(m_hwnd, region, FALSE) && region) DeleteObject(region);
        if (refresh.value_or(false)) Refresh();
    }
    return m_corner_radius;
}

void SkinWindow::ApplyCornerRegion(bool on) {
    // A square window keeps whatever region it has.
    if (m_corner_radius == 0) return;
    HRGN region = on ? MakeCornerRegion() : nullptr;
    if (!SetWindowRgn(m_hwnd, region, FALSE) && region) DeleteObject(region);
}

void SkinWindow::Redraw(std::optional<bool> now) {
    if (m_layered) {
        // An empty rectangle is enough, since a layered window is always presented whole.
        PresentRect(RectRecord{});
        return;
    }
    InvalidateRect(m_hwnd, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT at once instead of waiting for the message queue.
    if (now.value_or(false)) UpdateWindow(m_hwnd);
}

void SkinWindow::UpdateBuffers() {
    RebuildBackBuffers();
}

void SkinWindow::Refresh() {
    UpdateBuffers();
    Redraw(true);
}

void SkinWindow::RepaintAll() {
    // The buttons are laid out before the controls repaint and the buffers are rebuilt, so the
    // rebuilt frame draws them at their new places.
    LayoutCaptionButtons();
    BroadcastToDescendants(m_handle, kCodeRepaint, 0, 0);
    RebuildBackBuffers();
    Redraw(true);
}

bool SkinWindow::Visible(std::optional<bool> show) {
    if (show) ShowWindow(m_hwnd, *show ? SW_SHOW : SW_HIDE);
    return IsWindowVisible(m_hwnd) != FALSE;
}

bool SkinWindow::Disabled(std::optional<bool> disabled) {
    // The sense is the inverse of EnableWindow's: true disables, and the result is true while
    // disabled.
    if (disabled) EnableWindow(m_hwnd, *disabled ? FALSE : TRUE);
    return IsWindowEnabled(m_hwnd) == FALSE;
}

BOOL SkinWindow::ClearTopmost() {
    return SetWindowPos(m_hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool SkinWindow::StayOnTop(std::optional<bool> on) {
    return Topmost(on);
}

HDC SkinWindow::WindowDc() const {
    return m_window_dc;
}

bool SkinWindow::Resizable(std::optional<bool> on) {
    if (on) m_resizable = *on;
    return m_resizable;
}

bool SkinWindow::Layered(std::optional<bool> on, std::optional<bool> present) {
    if (on) {
        // The style is read and written through the ANSI accessors; the extended-style word is the
        // same either way.
        const auto ex_style = static_cast<DWORD>(GetWindowLongA(m_hwnd, GWL_EXSTYLE));
        const DWORD wanted = *on ? (ex_style | WS_EX_LAYERED) : (ex_style & ~WS_EX_LAYERED);
        if (wanted != ex_style) SetWindowLongA(m_hwnd, GWL_EXSTYLE, static_cast<LONG>(wanted));
        m_layered = *on;
        // The whole window, in window coordinates.
        if (present.value_or(false)) PresentRect(RectRecord{0, 0, m_window_rect.width, m_window_rect.height});
    }
    return m_layered;
}

std::int32_t SkinWindow::Alpha(std::optional<std::int32_t> alpha, std::optional<bool> refresh) {
    if (alpha) {
        // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
        m_alpha = *alpha & 0xFF;
        if (refresh.value_or(false)) Refresh();
    }
    return alpha.value_or(0);
}

std::int32_t SkinWindow::SetAnimation(std::int32_t kind, std::optional<std::int32_t> step_ms) {
    m_animation_kind = kind;
    // The kind is stored and returned unchanged, even outside 0-6; nothing starts here.
    m_animation_step_ms = step_ms && *step_ms != 0 ? *step_ms : kDefaultAnimationStepMs;
    return kind;
}

void SkinWindow::SetNineGridMargins(const RectRecord& margins) {
    m_nine_grid_margins = margins;
}

bool SkinWindow::IsAnimating() const {
    return m_animating;
}

std::int32_t SkinWindow::BackgroundTransparency(std::optional<std::int32_t> value) {
    if (value) m_background_transparency = *value;
    return m_background_transparency;
}

std::int32_t SkinWindow::CaptionButtonsWidth() const {
    std::int32_t width = 0;
    // Only the widths are summed; any gaps between buttons are not counted.
    for (const CaptionButton& button : m_caption_buttons) width += button.rect.width;
    return width;
}

RectRecord SkinWindow::CaptionButtonsRect() const {
    if (m_caption_buttons.empty()) return RectRecord{};
    // Starting from the window's width, the smallest left wins. For example buttons at 300 and 330
    // in a 380-wide window give 300.
    std::int32_t left = Width();
    for (const CaptionButton& button : m_caption_buttons) left = std::min(left, button.rect.left);
    const RectRecord& first = m_caption_buttons.front().rect;
    // Top and height come from the first button alone.
    return RectRecord{left, first.top, CaptionButtonsWidth(), first.height};
}

void SkinWindow::ShowIcon(bool on) {
    m_show_icon = on;
    Refresh();
}

SkinWindow& SkinWindow::Self() {
    return *this;
}

void SkinWindow::ReadWindowRect() {
    RECT rect{};
    // On failure the previous rectangle is kept.
    if (!GetWindowRect(m_hwnd, &rect)) return;
    m_window_rect = RectRecord{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}
