#pragma once
// Shared fixture of the text-edit tests: a focused host window with one edit on it, injected keys and
// text, and the events the edit raised.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ControlsTestEnv.h"
#include "controls/ClipboardText.h"
#include "controls/TextEdit.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace orvo::test {

inline std::vector<std::pair<std::int32_t, std::int32_t>>& EditEvents() {
    static std::vector<std::pair<std::int32_t, std::int32_t>> events;
    return events;
}

inline std::int32_t RecordEditEvent(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t) {
    EditEvents().emplace_back(event, a);
    return 0;
}

inline WideText Wide(const char* utf8) {
    return orvo::text::WideTextFromUtf8(utf8);
}
inline std::string Utf8(const WideText& text) {
    return orvo::cp::WideToUtf8(orvo::text::WideChars(text));
}

// The clipboard's Unicode text as UTF-8.
inline std::string ClipboardUtf8() {
    const orvo::Bytes bytes = ReadClipboardText();
    return Utf8(NewWideTextFromBytes(bytes));
}

inline void SetClipboardUtf8(const std::string& utf8) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
    Wide(utf8.c_str()).CopyToClipboard();
}

class TextEditTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartToolkitForTests(); }
    void SetUp() override {
        CreateHostWindow(window, 400, 300);
        hwnd = window.Hwnd();
        ::SetFocus(hwnd);
        orvo::testing::PumpMessages();
        EditEvents().clear();
    }
    void TearDown() override {
        for (int vk : {VK_CONTROL, VK_MENU, VK_SHIFT}) orvo::testing::KeyUp(vk);
        orvo::testing::KeyUp(VK_MENU, true);
        if (GetCapture()) ReleaseCapture();
        orvo::testing::PumpMessages();
    }

    // The edit at `rect` with the text, focused through a click at its right end, its events recorded.
    void Make(const char* text, TextEditOptions options = {}, RectRecord rect = RectRecord{20, 60, 200, 30}) {
        ASSERT_TRUE(edit.Create(window.Handle(), rect, Wide(text), MakeTextStyle(544), options));
        edit.SetEventCallback(&RecordEditEvent);
        edit.SetFocus();
        orvo::testing::PumpMessages();
        EditEvents().clear();
    }
    void Type(const char* utf8) {
        orvo::testing::TypeText(utf8);
        orvo::testing::PumpMessages();
    }
    void Press(int vk) {
        orvo::testing::KeyDown(vk);
        orvo::testing::KeyUp(vk);
        orvo::testing::PumpMessages();
    }
    void CtrlPress(int vk) {
        orvo::testing::KeyDown(VK_CONTROL);
        Press(vk);
        orvo::testing::KeyUp(VK_CONTROL);
        orvo::testing::PumpMessages();
    }
    std::string Text() const { return Utf8(edit.GetText()); }
    int Count(ViewEvent event) const {
        int n = 0;
        for (const auto& e : EditEvents()) n += AsViewEvent(e.first) == event ? 1 : 0;
        return n;
    }
    // The window x of the middle of unit i as the edit lays it out.
    int MiddleOf(int i) {
        const RectF box = MeasureCharRange(edit.GetGraphics(), edit.GetText(), edit.Fonts().font,
                                           edit.Fonts().stringFormat, edit.LayoutRect(), i, 1);
        return edit.GetLeft() + static_cast<int>(box.x + box.width / 2);
    }
    int MiddleY() const { return edit.GetTop() + edit.GetHeight() / 2; }
    // Selects from the boundary before unit `anchor` to the one before unit `caret` as a user does, by
    // dragging the pointer (0 is the edit's left end, the text's length its right end).
    void Select(int anchor, int caret) {
        const auto x = [this](int at) {
            if (at <= 0) return edit.GetLeft() + 2;
            if (at >= edit.TextLength()) return edit.GetLeft() + edit.GetWidth() - 3;
            return MiddleOf(at);
        };
        orvo::testing::MouseMove(hwnd, x(anchor), MiddleY());
        orvo::testing::MouseDown(hwnd, x(anchor), MiddleY());
        orvo::testing::MouseMove(hwnd, x(caret), MiddleY());
        orvo::testing::MouseUp(hwnd, x(caret), MiddleY());
        orvo::testing::PumpMessages();
    }
    // Where the caret shows, in control pixels.
    float CaretX() {
        const RectF box = MeasureCharRange(edit.GetGraphics(), edit.GetText(), edit.Fonts().font,
                                           edit.Fonts().stringFormat, edit.LayoutRect(), 0, edit.Caret());
        return edit.Caret() == 0 ? edit.LayoutRect().x : box.x + box.width;
    }

    SkinWindow window;
    HWND hwnd = nullptr;
    TextEdit edit;
};

}  // namespace orvo::test
