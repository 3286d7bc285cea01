#pragma once
// The display backends behind the window layer: `sdl` (a real screen through SDL2) and `headless`
// (memory only). The window layer (platform/win) tells the backend what its top-level windows look
// like and where they are; the backend reports the desktop's input to an EventSink.
// Threads: the backend is used from the display thread (the first thread that asks for it, the UI
// thread in the programs), except Wake, which any thread may call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"

namespace orvo::display {

// Premultiplied BGRA pixels, rows top-down, stride width * 4 bytes.
struct Image {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // A layered window's image: its alpha is the window's per-pixel opacity (alpha 0 is a hole).
    // Otherwise the alpha channel is not shown.
    bool per_pixel_alpha = false;
    // Of a layered image presented in part: no pixel of the part turned from shown to a hole or back
    // since the window's last present, and every earlier change was presented (its shape stays).
    bool holes_unchanged = false;
};

enum class SystemCursor {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help
};

struct ScreenGeometry {
    RECT screen{0, 0, 1920, 1080};     // primary screen
    RECT work_area{0, 0, 1920, 1040};  // the screen less the taskbar
};

// One input or window-manager event. Mouse positions are screen coordinates.
struct Event {
    enum class Type {
        MouseMove,
        MouseButton,     // button 1 left, 2 right, 3 middle; down
        MouseWheel,      // wheel_delta in units of 120 per notch (smaller for fine wheels)
        MouseLeftAll,    // the pointer left every window of the program
        Key,             // vk, scancode, extended, down, repeat
        Text,            // committed text (UTF-8)
        TextEditing,     // composition text (UTF-8), empty when the composition ends
        FocusGained,     // the window manager activated `window`
        FocusLost,       // `window` lost the activation
        CloseRequested,  // the window manager asked to close `window`
        Minimized,
        Restored,
        Exposed,  // the window's pixels must be presented again
        Wake,     // nothing happened; a waiting loop was woken
    };
    Type type = Type::Wake;
    HWND window = nullptr;  // the window the desktop delivered it to, when known
    int x = 0;
    int y = 0;
    int button = 0;
    bool down = false;
    int wheel_delta = 0;
    int vk = 0;
    int scancode = 0;
    bool extended = false;
    bool repeat = false;
    std::string text;
};

class EventSink {
  public:
    virtual void OnDisplayEvent(const Event& event) = 0;

  protected:
    ~EventSink() = default;
};

struct WindowInfo {
    RECT rect{};
    bool tool_window = false;  // no taskbar button
    bool topmost = false;
    std::string title;       // UTF-8
    std::string class_name;  // the window class's name (UTF-8), for the present trace
};

// ORVO_PRESENT_TRACE=<file>: the `sdl` backend appends one line to the file for each present of a
// top-level window, "<ns> <left> <top> <right> <bottom> <class>": the CLOCK_MONOTONIC time in
// nanoseconds when the pixels went to the screen, the rectangle presented (window coordinates) and
// the window's class name. Lines reach the file whole, at a window's first present, at most about
// once a second after that, and when the process ends itself (see PresentTrace.h). The start-up and
// CPU benchmarks read it. Unset: nothing is written.
inline constexpr char kPresentTraceVariable[] = "ORVO_PRESENT_TRACE";

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // Windows. Each visible top-level window of the program is one desktop window.
    virtual void CreateWindow(HWND hwnd, const WindowInfo& info) = 0;
    virtual void DestroyWindow(HWND hwnd) = 0;
    virtual void ShowWindow(HWND hwnd, bool visible, bool activate) = 0;
    virtual void SetWindowRect(HWND hwnd, const RECT& rect) = 0;
    virtual void SetTitle(HWND hwnd, const std::string& utf8) = 0;
    virtual void SetTopmost(HWND hwnd, bool topmost) = 0;
    // The window that `hwnd` stays above (nullptr: none); a window manager is told through
    // WM_TRANSIENT_FOR. Without one, the window layer raises owned windows after their owner itself.
    virtual void SetOwner(HWND hwnd, HWND owner) = 0;
    // Raises (and, with activate, gives the desktop focus to) or lowers the window.
    virtual void Raise(HWND hwnd, bool activate) = 0;
    virtual void Lower(HWND hwnd) = 0;
    virtual void Minimize(HWND hwnd) = 0;
    virtual void Restore(HWND hwnd) = 0;
    // width x height mask of the visible (1) and hidden (0) pixels; nullptr removes the shape.
    virtual void SetShape(HWND hwnd, const std::vector<uint8_t>* mask, int width, int height) = 0;
    // Constant opacity 0..1 of the whole window.
    virtual void SetOpacity(HWND hwnd, float opacity) = 0;
    // Shows `changed` (window coordinates) of the window's image.
    virtual void Present(HWND hwnd, const Image& image, const RECT& changed) = 0;

    // Input. Pump converts the desktop's pending events; Wait blocks up to timeout_ms (-1: no limit)
    // for one, or until Wake. CanWait is false when the backend has no events of its own (the
    // queues then wait on their own condition variables).
    virtual void Pump(EventSink& sink) = 0;
    virtual bool CanWait() const = 0;
    virtual void Wait(int timeout_ms) = 0;
    // Whether the wait can also watch a descriptor of the caller's: WatchedWait is Wait that also ends
    // when `fd` reads as ready (it is not read here), true then.
    virtual bool CanWatchFd() const { return false; }
    virtual bool WatchedWait(int timeout_ms, int /*fd*/) {
        Wait(timeout_ms);
        return false;
    }
    virtual void Wake() = 0;
    virtual void SetCursor(SystemCursor cursor) = 0;
    // A cursor made of an icon's pixels with its hot spot (the image is copied).
    virtual void SetCustomCursor(const Image& image, POINT hotspot) = 0;
    // The window's icon for the taskbar and the window switcher; an empty image removes it.
    virtual void SetIcon(HWND hwnd, const Image& image) = 0;
    // Keeps mouse events coming to `hwnd` while the pointer is outside it (the program's other windows
    // included), until called with on = false. A press alone captures nothing: the desktop already
    // sends a press's release to the pressed window.
    virtual void SetMouseCapture(HWND hwnd, bool on) = 0;
    virtual void SetTextInput(HWND hwnd, bool on) = 0;
    // The input method's composition position, window coordinates of `hwnd`.
    virtual void SetTextInputRect(HWND hwnd, const RECT& rect) = 0;
    // The live pointer position in screen coordinates; false when unknown.
    virtual bool GetPointer(POINT* pt) = 0;
    virtual void WarpPointer(int x, int y) = 0;

    // Clipboard text (UTF-8).
    virtual bool SetClipboardText(const std::string& utf8) = 0;
    virtual std::optional<std::string> GetClipboardText() = 0;

    virtual ScreenGeometry Screen() = 0;
};

// The backend of this process, chosen at its first use: `headless` when ORVO_DISPLAY=headless or
// when neither DISPLAY nor WAYLAND_DISPLAY is set (or SDL cannot start), else `sdl`.
Backend& Current();
// Chooses the backend before its first use ("headless" or "sdl"); false when one is already in use
// and differs, or the name is unknown, or SDL cannot start.
bool Choose(const char* name);
// True when the calling thread is the one that uses the backend.
bool IsDisplayThread();
// The backend when one was chosen already, else nullptr (never chooses one).
Backend* Existing();

std::unique_ptr<Backend> MakeHeadless();
// nullptr when SDL's video cannot start.
std::unique_ptr<Backend> MakeSdl();

}  // namespace orvo::display
