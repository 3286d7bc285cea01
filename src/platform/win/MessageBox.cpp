// MessageBoxA/W, and the testing records of message boxes and window placement calls.
// Threads: any; the records and the answerer are guarded by s_mutex, which is not held while a box
// is shown or answered.

#include "platform/win/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <mutex>

#include "platform/kernel/CodePage.h"
#include "platform/win/LayerMessageBox.h"
#include "platform/win/detail/Hooks.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;

namespace {

// The mutex is never held while a box is shown or an answerer runs. MessageBoxW copies the
// answerer out under it first, so an answerer may call MessageBoxesShown or SetMessageBoxAnswerer
// without deadlocking on this non-recursive mutex.
std::mutex s_mutex;
MessageBoxAnswerer s_answerer;
std::vector<MessageBoxRecord> s_records;
// The flag is atomic so AddWindowCall can check it without taking the mutex, and so takes no lock
// while recording is off.
std::atomic<bool> s_recording_calls{false};
std::vector<WindowCall> s_calls;

int DefaultAnswer(UINT type) {
    // The rows are indexed by the low four bits of the type, from MB_OK up to MB_RETRYCANCEL, with
    // each row's buttons in their order on the box.
    static const std::vector<std::vector<int>> kButtons = {
        {IDOK},        {IDOK, IDCANCEL},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    const size_t kind = type & 0xF;
    // A type whose low bits are above MB_RETRYCANCEL answers IDOK.
    if (kind >= kButtons.size()) return IDOK;
    const auto& buttons = kButtons[kind];
    // Bits 8 to 11 pick the default button, for example MB_YESNO | MB_DEFBUTTON2 = 0x104 gives
    // kind 4 and index 1, which is IDNO. An index past the row, such as MB_OK | MB_DEFBUTTON3,
    // falls back to the first button.
    const size_t def = (type >> 8) & 0xF;
    return buttons[def < buttons.size() ? def : 0];
}

}  // namespace

namespace orvo::win {

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    std::lock_guard lock(s_mutex);
    s_answerer = std::move(answerer);
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
    std::lock_guard lock(s_mutex);
    return s_records;
}

void ClearMessageBoxes() {
    std::lock_guard lock(s_mutex);
    s_records.clear();
}

void RecordWindowCalls(bool on) {
    std::lock_guard lock(s_mutex);
    s_recording_calls = on;
    // Both turning recording on and turning it off drop the calls recorded so far.
    s_calls.clear();
}

std::vector<WindowCall> RecordedWindowCalls() {
    std::lock_guard lock(s_mutex);
    return s_calls;
}

void AddWindowCall(const WindowCall& call) {
    if (!s_recording_calls.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s_mutex);
    s_calls.push_back(call);
}

}  // namespace orvo::win

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxRecord record;
    record.owner = owner;
    record.text = WideFromPtr(text);
    // A null caption is recorded and shown as "Error".
    record.caption = caption ? WideFromPtr(caption) : std::u16string(u"Error");
    record.type = type;
    MessageBoxAnswerer answerer;
    {
        std::lock_guard lock(s_mutex);
        s_records.push_back(record);
        answerer = s_answerer;
    }
    // With an answerer set, its result is returned as it is and no box is shown or printed.
    if (answerer) return answerer(record);
    if (std::string_view(Backend().Name()) != "headless") {
        // A zero from the layer box means it could not be shown, so control falls through to the
        // standard error line.
        if (const int answer = ShowLayerMessageBox(owner, record.text, record.caption, type)) return answer;
    }
    // No box could be shown (headless, or no way to open one): the words still reach the user.
    std::string line = orvo::cp::WideToUtf8(record.caption) + ": " + orvo::cp::WideToUtf8(record.text);
    // Line breaks become spaces so the whole message stays on one line.
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return DefaultAnswer(type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::u16string t = text ? orvo::cp::AnsiToWide(text) : std::u16string();
    const std::u16string c = caption ? orvo::cp::AnsiToWide(caption) : std::u16string();
    // A null caption stays null so MessageBoxW applies its "Error" default; a null text becomes
    // empty.
    return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}
