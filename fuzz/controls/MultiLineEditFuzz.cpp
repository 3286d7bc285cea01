// libFuzzer target over MultiLineTextEdit's editing on the headless display: each input is a
// sequence of steps (keys with or without Ctrl, typed units among them surrogates, CR, LF and code
// 128, clicks, drags and wheel turns) on an editable or read-only box; after every step the caret
// and the anchor must lie inside the text and never between the units of a surrogate pair. At the
// end the lines, broken again only from each change on, must be those of a fresh layout of the text.
// The window stays out of sight (told it is being hidden, as before a hide), so a step only changes
// the box; a step whose first byte has its top bit set paints the window (told it is shown again: the
// box draws what it left out), and so does the end of every input. The box is made once and reset
// for each input (text, editability, caret, anchor, view, scroll value, mouse capture, focus); the
// clipboard starts empty for each input, so an input pastes only what it copied itself, and an input
// holds at most kMostSteps steps (longer ones are cut).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "controls/ControlGeometry.h"
#include "controls/MultiLineTextEdit.h"
#include "framework/ControlCode.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Message.h"
#include "platform/win/User.h"

namespace {

constexpr size_t kMostSteps = 256;
constexpr RectRecord kBoxRect{10, 10, 200, 120};

SkinWindow& Host() {
    static SkinWindow* window = [] {
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseManual();
        const auto folder = std::filesystem::temp_directory_path() / ("orvo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        orvo::path::SetProgramFolder(folder.string());
        ToolkitStartup();
        auto* w = new SkinWindow();
        SkinWindowOptions options;
        options.rect = RectRecord{0, 0, 300, 200};
        options.caption_drag = false;
        w->Create(options);
        w->Visible(true);
        SendMessageW(w->Hwnd(), WM_SHOWWINDOW, 0, 0);
        return w;
    }();
    return *window;
}

const WideText& StartText() {
    static const WideText text = orvo::text::WideTextFromUtf8("ab\r\ncd \xF0\x9F\x8E\xB5 ef");
    return text;
}

// The box the steps act on. Made once (its back buffer, font and scroll bar are what an input would
// otherwise spend most of its time making) and reset at the start of each input to the state a new
// box has, so an input runs the same alone or after others.
MultiLineTextEdit& Box() {
    static MultiLineTextEdit* box = [] {
        auto* made = new MultiLineTextEdit();
        made->Create(Host().Handle(), kBoxRect, StartText(), MakeTextStyle(544), {}, true);
        return made;
    }();
    return *box;
}

void Check(MultiLineTextEdit& box) {
    const std::u16string units = orvo::text::WideChars(box.GetText());
    const auto length =
        static_cast<std::int32_t>(units.find(u'\0') == std::u16string::npos ? units.size() : units.find(u'\0'));
    for (std::int32_t index : {box.GetCaret(), box.Anchor()}) {
        if (index < 0 || index > length) __builtin_trap();
        if (index > 0 && index < length && units[static_cast<size_t>(index)] >= 0xDC00 &&
            units[static_cast<size_t>(index)] <= 0xDFFF && units[static_cast<size_t>(index) - 1] >= 0xD800 &&
            units[static_cast<size_t>(index) - 1] <= 0xDBFF) {
            __builtin_trap();
        }
    }
}

// The box's window shows what it holds now: the box and the window paint once, then it is out of
// sight again.
void PaintHost() {
    SendMessageW(Host().Hwnd(), WM_SHOWWINDOW, 1, 0);
    SendMessageW(Host().Hwnd(), WM_SHOWWINDOW, 0, 0);
}

// A hidden box of the same size, emptied and given the whole text at once, must break it into the
// same lines. Made once: emptying it lays it out afresh.
void CheckLines(MultiLineTextEdit& box) {
    static MultiLineTextEdit* fresh = [] {
        auto* made = new MultiLineTextEdit();
        made->Create(Host().Handle(), kBoxRect, WideText(), MakeTextStyle(544), {}, true, false);
        return made;
    }();
    fresh->SetText(WideText());
    fresh->InsertUnits(0, orvo::text::WideChars(box.GetText()));
    if (fresh->LineLengths() != box.LineLengths() || fresh->LineWidths() != box.LineWidths()) __builtin_trap();
}

// What an input leaves outside the box: the clipboard it copied to, and the key messages the Ctrl
// presses queued for the window (only those: a paint waiting is made again at each look) (nothing pumps them; the steps
// call the box directly). Dropped at both ends of an input, so each starts alike and holds nothing after it
// (libFuzzer's leak check runs after any input that allocated more than it freed).
void ForgetInputLeftovers() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size = std::min(size, 1 + 3 * kMostSteps);
    Host();  // the headless display and the toolkit come up before anything below touches them
    ForgetInputLeftovers();
    MultiLineTextEdit& box = Box();
    const bool editable = (data[0] & 1) != 0;
    box.ReleaseMouse();
    box.Reset(StartText(), editable);
    box.SetFocus();
    const std::string before = box.GetTextAnsi();
    for (size_t i = 1; i + 2 < size; i += 3) {
        const std::uint8_t op = data[i] % 8;
        const auto value = static_cast<std::uint16_t>(data[i + 1] | (data[i + 2] << 8));
        switch (op) {
            case 0:
                box.OnChar(value);
                break;
            case 1:
                box.OnChar(value % 4 == 0 ? 13 : value % 4 == 1 ? 10 : value % 4 == 2 ? 128 : 0xD83C);
                break;
            case 2:
                box.OnKeyDown(value & 0xFF);
                break;
            case 3: {
                orvo::testing::KeyDown(VK_CONTROL);
                box.OnKeyDown("XCVA"[value % 4]);
                orvo::testing::KeyUp(VK_CONTROL);
                break;
            }
            case 4:
                SendControlCode(box.GetHandle(), kCodeLeftDown,
                                orvo::controls::PackPoint({value % 256 - 20, value / 256 - 20}), 0);
                break;
            case 5:
                SendControlCode(box.GetHandle(), kCodeMouseMove,
                                orvo::controls::PackPoint({value % 256 - 20, value / 256 - 20}), 0);
                break;
            case 6:
                box.OnWheel(static_cast<std::int16_t>(value) % 5);
                break;
            default:
                box.Select(value % 40 - 5, value / 40 % 40 - 5);
                break;
        }
        Check(box);
        if ((data[i] & 0x80) != 0) PaintHost();
    }
    if (!editable && box.GetTextAnsi() != before) __builtin_trap();
    PaintHost();
    CheckLines(box);
    ForgetInputLeftovers();
    return 0;
}
