// Window and class data: styles and other longs, class cursors, names, texts, properties, finding
// windows, and the system metrics. Threads: see Window.h.

#include "platform/win/Window.h"

#include <algorithm>

#include "platform/kernel/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"
#include "platform/win/detail/WindowInternal.h"

using namespace orvo::win;
namespace display = orvo::display;

// Reads from any window of the process, since it uses Find rather than FindOwn. An unknown handle
// sets ERROR_INVALID_WINDOW_HANDLE and returns 0, which looks the same as a stored 0 unless the
// caller checks the last error. GWLP_HINSTANCE always reads 0.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return 0;
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            // The style goes through LONG, so a set high bit sign-extends. For example, WS_POPUP
            // (0x80000000) reads as a negative LONG_PTR, the same value the 32-bit form returns.
            return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
        case GWLP_USERDATA:
            return w->user_data;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    // Writes need FindOwn, unlike the reads above. A failed look-up returns 0, which a caller
    // cannot tell apart from an old value of 0.
    WindowPtr w = FindOwn(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Only the pointer is swapped. The old procedure is returned so the caller can keep
            // calling it.
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWLP_USERDATA:
            old = w->user_data;
            w->user_data = value;
            return old;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->owner);
            // An owner that is not a window of this process (or is the window itself) is none.
            w->owner = reinterpret_cast<HWND>(value) != hwnd && Find(reinterpret_cast<HWND>(value))
                           ? reinterpret_cast<HWND>(value)
                           : nullptr;
            // The backend is told the resolved owner, so it also sees the nullptr case when the
            // requested owner was rejected.
            Backend().SetOwner(hwnd, w->owner);
            return old;
        case GWL_STYLE: {
            old = static_cast<LONG>(w->style);
            // The state bits stay as the window's state is: visibility, enabling, minimised, maximised.
            const DWORD state = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;
            // For example, writing WS_OVERLAPPEDWINDOW | WS_VISIBLE to a hidden window drops
            // WS_VISIBLE. These bits change only through the show and placement paths.
            w->style = (static_cast<DWORD>(value) & ~state) | (w->style & state);
            return old;
        }
        case GWL_EXSTYLE: {
            old = static_cast<LONG>(w->ex_style);
            const DWORD before = w->ex_style;
            // WS_EX_TOPMOST keeps its previous value. It is changed only by SetWindowPosInternal
            // with HWND_TOPMOST, HWND_NOTOPMOST, HWND_BOTTOM or an insert-after window.
            w->ex_style = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (before & WS_EX_TOPMOST);
            // The XOR detects a real change of the bit, so SetLayeredStyle runs only when
            // WS_EX_LAYERED turns on or off, not on every write.
            if ((before ^ w->ex_style) & WS_EX_LAYERED) SetLayeredStyle(w, (w->ex_style & WS_EX_LAYERED) != 0);
            // A change of WS_EX_TOOLWINDOW calls the backend's CreateWindow again with the
            // window's current InfoOf.
            if ((before ^ w->ex_style) & WS_EX_TOOLWINDOW) Backend().CreateWindow(hwnd, InfoOf(*w));
            return old;
        }
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

// Long values carry no text, so the ANSI form forwards unchanged.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLongPtrW(hwnd, index, value);
}

LONG GetWindowLongW(HWND hwnd, int index) {
    // The 32-bit forms refuse the pointer-sized indexes, since a LONG would cut the pointer.
    if (index == GWLP_WNDPROC || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG GetWindowLongA(HWND hwnd, int index) {
    return GetWindowLongW(hwnd, index);
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    if (index == GWLP_WNDPROC || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Style indexes widen through DWORD, so a negative LONG such as 0x80000000 becomes the
    // positive 32-bit pattern. Other indexes sign-extend, so GWLP_USERDATA set to -1 stays -1.
    const LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                                    : static_cast<LONG_PTR>(value);
    // The old value is cut to LONG on return.
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return SetWindowLongW(hwnd, index, value);
}

// Class data is shared by every window of the class and may be reached from any thread, so this
// uses Find and holds the State mutex while it reads and writes.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // A change here affects every window of this class, not only hwnd.
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    switch (index) {
        case GCLP_HCURSOR:
            old = reinterpret_cast<ULONG_PTR>(c.cursor);
            c.cursor = reinterpret_cast<HCURSOR>(value);
            return old;
        case GCLP_HICON:
            old = reinterpret_cast<ULONG_PTR>(c.icon);
            c.icon = reinterpret_cast<HICON>(value);
            return old;
        case GCLP_HICONSM:
            old = reinterpret_cast<ULONG_PTR>(c.icon_small);
            c.icon_small = reinterpret_cast<HICON>(value);
            return old;
        case GCL_STYLE:
            old = c.style;
            // The value is cut to UINT. The value returned is the old UINT, widened.
            c.style = static_cast<UINT>(value);
            return old;
        case GCLP_WNDPROC:
            old = reinterpret_cast<ULONG_PTR>(c.proc);
            c.proc = reinterpret_cast<WNDPROC>(value);
            return old;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return SetClassLongPtrW(hwnd, index, value);
}

DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    // The 32-bit class form refuses the procedure index, like SetWindowLongW does.
    if (index == GCLP_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Cursor handles of the system cursors fit in 32 bits, so the 32-bit form carries them whole.
    const LONG_PTR v =
        index == GCL_STYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : static_cast<LONG_PTR>(value);
    // The old value is cut to DWORD on return.
    return static_cast<DWORD>(SetClassLongPtrW(hwnd, index, v));
}

// The text goes through WM_SETTEXT, so the window procedure decides how it is stored. A null text
// is sent as an empty string. The LRESULT is reduced to TRUE or FALSE.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    static const char16_t kEmpty[] = u"";
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : kEmpty)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    // A null ANSI text becomes an empty wide string. SetWindowTextW then receives a non-null empty
    // pointer.
    const std::u16string wide = text ? orvo::cp::AnsiToWide(text) : std::u16string();
    return SetWindowTextW(hwnd, wide.c_str());
}

namespace {

// One record read, not the whole registry listed: a look-up by title reads each title it tests.
std::u16string RemoteTitle(HWND hwnd) {
    return RemoteWindowTitle(hwnd);
}

}  // namespace

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    // A null buffer or a size of 0 or less returns 0 without writing to the buffer and without
    // setting the last error.
    if (!buffer || size <= 0) return 0;
    // A foreign window's title is read directly, with no message. It is truncated to size - 1
    // units and terminated. For example, a 7-unit title with size 4 copies 3 units and returns 3.
    if (IsForeignHandle(hwnd)) {
        const std::u16string t = RemoteTitle(hwnd);
        const int n = std::min(static_cast<int>(t.size()), size - 1);
        std::copy_n(t.data(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    // The buffer is terminated first, so it holds an empty string even when the handle turns out
    // invalid.
    buffer[0] = 0;
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The window procedure's WM_GETTEXT result is taken as the number of units copied.
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // The wide text is fetched into a 32768-unit scratch buffer, so at most 32767 units are
    // converted. The ANSI bytes are then cut to size - 1 and terminated. The return value is the
    // byte count.
    std::u16string wide(32768, u'\0');
    const int n = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
    // A negative count from the wide call is treated as empty text.
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    const std::string ansi = orvo::cp::WideToAnsi(wide);
    const int count = std::min(static_cast<int>(ansi.size()), size - 1);
    std::copy_n(ansi.data(), count, buffer);
    buffer[count] = 0;
    return count;
}

int GetWindowTextLengthW(HWND hwnd) {
    // A foreign window's length comes from its remote title. A local window's length comes from
    // WM_GETTEXTLENGTH.
    if (IsForeignHandle(hwnd)) return static_cast<int>(RemoteTitle(hwnd).size());
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextLengthA(HWND hwnd) {
    // The ANSI length is measured by fetching and converting the whole text, because the byte
    // count can differ from the wide unit count.
    std::u16string wide(32768, u'\0');
    const int n = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    return static_cast<int>(orvo::cp::WideToAnsi(wide).size());
}

namespace {

// Where the atom's property is or would go.
std::vector<std::pair<uintptr_t, HANDLE>>::iterator FindAtomProp(std::vector<std::pair<uintptr_t, HANDLE>>& props,
                                                                 uintptr_t atom) {
    // atom_props is kept sorted by atom. lower_bound returns the first entry not below the atom,
    // and callers check that entry for an exact match.
    return std::lower_bound(props.begin(), props.end(), atom,
                            [](const std::pair<uintptr_t, HANDLE>& prop, uintptr_t key) { return prop.first < key; });
}

}  // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value) {
    WindowPtr w = Find(hwnd);
    if (!w || !name) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // For an atom name, the pointer value itself is the key.
    if (IsAtomName(name)) {
        const auto atom = reinterpret_cast<uintptr_t>(name);
        auto it = FindAtomProp(w->atom_props, atom);
        if (it != w->atom_props.end() && it->first == atom) {
            it->second = value;
        } else {
            // Inserting at the lower_bound position keeps the vector sorted, which FindAtomProp
            // depends on.
            w->atom_props.insert(it, {atom, value});
        }
    } else {
        // String names are case-folded, so look-ups ignore case and a second SetPropW under any
        // casing overwrites the first.
        w->named_props[FoldCase(WideFromPtr(name))] = value;
    }
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    WindowPtr w = Find(hwnd);
    // Returns nullptr for a bad window, a null name or a missing property, the same as a stored
    // nullptr.
    if (!w || !name) return nullptr;
    if (IsAtomName(name)) {
        const auto atom = reinterpret_cast<uintptr_t>(name);
        auto it = FindAtomProp(w->atom_props, atom);
        return it != w->atom_props.end() && it->first == atom ? it->second : nullptr;
    }
    auto it = w->named_props.find(FoldCase(WideFromPtr(name)));
    return it == w->named_props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    WindowPtr w = Find(hwnd);
    if (!w || !name) return nullptr;
    HANDLE old = nullptr;
    if (IsAtomName(name)) {
        const auto atom = reinterpret_cast<uintptr_t>(name);
        auto it = FindAtomProp(w->atom_props, atom);
        if (it != w->atom_props.end() && it->first == atom) {
            old = it->second;
            w->atom_props.erase(it);
        }
    } else {
        auto it = w->named_props.find(FoldCase(WideFromPtr(name)));
        if (it != w->named_props.end()) {
            old = it->second;
            w->named_props.erase(it);
        }
    }
    // Returns the handle that was removed, or nullptr when there was none.
    return old;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR class_name, LPCWSTR title) {
    // Only top-level windows are searched. Any parent other than null or the desktop finds
    // nothing.
    if (parent && parent != DesktopHandle()) return nullptr;  // no child windows here
    std::optional<std::u16string> want_class;
    if (class_name) {
        // An atom class name is resolved to its class name. An atom no class uses matches nothing
        // at all.
        if (IsAtomName(class_name)) {
            auto cls = FindClass(class_name);
            if (!cls) return nullptr;
            want_class = FoldCase(cls->name);
        } else {
            want_class = FoldCase(WideFromPtr(class_name));
        }
    }
    // A null title matches any title, while an empty title matches only windows with empty text.
    // Both the wanted values and the candidates are case-folded before comparing.
    const std::optional<std::u16string> want_title =
        title ? std::optional<std::u16string>(FoldCase(WideFromPtr(title))) : std::nullopt;

    struct Candidate {
        HWND hwnd;
        std::u16string cls;
        std::u16string title;
    };
    std::vector<Candidate> list;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        for (HWND h : s.z_order) {
            WindowPtr w = FindLocked(h);
            // Windows being destroyed are skipped.
            if (w && !w->destroying) list.push_back({h, w->cls->name, w->text});
        }
    }
    for (auto& r : ListRemoteWindows()) list.push_back({r.hwnd, r.class_name, r.title});

    // Candidates up to and including `after` are skipped. For example, with the list A, B, C and
    // after = B, the scan starts at C. An `after` not in the list finds nothing.
    bool started = after == nullptr;
    for (const auto& c : list) {
        if (!started) {
            started = c.hwnd == after;
            continue;
        }
        if (want_class && FoldCase(c.cls) != *want_class) continue;
        if (want_title && FoldCase(c.title) != *want_title) continue;
        return c.hwnd;
    }
    return nullptr;
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR class_name, LPCSTR title) {
    // A value below 0x10000 is an atom and is passed through untouched. Any other class name is
    // converted to wide.
    const bool atom = reinterpret_cast<uintptr_t>(class_name) < 0x10000;
    const std::u16string cls = atom || !class_name ? std::u16string() : orvo::cp::AnsiToWide(class_name);
    const std::u16string text = title ? orvo::cp::AnsiToWide(title) : std::u16string();
    return FindWindowExW(parent, after, atom ? reinterpret_cast<LPCWSTR>(class_name) : cls.c_str(),
                         title ? text.c_str() : nullptr);
}

HWND FindWindowA(LPCSTR class_name, LPCSTR title) {
    return FindWindowExA(nullptr, nullptr, class_name, title);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
    // For a foreign window, the process id is taken from the handle's high 32 bits and the thread
    // id returned is always 0. A dead remote window returns 0 and leaves process_id unwritten.
    if (IsForeignHandle(hwnd)) {
        if (!IsRemoteWindowAlive(hwnd)) return 0;
        if (process_id) *process_id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(hwnd) >> 32);
        return 0;
    }
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (process_id) *process_id = CurrentPid();
    // The thread id comes from the window's message queue.
    return w->queue->thread_id;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        // The virtual screen is reported as the single screen, matching the SM_CMONITORS value of
        // 1.
        case SM_CXVIRTUALSCREEN: {
            const RECT r = ScreenGeometryNow().screen;
            return r.right - r.left;
        }
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: {
            const RECT r = ScreenGeometryNow().screen;
            return r.bottom - r.top;
        }
        case SM_XVIRTUALSCREEN:
            return ScreenGeometryNow().screen.left;
        case SM_YVIRTUALSCREEN:
            return ScreenGeometryNow().screen.top;
        // The full-screen sizes come from the work area, not the whole screen.
        case SM_CXFULLSCREEN: {
            const RECT r = ScreenGeometryNow().work_area;
            return r.right - r.left;
        }
        case SM_CYFULLSCREEN: {
            const RECT r = ScreenGeometryNow().work_area;
            return r.bottom - r.top;
        }
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CMONITORS:
            return 1;
        default:
            // Unknown indexes return 0.
            return 0;
    }
}

UINT GetDoubleClickTime() {
    return 500;
}
