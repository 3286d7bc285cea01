// The taskbar list object: its state per window, and the launcher-entry signal that docks and task
// managers read for the progress.
// Threads: any; s_mutex guards s_windows, s_shown and the object count. Signals are sent without
// waiting (libdbus queues them for the bus thread when the socket is busy).

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/shell/ShObjIdl.h"
#include "platform/shell/detail/DesktopMessages.h"
#include "platform/shell/detail/SessionBus.h"
#include "platform/shell/detail/ShellHooks.h"

namespace orvo::shell {
namespace {

// AddButtons and UpdateButtons reject any count from 0 or above 7.
constexpr UINT kMaxThumbButtons = 7;

std::mutex s_mutex;
std::map<HWND, TaskbarWindowState> s_windows;
int s_objects = 0;
// When false, CreateTaskbarList fails with REGDB_E_CLASSNOTREG; ResetTaskbar sets it back to true.
bool s_available = true;
// What the launcher entry shows now.
bool s_shown_visible = false;
double s_shown_progress = 0;

// Sends Update when what a dock shows changed (s_mutex held by the caller; the send never waits).
void ShowProgressLocked(HWND hwnd) {
    // operator[] adds an entry for an unseen window, with its default state.
    TaskbarWindowState& w = s_windows[hwnd];
    const bool visible = w.state != TBPF_NOPROGRESS;
    double progress = 0;
    // Clamped to at most 1: done 3 of 4 gives 0.75, and done 5 of 4 gives 1.0; total 0 leaves 0.
    if (w.total > 0) progress = static_cast<double>(std::min(w.done, w.total)) / static_cast<double>(w.total);
    // Nothing is sent when visibility is unchanged and, if visible, the fraction is too; a hidden
    // entry ignores the fraction.
    if (visible == s_shown_visible && (!visible || progress == s_shown_progress)) return;
    BusConnection* bus = SessionBus();
    DBusConnection* connection = bus ? bus->Get() : nullptr;
    if (!connection) return;  // the state is kept; a dock that comes later sees the next change
    DBusMessage* signal = NewLauncherUpdate(progress, visible);
    if (!signal) return;
    // The shown state advances only on a successful send, so a failed send is tried again on the
    // next change.
    if (bus::Send(connection, signal)) {
        s_shown_visible = visible;
        s_shown_progress = progress;
        ++w.signals_sent;
    }
    dbus_message_unref(signal);
}

class TaskbarList final : public ITaskbarList4 {
  public:
    TaskbarList() {
        std::lock_guard lock(s_mutex);
        ++s_objects;
    }

    // All five interfaces share one vtable pointer; success adds a reference and failure leaves
    // *object null.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3 ||
            iid == IID_ITaskbarList4) {
            *object = static_cast<ITaskbarList4*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The destructor is private, so only the last Release deletes the object.
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT HrInit() override { return S_OK; }

    HRESULT SetProgressValue(HWND hwnd, ULONGLONG done, ULONGLONG total) override {
        if (!hwnd || total == 0) return E_INVALIDARG;
        std::lock_guard lock(s_mutex);
        TaskbarWindowState& w = s_windows[hwnd];
        w.done = done;
        w.total = total;
        ShowProgressLocked(hwnd);
        return S_OK;
    }
    HRESULT SetProgressState(HWND hwnd, TBPFLAG flags) override {
        if (!hwnd) return E_INVALIDARG;
        // Only these five values are accepted; combined flags are rejected.
        if (flags != TBPF_NOPROGRESS && flags != TBPF_INDETERMINATE && flags != TBPF_NORMAL && flags != TBPF_ERROR &&
            flags != TBPF_PAUSED) {
            return E_INVALIDARG;
        }
        std::lock_guard lock(s_mutex);
        s_windows[hwnd].state = flags;
        ShowProgressLocked(hwnd);
        return S_OK;
    }
    HRESULT ThumbBarAddButtons(HWND hwnd, UINT count, LPTHUMBBUTTON buttons) override {
        if (!hwnd || !buttons || count == 0 || count > kMaxThumbButtons) return E_INVALIDARG;
        std::lock_guard lock(s_mutex);
        TaskbarWindowState& w = s_windows[hwnd];
        // A second add for the same window is rejected even if its count differs.
        if (!w.buttons.empty()) return E_INVALIDARG;  // once per window, as the taskbar allows
        w.buttons.assign(buttons, buttons + count);
        return S_OK;
    }
    HRESULT ThumbBarUpdateButtons(HWND hwnd, UINT count, LPTHUMBBUTTON buttons) override {
        if (!hwnd || !buttons || count == 0 || count > kMaxThumbButtons) return E_INVALIDARG;
        std::lock_guard lock(s_mutex);
        TaskbarWindowState& w = s_windows[hwnd];
        // Buttons are matched by iId. An unknown id stops with E_INVALIDARG, but buttons earlier
        // in the array have already been changed.
        for (UINT i = 0; i < count; ++i) {
            auto it = std::find_if(w.buttons.begin(), w.buttons.end(),
                                   [&](const THUMBBUTTON& b) { return b.iId == buttons[i].iId; });
            if (it == w.buttons.end()) return E_INVALIDARG;
            const DWORD mask = buttons[i].dwMask;
            if (mask & THB_BITMAP) it->iBitmap = buttons[i].iBitmap;
            if (mask & THB_ICON) it->hIcon = buttons[i].hIcon;
            if (mask & THB_TOOLTIP) std::copy(std::begin(buttons[i].szTip), std::end(buttons[i].szTip), it->szTip);
            if (mask & THB_FLAGS) it->dwFlags = buttons[i].dwFlags;
            // Masks accumulate across updates, so a field set once stays marked as set.
            it->dwMask |= mask;
        }
        return S_OK;
    }
    HRESULT SetThumbnailTooltip(HWND hwnd, LPCWSTR tip) override {
        if (!hwnd) return E_INVALIDARG;
        std::lock_guard lock(s_mutex);
        // A null tip stores an empty string.
        s_windows[hwnd].tooltip = tip ? std::u16string(tip) : std::u16string();
        return S_OK;
    }
    HRESULT SetThumbnailClip(HWND hwnd, RECT* clip) override {
        if (!hwnd) return E_INVALIDARG;
        std::lock_guard lock(s_mutex);
        if (clip) {
            s_windows[hwnd].clip = *clip;
        } else {
            // A null clip clears the stored rectangle.
            s_windows[hwnd].clip.reset();
        }
        return S_OK;
    }

  private:
    ~TaskbarList() override {
        std::lock_guard lock(s_mutex);
        --s_objects;
    }
    // Starts at 1 for the creator's reference, which CreateTaskbarList drops after QueryInterface.
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT CreateTaskbarList(REFIID iid, void** object) {
    {
        std::lock_guard lock(s_mutex);
        if (!s_available) return REGDB_E_CLASSNOTREG;
    }
    auto* list = new TaskbarList();
    const HRESULT hr = list->QueryInterface(iid, object);
    list->Release();
    return hr;
}

std::map<HWND, TaskbarWindowState> TaskbarWindows() {
    std::lock_guard lock(s_mutex);
    return s_windows;
}

int TaskbarObjects() {
    std::lock_guard lock(s_mutex);
    return s_objects;
}

// Clears per-window and shown state; the live-object count is left as it is.
void ResetTaskbar() {
    std::lock_guard lock(s_mutex);
    s_windows.clear();
    s_available = true;
    s_shown_visible = false;
    s_shown_progress = 0;
}

void SetTaskbarAvailable(bool available) {
    std::lock_guard lock(s_mutex);
    s_available = available;
}

}  // namespace orvo::shell
