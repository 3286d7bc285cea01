// Windows of the user's other processes. This first version knows none: every foreign handle is
// dead, nothing is registered, and registered messages are numbered per process.
// Threads: any.

#include "platform/win/detail/State.h"

namespace orvo::win {

void RegisterRemoteWindow(const Window&) {}
void UpdateRemoteTitle(const Window&) {}
void UnregisterRemoteWindow(HWND) {}
BOOL PostRemote(HWND, UINT, WPARAM, LPARAM) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}
bool IsRemoteWindowAlive(HWND) { return false; }
std::vector<RemoteWindow> ListRemoteWindows() { return {}; }
UINT RegisterSharedMessage(const std::u16string&) { return 0; }

}  // namespace orvo::win
