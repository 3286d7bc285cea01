#pragma once
// What the testing hooks (platform/testing) reach inside the window layer.
// Threads: the message box answerer and records are guarded by their own mutex (MessageBox.cpp).

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"

namespace orvo::win {

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
};
using MessageBoxAnswerer = std::function<int(const MessageBoxRecord&)>;

// Calls that place windows, recorded while recording is on (testing only).
struct WindowCall {
    enum class Kind { ShowWindow, SetWindowPos, MoveWindow, MoveLoop, SizeLoop };
    Kind kind = Kind::ShowWindow;
    HWND hwnd = nullptr;
    HWND insert_after = nullptr;  // SetWindowPos
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;   // SetWindowPos flags, MoveWindow's repaint, the size loop's WMSZ_* edge
    int command = 0;  // ShowWindow
};
void RecordWindowCalls(bool on);
std::vector<WindowCall> RecordedWindowCalls();
void AddWindowCall(const WindowCall& call);

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
std::vector<MessageBoxRecord> MessageBoxesShown();
void ClearMessageBoxes();

}  // namespace orvo::win
