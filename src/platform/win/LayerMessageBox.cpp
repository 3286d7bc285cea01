/*
 * Shows a modal message box as a popup window of its own class, drawn with GDI.
 * ShowLayerMessageBox fills a BoxState on its stack from the text, caption and style, creates the
 * window, lays it out with Measure and then hangs the state on the window as a property so BoxProc
 * can find it. BoxProc paints through Paint and turns clicks, Enter, Escape and closing into a
 * button id stored in the state's answer. The call's own message loop runs until that answer is
 * non-zero or the window is gone; the property is then removed, the window destroyed and the owner
 * re-enabled if this call disabled it.
 */
#include "platform/win/LayerMessageBox.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/MessageBox.h"
#include "platform/win/User.h"

// Threads: the box's state lives on the stack of the call that shows it (a window property points
// at it); each call has its own window.

namespace orvo::win {
namespace {

constexpr char16_t kBoxClass[] = u"Orvo.MessageBox";
// Name of the window property holding the BoxState pointer; BoxProc looks it up on every message.
constexpr char16_t kBoxProperty[] = u"Orvo.MessageBox.State";
constexpr char16_t kFontFamily[] = u"微软雅黑";
// Sizes in pixels.
constexpr int kMargin = 16;
// Height of the coloured caption bar; the caption text is centred in it by Paint.
constexpr int kCaptionHeight = 30;
// Each text line advances kFontHeight + kLineGap + 4 = 26 pixels in both Paint and Measure, so the
// two must change together.
constexpr int kLineGap = 6;
// Buttons sit 10 pixels apart, so each takes kButtonWidth + 10 = 90 pixels of the button row.
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kFontHeight = 16;

// One button of the box; rect is set by Measure in client coordinates and read by Paint and by the
// click test in BoxProc.
struct BoxButton {
    int id;
    const char16_t* label;
    RECT rect{};
};

// answer stays 0 until a button, key or close sets it; every id ButtonsOf hands out is non-zero,
// so 0 always means no answer yet. default_button indexes buttons.
struct BoxState {
    std::u16string caption;
    std::vector<std::u16string> lines;
    std::vector<BoxButton> buttons;
    int width = 0;
    int height = 0;
    int answer = 0;
    size_t default_button = 0;
};

// The low four bits of the style pick the button set; any other value gets a lone OK, so the list
// is never empty, which EscapeAnswer and the default-button index rely on.
std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {{IDOK, u"确定"}, {IDCANCEL, u"取消"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, u"中止"}, {IDRETRY, u"重试"}, {IDIGNORE, u"忽略"}};
        case MB_YESNOCANCEL:
            return {{IDYES, u"是"}, {IDNO, u"否"}, {IDCANCEL, u"取消"}};
        case MB_YESNO:
            return {{IDYES, u"是"}, {IDNO, u"否"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, u"重试"}, {IDCANCEL, u"取消"}};
        default:
            return {{IDOK, u"确定"}};
    }
}

// What Escape (or closing the box) answers: Cancel where the box has it, else its last button (OK
// of a lone OK, No of Yes/No).
int EscapeAnswer(const BoxState& box) {
    for (const BoxButton& b : box.buttons) {
        if (b.id == IDCANCEL) return IDCANCEL;
    }
    // back() needs a non-empty list, which ButtonsOf always returns.
    return box.buttons.back().id;
}

// A negative height asks GDI for a font whose character height, not cell height, is kFontHeight.
HFONT MakeFont(int weight) {
    return CreateFontW(-kFontHeight, 0, 0, 0, weight, 0, 0, 0, 1, 0, 0, 4, 0, kFontFamily);
}

// Every brush and font is made for this paint and deleted at its end; the old font is selected
// back first so no object is deleted while still selected into the DC.
void Paint(HWND hwnd, BoxState& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const RECT all{0, 0, box.width, box.height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH bar = CreateSolidBrush(RGB(230, 76, 102));
    HBRUSH button = CreateSolidBrush(RGB(236, 236, 236));
    HBRUSH frame = CreateSolidBrush(RGB(120, 120, 120));
    FillRect(dc, &all, white);
    const RECT caption_bar{0, 0, box.width, kCaptionHeight};
    FillRect(dc, &caption_bar, bar);
    SetBkMode(dc, TRANSPARENT);
    HFONT bold = MakeFont(700);
    HFONT normal = MakeFont(400);
    HGDIOBJ old_font = SelectObject(dc, bold);
    SetTextColor(dc, RGB(255, 255, 255));
    // The caption's top is (30 - 16) / 2 - 2 = 5 pixels into the caption bar.
    TextOutW(dc, 10, (kCaptionHeight - kFontHeight) / 2 - 2, box.caption.c_str(), static_cast<int>(box.caption.size()));
    SelectObject(dc, normal);
    SetTextColor(dc, RGB(30, 30, 30));
    int y = kCaptionHeight + kMargin;
    for (const std::u16string& line : box.lines) {
        TextOutW(dc, kMargin, y, line.c_str(), static_cast<int>(line.size()));
        // Same 26-pixel line step that Measure uses for text_height.
        y += kFontHeight + kLineGap + 4;
    }
    for (const BoxButton& b : box.buttons) {
        FillRect(dc, &b.rect, frame);
        const RECT inner{b.rect.left + 1, b.rect.top + 1, b.rect.right - 1, b.rect.bottom - 1};
        FillRect(dc, &inner, button);
        SIZE size{};
        std::u16string label(b.label);
        GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
        // Centres the label in its button from the measured extent: a 40-pixel label in a button
        // from 46 to 126 starts at x = 66.
        TextOutW(dc, (b.rect.left + b.rect.right - size.cx) / 2, (b.rect.top + b.rect.bottom - size.cy) / 2,
                 label.c_str(), static_cast<int>(label.size()));
    }
    // A one-pixel frame on all four edges, drawn after everything else so nothing covers it.
    const RECT edges[4] = {{0, 0, box.width, 1},
                           {0, box.height - 1, box.width, box.height},
                           {0, 0, 1, box.height},
                           {box.width - 1, 0, box.width, box.height}};
    for (const RECT& edge : edges) FillRect(dc, &edge, frame);
    SelectObject(dc, old_font);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(white), static_cast<HGDIOBJ>(bar), static_cast<HGDIOBJ>(button),
                           static_cast<HGDIOBJ>(frame), static_cast<HGDIOBJ>(bold), static_cast<HGDIOBJ>(normal)}) {
        DeleteObject(object);
    }
    EndPaint(hwnd, &ps);
}

// Until the property is set (messages sent during CreateWindowExW and layout) the window gets
// default handling. The handlers only record an answer; the loop in ShowLayerMessageBox notices it
// and ends the box.
LRESULT BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* box = static_cast<BoxState*>(GetPropW(hwnd, kBoxProperty));
    if (!box) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_PAINT:
            Paint(hwnd, *box);
            return 0;
        case WM_LBUTTONUP: {
            // The coordinates are cast to short so a click left of or above the client area reads
            // as negative.
            const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            for (const BoxButton& b : box->buttons) {
                // Half-open test, so a point on a button's right or bottom edge misses it.
                if (at.x >= b.rect.left && at.x < b.rect.right && at.y >= b.rect.top && at.y < b.rect.bottom) {
                    box->answer = b.id;
                }
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (wparam == VK_RETURN) box->answer = box->buttons[box->default_button].id;
            if (wparam == VK_ESCAPE) box->answer = EscapeAnswer(*box);
            return 0;
        // Returns without DefWindowProcW, so the window is not destroyed here; ShowLayerMessageBox
        // destroys it after reading the answer.
        case WM_CLOSE:
            box->answer = EscapeAnswer(*box);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Lays the box out: its size from the measured caption, lines and buttons.
void Measure(HWND hwnd, BoxState& box) {
    // Needs the window's DC, so it runs only after CreateWindowExW has succeeded.
    HDC dc = GetDC(hwnd);
    HFONT font = MakeFont(700);
    HGDIOBJ old_font = SelectObject(dc, font);
    int widest = 0;
    SIZE size{};
    // Caption and lines are all measured in the bold font.
    GetTextExtentPoint32W(dc, box.caption.c_str(), static_cast<int>(box.caption.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    for (const std::u16string& line : box.lines) {
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
    ReleaseDC(hwnd, dc);
    // Example: two buttons give 2 * 90 = 180; with the widest text at 200 the box is 232 wide, and
    // two lines make it 30 + 16 + 52 + 16 + 28 + 16 = 158 high.
    const int buttons_width = static_cast<int>(box.buttons.size()) * (kButtonWidth + 10);
    box.width = std::max(widest, buttons_width) + 2 * kMargin;
    const int text_height = static_cast<int>(box.lines.size()) * (kFontHeight + kLineGap + 4);
    box.height = kCaptionHeight + kMargin + text_height + kMargin + kButtonHeight + kMargin;
    // Right-aligns the row: with the numbers above x starts at 232 - 16 - 180 + 10 = 46, giving
    // buttons at 46..126 and 136..216, the last ending kMargin from the right edge.
    int x = box.width - kMargin - buttons_width + 10;
    const int top = box.height - kMargin - kButtonHeight;
    for (BoxButton& b : box.buttons) {
        b.rect = RECT{x, top, x + kButtonWidth, top + kButtonHeight};
        x += kButtonWidth + 10;
    }
}

}  // namespace

int ShowLayerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    // The class is registered once per process by the static initialiser; a failure is remembered
    // and every later call returns 0.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = BoxProc;
        wc.lpszClassName = kBoxClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return 0;
    BoxState box;
    box.caption = caption;
    size_t start = 0;
    // Splits on '\n' and drops a trailing '\r': "a\r\nb" gives "a" and "b", a trailing '\n' adds
    // an empty last line, and empty text gives one empty line.
    for (;;) {
        const size_t end = text.find(u'\n', start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        box.lines.push_back(line);
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    box.buttons = ButtonsOf(type);
    // Bits 8 to 11 of the style pick the default button, clamped to the last one: a second-button
    // default on a lone OK box gives index 0.
    box.default_button = std::min<size_t>((type >> 8) & 0xF, box.buttons.size() - 1);
    // Created at a placeholder 100 x 100; the real size and centred position come after Measure.
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, kBoxClass, caption.c_str(), WS_POPUP, 0, 0, 100, 100, owner, nullptr,
                                nullptr, nullptr);
    if (!hwnd) return 0;
    Measure(hwnd, box);
    const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - box.width) / 2);
    const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - box.height) / 2);
    MoveWindow(hwnd, left, top, box.width, box.height, FALSE);
    // The state pointer is published only after layout, so BoxProc never sees a box with no button
    // rectangles.
    SetPropW(hwnd, kBoxProperty, &box);
    // Modal: the owner takes no input until the box is answered.
    const bool disabled_owner = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (disabled_owner) EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG message{};
    // The box goes with its owner when that is destroyed: the loop ends then too, with the answer
    // of Escape.
    while (!box.answer && IsWindow(hwnd)) {
        // A null window filter retrieves messages for every window of the thread, so other windows
        // keep being dispatched while the box is up.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The thread's loop was asked to end: the box ends, and the request is left for it.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const bool box_gone = !IsWindow(hwnd);
    if (box_gone) {
        OrvoLog("win", "message box \"%s\": its window went before an answer", orvo::cp::WideToUtf8(caption).c_str());
    }
    if (disabled_owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (!box_gone) {
        // The property is removed first so messages sent during destruction take the default path
        // instead of reaching the state.
        RemovePropW(hwnd, kBoxProperty);
        DestroyWindow(hwnd);
    }
    // An ended box with no answer (owner destroyed, quit requested) reports what Escape would.
    return box.answer ? box.answer : EscapeAnswer(box);
}

}  // namespace orvo::win
