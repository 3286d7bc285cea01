/*
 * Drives the window layer from tests. Mouse, key and text input is built as display::Event values
 * and handed to win::DeliverEvent, the same entry the backend feeds, and the calling thread's
 * queue is pumped with the usual Peek, Translate and Dispatch steps. Other hooks read or override
 * fields of win::State under its mutex, or read one window found by win::Find. A handle that names
 * no window gives an empty or default answer. Mouse positions given relative to a window become
 * screen points through GetWindowRect before delivery.
 */
#include "platform/testing/WindowHooks.h"

#include <algorithm>

#include "platform/display/Backend.h"
#include "platform/kernel/Clock.h"
#include "platform/win/Cursor.h"
#include "platform/win/Input.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

namespace orvo::testing {
namespace {

using display::Event;
using win::WindowPtr;

// Adds the point to the window rectangle's top-left, so client and window origins are taken to
// coincide. For a window at (100, 50), the point (10, 20) becomes (110, 70).
POINT ToScreen(HWND hwnd, int x, int y) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{r.left + x, r.top + y};
}

// Mouse events carry screen coordinates; button, down and wheel are filled for every type, and the
// unused ones are passed as 0/false.
void Mouse(Event::Type type, HWND hwnd, int x, int y, int button, bool down, int wheel) {
    const POINT p = ToScreen(hwnd, x, y);
    Event e;
    e.type = type;
    e.window = hwnd;
    e.x = p.x;
    e.y = p.y;
    e.button = button;
    e.down = down;
    e.wheel_delta = wheel;
    win::DeliverEvent(e);
}

// Keys not listed here are delivered with scancode 0.
int ScanCodeOf(int vk) {
    switch (vk) {
        case VK_SHIFT:
            return 0x2A;
        case VK_CONTROL:
            return 0x1D;
        case VK_MENU:
            return 0x38;
        case VK_RETURN:
            return 0x1C;
        case VK_ESCAPE:
            return 0x01;
        case VK_BACK:
            return 0x0E;
        case VK_TAB:
            return 0x0F;
        default:
            return 0;
    }
}

void Key(int vk, bool down, bool extended) {
    Event e;
    e.type = Event::Type::Key;
    e.vk = vk;
    e.scancode = ScanCodeOf(vk);
    e.extended = extended;
    e.down = down;
    win::DeliverEvent(e);
}

}  // namespace

bool UseHeadlessDisplay() {
    return display::Choose("headless");
}

int PumpMessages(int limit) {
    int n = 0;
    MSG m;
    // The limit stops a window that keeps posting to itself from holding the test here forever.
    while (n < limit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // WM_QUIT is posted again and not counted, so an outer loop still sees the quit after
            // the pump returns.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}

int AdvanceAndPump(uint64_t ms) {
    // The clock moves before the pump, so messages that the new time causes to be queued can be
    // handled in this same call, up to the default limit.
    orvo::clock::Advance(ms);
    return PumpMessages();
}

void MouseMove(HWND hwnd, int x, int y) {
    Mouse(Event::Type::MouseMove, hwnd, x, y, 0, false, 0);
}

void MouseDown(HWND hwnd, int x, int y, int button) {
    // Each button and wheel event follows a move to the same point, as the backend's own stream
    // would send it.
    MouseMove(hwnd, x, y);
    Mouse(Event::Type::MouseButton, hwnd, x, y, button, true, 0);
}

void MouseUp(HWND hwnd, int x, int y, int button) {
    MouseMove(hwnd, x, y);
    Mouse(Event::Type::MouseButton, hwnd, x, y, button, false, 0);
}

void Click(HWND hwnd, int x, int y, int button) {
    MouseDown(hwnd, x, y, button);
    MouseUp(hwnd, x, y, button);
}

void Wheel(HWND hwnd, int x, int y, int delta) {
    MouseMove(hwnd, x, y);
    Mouse(Event::Type::MouseWheel, hwnd, x, y, 0, false, delta);
}

void KeyDown(int vk, bool extended) {
    Key(vk, true, extended);
}
void KeyUp(int vk, bool extended) {
    Key(vk, false, extended);
}

void TypeText(std::string_view utf8) {
    Event e;
    e.type = Event::Type::Text;
    e.text = std::string(utf8);
    win::DeliverEvent(e);
}

void ComposeText(std::string_view utf8) {
    Event e;
    e.type = Event::Type::TextEditing;
    e.text = std::string(utf8);
    win::DeliverEvent(e);
}

void SetPointer(int x, int y) {
    win::State& s = win::GetState();
    HWND over;
    {
        // The window under the new point is found under the lock. UpdateMouseWindow is called only
        // after the lock is released.
        std::lock_guard lock(s.mutex);
        s.pointer = POINT{x, y};
        s.host_pointer_held = false;
        over = win::WindowFromPointLocked(s.pointer, nullptr);
    }
    win::UpdateMouseWindow(over);
}

void PointerLeftAll() {
    Event e;
    e.type = Event::Type::MouseLeftAll;
    win::DeliverEvent(e);
}

void SetDesktop(const RECT& screen, const RECT& taskbar) {
    display::ScreenGeometry g;
    g.screen = screen;
    g.work_area = screen;
    // A taskbar with no area, such as all zeros, leaves the work area equal to the screen.
    // Otherwise the work area is cut on the side the taskbar touches. On a 1920x1080 screen,
    // {0,1040,1920,1080} sets bottom to 1040, {0,0,60,1080} sets left to 60, and {0,0,1920,40}
    // falls through to top = 40.
    if (taskbar.right > taskbar.left && taskbar.bottom > taskbar.top) {
        if (taskbar.top > screen.top) {
            g.work_area.bottom = taskbar.top;
        } else if (taskbar.left > screen.left) {
            g.work_area.right = taskbar.left;
        } else if (taskbar.right < screen.right) {
            g.work_area.left = taskbar.right;
        } else {
            g.work_area.top = taskbar.bottom;
        }
    }
    win::State& s = win::GetState();
    std::lock_guard lock(s.mutex);
    s.screen_override = g;
    s.taskbar_override = taskbar;
}

void ResetDesktop() {
    win::State& s = win::GetState();
    std::lock_guard lock(s.mutex);
    s.screen_override.reset();
    s.taskbar_override.reset();
}

Pixels PresentedPixels(HWND hwnd) {
    Pixels p;
    WindowPtr w = win::Find(hwnd);
    if (!w) return p;
    // A layered window answers with its UpdateLayeredWindow image. Any other window has its
    // surface made first, so a window that never painted still gives its sized pixels.
    if (w->ulw) {
        p.width = w->layered_width;
        p.height = w->layered_height;
        p.data = win::LayeredImage(*w);
    } else {
        win::EnsureSurface(*w);
        p.width = w->surface_width;
        p.height = w->surface_height;
        p.data = w->surface;
    }
    return p;
}

Pixels LayeredScreenPixels(HWND hwnd) {
    Pixels p;
    WindowPtr w = win::Find(hwnd);
    // Stays empty for a window that is not layered, as well as for a bad handle.
    if (!w || !w->ulw) return p;
    p.width = w->layered_width;
    p.height = w->layered_height;
    p.data = win::LayeredScreenImage(*w);
    return p;
}

uint64_t PresentCount(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    return w ? w->present_count : 0;
}

RECT LayeredComparedArea(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    return w ? w->layered_compared : RECT{0, 0, 0, 0};
}

bool IsShownByBackend(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    return w && w->backend_visible;
}

std::vector<uint8_t> RegionMask(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    // Stays empty when the window has no region, even if a mask is stored.
    return w && w->region ? w->region_mask : std::vector<uint8_t>();
}

HCURSOR ClassCursor(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    return w ? w->cls->cursor : nullptr;
}

int ClassCursorId(HWND hwnd) {
    // A bad window gives nullptr from ClassCursor, which SystemCursorId maps to 0.
    return win::SystemCursorId(ClassCursor(hwnd));
}

int CurrentCursorId() {
    win::State& s = win::GetState();
    std::lock_guard lock(s.mutex);
    return win::SystemCursorId(s.cursor);
}

std::vector<HWND> ZOrder() {
    win::State& s = win::GetState();
    std::lock_guard lock(s.mutex);
    // Returned by value, so the caller gets a copy taken under the lock.
    return s.z_order;
}

bool IsTopmost(HWND hwnd) {
    return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

std::optional<POINT> ImePosition(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    if (!w || !w->ime_set) return std::nullopt;
    return w->ime_pos;
}

BYTE LayeredConstantAlpha(HWND hwnd) {
    WindowPtr w = win::Find(hwnd);
    // A window that is not layered, or a bad handle, gives 255.
    return w && w->ulw ? w->layered_sca : 255;
}

void RecordWindowCalls(bool on) {
    win::RecordWindowCalls(on);
}
std::vector<win::WindowCall> WindowCalls() {
    return win::RecordedWindowCalls();
}

void AnswerMessageBoxes(win::MessageBoxAnswerer answerer) {
    win::SetMessageBoxAnswerer(std::move(answerer));
}
std::vector<win::MessageBoxRecord> MessageBoxes() {
    return win::MessageBoxesShown();
}
void ClearMessageBoxes() {
    win::ClearMessageBoxes();
}

}  // namespace orvo::testing
