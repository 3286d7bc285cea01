/*
 * Puts progress, a thumbnail tooltip, a thumbnail clip and up to three toolbar buttons on the main
 * window's taskbar entry, through one ITaskbarList4 held in MainTaskbarButton. Init must come
 * first: it subclasses the window with TaskbarWindowProc and creates the list object. Until both
 * the window and the object are set, every setter returns false without a call. The statics are
 * shared by the class and the free window procedure, which has no object to reach. ANSI tooltips
 * are widened by Wide before they go into the UTF-16 fields.
 */
#include "shell/TaskbarButton.h"

#include <algorithm>
#include <cstring>

#include "framework/WideChars.h"
#include "framework/WideText.h"
#include "platform/kernel/CodePage.h"
#include "platform/win/User.h"

TaskbarButton MainTaskbarButton;

// Set by the first successful Init; every later Init returns false before it touches the window.
bool TaskbarButton::s_init_succeeded = false;
// The procedure Init replaced; TaskbarWindowProc passes every message on to it.
WNDPROC TaskbarButton::s_replaced_proc = nullptr;
// Given the button id 1-3 when a thumbnail button is clicked; while null, clicks are only passed
// on.
ThumbClickCallback TaskbarButton::s_click_callback = nullptr;

namespace {

constexpr const char* kTaskbarListClass = "{56FDF344-FD6D-11d0-958A-006097C9A090}";
constexpr const char* kTaskbarList4 = "{C43DC798-95D1-4BEA-9030-BB99E2983A1A}";
constexpr const char* kTaskbarList3 = "{EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}";

// ANSI text -> UTF-16 with its zero, as MultiByteToWideChar(CP_ACP, 0, text, -1, ...) gives it.
std::u16string Wide(const char* text) {
    // Null gives an empty string. The first call counts the UTF-16 units with the ending zero, so
    // "abc" gives 4.
    if (!text) return {};
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // At least one unit, so the resize below never goes under zero: a failed conversion (0 units)
    // leaves one zero, which is then cut to an empty string.
    std::u16string out(static_cast<size_t>(std::max(units, 1)), u'\0');
    if (units > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), units);
    // Drops the zero the conversion wrote; the string keeps its own.
    out.resize(out.size() - 1);
    return out;
}

// Each button is built from zero, so no field keeps a value from an earlier button.
void FillButton(THUMBBUTTON& button, UINT id, HICON icon, const char* tip) {
    std::memset(&button, 0, sizeof button);
    button.dwMask = THB_ICON | THB_TOOLTIP | THB_FLAGS;
    button.iId = id;
    button.iBitmap = 0;
    button.hIcon = icon;
    const std::u16string wide = Wide(tip);
    // At most the field's size less one unit is copied, so the last unit keeps the zero from
    // memset and a long tip is cut but still ends.
    const size_t n = std::min(wide.size(), std::size(button.szTip) - 1);
    std::copy_n(wide.begin(), n, button.szTip);
    button.dwFlags = THBF_ENABLED;
}

}  // namespace

TaskbarButton::~TaskbarButton() {
    // The program never destroys its object (it ends without destructors); one that is destroyed
    // gives its interface back rather than leak it.
    if (m_list) m_list->Release();
    CoUninitialize();
}

bool TaskbarButton::IsReady() const {
    return m_window != nullptr && m_list != nullptr;
}

bool TaskbarButton::Init(HWND window) {
    if (s_init_succeeded) return false;
    // The subclass is in place before the object is made, and it stays when the creation below
    // fails.
    s_replaced_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TaskbarWindowProc)));
    CLSID clsid{};
    IID iid4{};
    IID iid3{};
    // The first string is parsed as the class to create, the second as the interface asked of it.
    CLSIDFromString(Wide(kTaskbarListClass).c_str(), &clsid);
    CLSIDFromString(Wide(kTaskbarList4).c_str(), &iid4);
    CLSIDFromString(Wide(kTaskbarList3).c_str(), &iid3);
    CoInitialize(nullptr);
    void* object = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid4, &object);
    // Success is judged only by whether an object pointer came back.
    if (!object) return false;
    m_list = static_cast<ITaskbarList4*>(object);
    m_window = window;
    s_init_succeeded = true;
    return true;
}

bool TaskbarButton::SetProgressState(TBPFLAG state) {
    if (!IsReady()) return false;
    m_list->SetProgressState(m_window, state);
    return true;
}

bool TaskbarButton::SetProgressValue(std::int32_t done, std::int32_t total) {
    if (!IsReady()) return false;
    // Widening first keeps the casts to ULONGLONG below clear of negatives: done 150 of 100 shows
    // 100 of 100, and done -5 shows 0 of 100.
    const std::int64_t wide_done = done;
    const std::int64_t wide_total = total;
    if (wide_total <= 0) {
        m_list->SetProgressValue(m_window, 0, 1);
        return true;
    }
    const std::int64_t shown = std::clamp<std::int64_t>(wide_done, 0, wide_total);
    m_list->SetProgressValue(m_window, static_cast<ULONGLONG>(shown), static_cast<ULONGLONG>(wide_total));
    return true;
}

bool TaskbarButton::SetThumbnailTooltip(const char* text) {
    if (!IsReady()) return false;
    // The window's title, cut like it.
    const std::u16string wide = orvo::text::WideChars(NewShownText(text ? text : ""));
    m_list->SetThumbnailTooltip(m_window, wide.c_str());
    return true;
}

bool TaskbarButton::SetThumbnailClip(std::int32_t bottom, std::int32_t right, std::int32_t top, std::int32_t left) {
    if (!IsReady()) return false;
    // RECT takes left, top, right, bottom, so the reversed arguments are put back in that order.
    RECT clip{left, top, right, bottom};
    m_list->SetThumbnailClip(m_window, &clip);
    return true;
}

bool TaskbarButton::AddThumbButtons(HICON icon1, HICON icon2, HICON icon3, const char* tip1, const char* tip2,
                                    const char* tip3) {
    if (!IsReady()) return false;
    THUMBBUTTON buttons[3];
    // Ids 1, 2 and 3 are the ones TaskbarWindowProc accepts and UpdateThumbButtons names.
    FillButton(buttons[0], 1, icon1, tip1);
    FillButton(buttons[1], 2, icon2, tip2);
    FillButton(buttons[2], 3, icon3, tip3);
    m_list->ThumbBarAddButtons(m_window, 3, buttons);
    return true;
}

bool TaskbarButton::SetClickCallback(ThumbClickCallback callback) {
    if (!IsReady()) return false;
    // Kept in the class-wide static so that TaskbarWindowProc, which runs without an object, can
    // reach it.
    s_click_callback = callback;
    return true;
}

bool TaskbarButton::UpdateThumbButtons(std::int32_t id, HICON icon, const char* tip) {
    if (!IsReady()) return false;
    THUMBBUTTON button;
    // Only the button with this id changes, and its icon, tip and enabled flag are all rewritten
    // at once.
    FillButton(button, static_cast<UINT>(id), icon, tip);
    m_list->ThumbBarUpdateButtons(m_window, 1, &button);
    return true;
}

LRESULT TaskbarWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // THBN_CLICKED comes in the high word of wparam, and the button id in the low word.
    if (message == WM_COMMAND && HIWORD(wparam) == THBN_CLICKED) {
        const int id = LOWORD(wparam);
        if (id >= 1 && id <= 3 && TaskbarButton::s_click_callback) TaskbarButton::s_click_callback(id);
    }
    return CallWindowProcA(TaskbarButton::s_replaced_proc, window, message, wparam, lparam);
}
