#include "shell/MainWindowHook.h"

#include "platform/win/Message.h"
#include "shell/AppExit.h"

std::int32_t OnMainWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_DESTROY) {
        // The exit destroys the window itself: its own WM_DESTROY must not start a second exit.
        static bool exiting = false;
        if (!exiting) {
            exiting = true;
            ExitApplication();
        }
        return 1;
    }
    return 0;
}
