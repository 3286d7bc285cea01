#pragma once
// TaskbarButton: the progress bar of the main window's taskbar entry and its thumbnail tooltip, clip
// and toolbar, over the taskbar-list object (ITaskbarList4) of the layer. On Linux the progress is
// the launcher-entry signal that docks read; the thumbnail parts are kept by the layer and shown
// nowhere. Every operation but Init returns false without a call until Init has succeeded.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "platform/kernel/WinTypes.h"
#include "platform/shell/ShObjIdl.h"
#include "platform/win/Message.h"

// The click subroutine of the thumbnail toolbar: the button's id (1-3).
using ThumbClickCallback = void (*)(std::int32_t id);

class TaskbarButton {
  public:
    TaskbarButton() = default;
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;
    // Releases the interface and calls CoUninitialize (the program's own object is never destroyed).
    ~TaskbarButton();

    // The window and the interface are both there.
    bool IsReady() const;
    // Subclasses the window with TaskbarWindowProc (kept after a failure), parses the three
    // identifiers, CoInitialize, CoCreateInstance of the taskbar list for ITaskbarList4. False when
    // the object cannot be made, or at once after an earlier success.
    bool Init(HWND window);
    bool SetProgressState(TBPFLAG state);
    // Widened with their sign; the desktop sees done within 0..total: a negative done as 0, one above
    // the total as the total, and a total of 0 or less as an empty bar (0 of 1).
    bool SetProgressValue(std::int32_t done, std::int32_t total);
    // ANSI text.
    bool SetThumbnailTooltip(const char* text);
    // The arguments in the order bottom, right, top, left.
    bool SetThumbnailClip(std::int32_t bottom, std::int32_t right, std::int32_t top, std::int32_t left);
    // Buttons 1-3 with their icons and ANSI tooltips (empty when absent), in one block.
    bool AddThumbButtons(HICON icon1, HICON icon2, HICON icon3, const char* tip1 = nullptr, const char* tip2 = nullptr,
                         const char* tip3 = nullptr);
    bool SetClickCallback(ThumbClickCallback callback);
    bool UpdateThumbButtons(std::int32_t id, HICON icon, const char* tip);

    // Process-wide values of the class.
    static bool s_init_succeeded;
    static WNDPROC s_replaced_proc;
    static ThumbClickCallback s_click_callback;

  private:
    ITaskbarList4* m_list = nullptr;
    HWND m_window = nullptr;
};

// The subclass procedure: WM_COMMAND with THBN_CLICKED and id 1-3 calls the click subroutine; every
// message goes on to the replaced procedure, whose result it returns.
LRESULT TaskbarWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

extern TaskbarButton MainTaskbarButton;
