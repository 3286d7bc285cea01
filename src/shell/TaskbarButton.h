#pragma once
// TaskbarButton: the progress of the main window's taskbar entry. Threads: the UI thread only.

#include "platform/kernel/WinTypes.h"

class TaskbarButton {
  public:
    bool Init(HWND window);
};

extern TaskbarButton MainTaskbarButton;
