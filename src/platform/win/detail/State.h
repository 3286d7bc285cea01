#pragma once
// Internal state of the window layer, shared by its sources and the testing hooks.
// Threads: the global State (handle table, z-order, classes, queues, capture, pointer) is guarded by
// State::mutex. A Window's fields belong to its owner thread (the UI thread in the programs); other
// threads read only its immutable fields (hwnd, owner queue). A ThreadQueue's message lists are
// guarded by its own mutex; lock order is State::mutex, then a queue's mutex.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/win/Message.h"
#include "platform/win/Timer.h"
#include "platform/win/TimerWaker.h"
#include "platform/win/detail/BeatAlarm.h"

namespace orvo::win {

struct ThreadQueue;

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<ThreadQueue> queue;  // owner thread's queue
    std::shared_ptr<WindowClass> cls;
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};  // screen coordinates
    RECT restore_rect{};
    bool minimized = false;
    bool maximized = false;
    WNDPROC proc = nullptr;
    LONG_PTR user_data = 0;
    LONG_PTR id = 0;
    std::u16string text;
    HICON icon_small = nullptr;
    HICON icon_big = nullptr;
    // By atom, in order: a skinned window holds a dozen, read on every repaint of a control.
    std::vector<std::pair<uintptr_t, HANDLE>> atom_props;
    std::map<std::u16string, HANDLE> named_props;  // names folded to lower case

    bool backend_visible = false;  // the backend shows the window (visible and with pixels to show)
    bool destroying = false;
    std::atomic<bool> alive{true};

    // Painting: the update region is kept as its bounding rectangle.
    bool needs_paint = false;
    bool erase = false;
    RECT update{};

    // The pixels GDI draws into through the window DC (premultiplied BGRA, width x height). Made
    // when first drawn into or presented (EnsureSurface): a layered window never needs them.
    std::vector<uint32_t> surface;
    int surface_width = 0;
    int surface_height = 0;
    HDC dc = nullptr;

    // Shape: the region the window owns and its mask at the window's size.
    HRGN region = nullptr;
    std::vector<uint8_t> region_mask;

    // Layered windows. `ulw` is true once UpdateLayeredWindow gave the window its image; from then
    // the window shows `layered` (source pixels scaled by the constant alpha) and gets no WM_PAINT.
    bool ulw = false;
    std::vector<uint32_t> layered_source;
    std::vector<uint32_t> layered;   // what the window shows: per-pixel alpha x constant alpha
    std::vector<uint32_t> unscaled;  // the same before the constant alpha (empty when it is 255)
    // Per-pixel alpha with no colour key and no forced opacity: the image before the constant alpha
    // is the source itself, which is then shown in place of `unscaled` (kept empty), and in place of
    // `layered` too (kept empty) at constant alpha 255.
    bool layered_as_source = false;
    int layered_width = 0;
    int layered_height = 0;
    BYTE layered_sca = 255;
    bool layered_per_pixel = true;
    DWORD layered_flags = 0;  // the ULW_* flags and colour key `layered` was composed with
    COLORREF layered_key = 0;
    // The source bitmap (its serial number, see orvo::gdi::TakeDcPixels) that `layered_source` was
    // last taken from whole or brought up to date with; 0 when it may differ from it.
    uint64_t layered_source_serial = 0;
    RECT layered_compared{0, 0, 0, 0};  // the area of the source compared by the last update (tests read it)
    // The screen's shape holds the holes of `layered_source` as it is (shown as the source): a whole
    // present brought it there, and every change since was presented.
    bool holes_shown = false;

    // Mouse tracking (TrackMouseEvent TME_LEAVE).
    bool track_leave = false;
    bool leave_deferred = false;

    // Input method composition position (window coordinates).
    bool ime_set = false;
    POINT ime_pos{};

    uint64_t present_count = 0;
};
using WindowPtr = std::shared_ptr<Window>;

// A message sent from another thread, waiting for the owner thread to handle it.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    uint64_t period = 0;
    uint64_t due = 0;
    bool pending = false;
    // Quiet (orvo::win::QuietTimer): its beats pass without a WM_TIMER and without ending a wait until
    // the beat at wake_by or a raise of its waker; quiet_beats counts them for TakeQuietBeats.
    bool quiet = false;
    uint64_t wake_by = 0;
    uint64_t quiet_beats = 0;
    std::shared_ptr<TimerWaker> waker;  // made by the first QuietTimer
    ~Timer() {
        if (waker) waker->Detach();
    }
};

struct MediaTimer {
    UINT id = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    uint64_t period = 0;
    uint64_t due = 0;
    bool periodic = false;
};

struct ThreadQueue {
    DWORD thread_id = 0;
    bool dead = false;

    std::mutex mutex;  // guards the lists below and wake_seq
    std::condition_variable cv;
    // Cheap checks before taking the mutex: whether sends wait, how many media timers exist.
    std::atomic<bool> has_incoming{false};
    std::atomic<int> media_count{0};
    std::atomic<size_t> queued{0};  // posted + input messages
    // Work other threads hand to this thread (a ShowWindow from another process), run like a send.
    std::deque<std::function<void()>> tasks;
    std::atomic<bool> has_tasks{false};
    uint64_t wake_seq = 0;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::deque<MSG> posted;
    std::deque<MSG> input;

    // Owner thread only from here on.
    bool quit = false;
    int quit_code = 0;
    struct TimerKeyHash {
        size_t operator()(const std::pair<HWND, UINT_PTR>& k) const {
            return std::hash<uintptr_t>()(reinterpret_cast<uintptr_t>(k.first) * 31u + k.second);
        }
    };
    std::unordered_map<std::pair<HWND, UINT_PTR>, std::unique_ptr<Timer>, TimerKeyHash> timers;
    std::deque<Timer*> pending_timers;  // in expiry order
    uint64_t next_timer_check = UINT64_MAX;
    uint64_t last_timer_now = 0;
    std::shared_ptr<BeatAlarm> beat_alarm;  // made by the first QuietTimer
    uint64_t seen_raises = 0;               // beat_alarm's raises at the last look at the timers
    UINT_PTR next_thread_timer_id = 0x7FF0;
    std::vector<MediaTimer> media_timers;  // guarded by mutex (timeKillEvent comes from any thread)
    // Windows whose update region is not empty, in order; each with its window, so that retrieving
    // looks none up in the handle table (whose lock the other threads share).
    struct PaintWindow {
        HWND hwnd = nullptr;
        std::weak_ptr<Window> window;
    };
    std::vector<PaintWindow> paint_windows;

    std::atomic<bool> waiting_in_backend{false};

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};  // key state as of the last retrieved input message (0x80 down, 0x01 toggled)
    bool has_input_state = false;
    MSG last_message{};
    bool in_modal_loop = false;
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

struct State {
    std::mutex mutex;

    // Handle table: HWND = (pid << 32) | (generation << 16) | index, index >= 1.
    struct Slot {
        WindowPtr window;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots{1};
    std::vector<uint32_t> free_slots;
    std::vector<HWND> z_order;  // top first; topmost windows come before the others
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // lower-case names
    std::map<ATOM, std::u16string> class_atoms;
    ATOM next_class_atom = 0xC100;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    std::map<std::u16string, UINT> registered_messages;  // process-local fallback
    std::map<UINT, std::weak_ptr<ThreadQueue>> media_timer_owners;
    UINT next_media_timer = 1;

    HWND capture = nullptr;
    HWND foreground = nullptr;
    HWND mouse_window = nullptr;  // the window under the pointer
    POINT pointer{0, 0};
    // Set by a desktop host that clicked the tray item at a known place: GetCursorPos answers it
    // instead of the backend's live pointer until the next pointer event.
    bool host_pointer_held = false;
    BYTE async_keys[256] = {};
    HCURSOR cursor = nullptr;

    // Double clicks: the last button-down.
    HWND last_click_window = nullptr;
    UINT last_click_message = 0;
    uint64_t last_click_time = 0;
    POINT last_click_pt{};

    bool composing = false;

    std::optional<display::ScreenGeometry> screen_override;
    std::optional<RECT> taskbar_override;
};

State& GetState();
display::Backend& Backend();

uint32_t CurrentPid();
DWORD CurrentThreadNumber();
// The calling thread's queue (made on first use).
QueuePtr CurrentQueue();
// The same, without sharing ownership (valid while the thread runs).
ThreadQueue& CurrentQueueRef();
// The queue of a thread number, if that thread has one.
QueuePtr FindQueue(DWORD thread_id);

// Handle table. Find returns nullptr for 0, bad or destroyed handles and for windows of other
// processes. FindLocked expects State::mutex held.
WindowPtr Find(HWND hwnd);
WindowPtr FindLocked(HWND hwnd);
bool IsForeignHandle(HWND hwnd);
// Find for the calling thread's own windows; sets ERROR_INVALID_WINDOW_HANDLE or
// ERROR_WINDOW_OF_OTHER_THREAD and returns nullptr otherwise.
WindowPtr FindOwn(HWND hwnd);
HWND AllocateHandle(const WindowPtr& window);
void ReleaseHandle(HWND hwnd);

// Wakes a queue's waiting thread (condition variable, or the backend when it is the display thread).
void WakeQueue(ThreadQueue& queue);
// The waking alone, after the caller has changed the queue and its wake_seq under the queue's mutex.
void NotifyQueueWaiters(ThreadQueue& queue);
void WakeAllQueues();

// Queue operations.
void PostToQueue(ThreadQueue& queue, const MSG& msg);
void PostInput(ThreadQueue& queue, const MSG& msg);
// Handles every message sent to the calling thread from other threads, and the handed-over tasks.
void HandleIncomingSends(ThreadQueue& queue);
// Runs `task` on the thread of the window's queue, from its message retrieval.
void RunOnQueue(ThreadQueue& queue, std::function<void()> task);
// System messages whose parameters are pointers: they can only be sent, as on Windows (and never
// cross a process).
bool CarriesPointer(UINT msg);
// Calls the window's current procedure (same thread).
LRESULT CallProc(const WindowPtr& window, UINT msg, WPARAM wp, LPARAM lp);
// Waits up to timeout_ms (-1: until something arrives) for the calling thread's queue.
void WaitForMessageFor(int64_t timeout_ms);
// Pumps the display backend when the calling thread is the display thread.
void PumpDisplay(bool force);

// Painting bookkeeping.
void AddPaintWindow(ThreadQueue& queue, const WindowPtr& window);
void RemovePaintWindow(ThreadQueue& queue, HWND hwnd);
void InvalidateWhole(const WindowPtr& window);
// Resizes a made surface to the window's size, keeping the overlapping pixels (new ones are 0).
void ResizeSurface(Window& window);
// Makes the surface at the window's size (all 0) unless it is made; false when it is empty (a
// window of no size or larger than the layer keeps pixels for).
bool EnsureSurface(Window& window);
// Frees the surface; the next drawing or present makes a new one (all 0).
void ReleaseSurface(Window& window);
// Presents the window's current image through the backend (whole window).
// A layered window's image after its constant alpha (what hit-testing reads), and before it (what
// the screen gets; the screen applies the constant alpha as the window's opacity).
const std::vector<uint32_t>& LayeredImage(const Window& window);
const std::vector<uint32_t>& LayeredScreenImage(const Window& window);
// Both false when nothing was presented (the window is not shown on the screen). `holes_unchanged`:
// no pixel in `rect` turned from shown to a hole or back since the window's last present.
bool PresentWindow(const WindowPtr& window);
bool PresentRect(const WindowPtr& window, const RECT& rect, bool holes_unchanged = false);
// Recomputes the region mask at the window's size and hands the shape to the backend.
void UpdateShape(const WindowPtr& window);

// Focus and activation (Focus.cpp).
void ActivateWindow(const WindowPtr& window, UINT how);
void DeactivateThread(ThreadQueue& queue, HWND except_next);
void SetFocusInternal(ThreadQueue& queue, HWND hwnd);
void ReleaseCaptureInternal(ThreadQueue& queue);
void ApplyInputState(ThreadQueue& queue, const MSG& msg);
// Called when a mouse message is retrieved: activation on click and WM_SETCURSOR. False when the
// message is eaten (MA_*ANDEAT).
bool PrepareMouseMessage(ThreadQueue& queue, const MSG& msg);
// Decides where the pointer is and posts WM_MOUSELEAVE as needed.
void UpdateMouseWindow(HWND now_over);

// Timers (Timer.cpp).
void CheckTimers(ThreadQueue& queue, uint64_t now);
bool TakeTimerMessage(ThreadQueue& queue, HWND filter, MSG* out, bool remove, uint64_t now);
uint64_t NextTimerDue(ThreadQueue& queue);
bool RunDueMediaTimers(ThreadQueue& queue, uint64_t now);
void KillWindowTimers(ThreadQueue& queue, HWND hwnd);

// Window operations used across sources.
// quiet: no messages (the owner thread is ending).
void DestroyWindowInternal(const WindowPtr& window, bool quiet);
BOOL SetWindowPosInternal(const WindowPtr& window, HWND after, int x, int y, int cx, int cy, UINT flags);
// Owned windows stay above their owner: the visible windows that `owner` owns (and the ones they own)
// move to just above it in the z-order, keeping their order among themselves, and are raised on the
// screen after it (no window manager keeps that order otherwise). Call after the owner was raised.
void KeepOwnedAbove(HWND owner);
// A press on a disabled window, or the desktop's activation of one, goes to the enabled window it owns
// (a message box), as on Windows: the owner comes to the top of its band with its owned windows above
// it, and the front-most enabled one of them is activated. False (nothing done) when it owns none.
// The window's thread only.
bool ActivateEnabledPopup(const WindowPtr& disabled);
// The topmost window under a screen point (State::mutex held), honouring shapes and transparency.
HWND WindowFromPointLocked(POINT pt, HWND prefer);
display::ScreenGeometry ScreenGeometryNow();
RECT TaskbarRectNow();

// The modal move and size loops of DefWindowProc.
void RunMoveSizeLoop(const WindowPtr& window, UINT edge_or_move);

// Cross-process registration (Remote.cpp).
void RegisterRemoteWindow(const Window& window);
void UpdateRemoteTitle(const Window& window);
void UnregisterRemoteWindow(HWND hwnd);
BOOL PostRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// ShowWindow on a window of another process (carried out there, without waiting).
BOOL ShowRemoteWindow(HWND hwnd, int command);
bool IsRemoteWindowAlive(HWND hwnd);
struct RemoteWindow {
    HWND hwnd = nullptr;
    std::u16string class_name;
    std::u16string title;
};
std::vector<RemoteWindow> ListRemoteWindows();
// The title of one live window of another program, read from its record alone; empty when the
// window is gone.
std::u16string RemoteWindowTitle(HWND hwnd);
UINT RegisterSharedMessage(const std::u16string& folded_name);

// Text helpers.
std::u16string FoldCase(std::u16string_view s);
std::u16string WideFromPtr(LPCWSTR s);

// Input routing from the backend (InputRouter.cpp).
void DeliverEvent(const display::Event& event);
// True while the router handles an activation that the desktop itself made (no raise back).
bool FromDesktop();
display::EventSink& Sink();

}  // namespace orvo::win
