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

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
std::vector<MessageBoxRecord> MessageBoxesShown();
void ClearMessageBoxes();

}  // namespace orvo::win
