#pragma once
// What the testing hooks (platform/testing/ShellHooks.h) read and set inside the shell services:
// the in-memory state that every service keeps with or without a bus.
// Threads: any; each service guards its state with its own mutex.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"
#include "platform/shell/ShObjIdl.h"

namespace orvo::shell {

// ---- Session bus (SessionBus.cpp)
// Drops the layer's connection; the next use connects to DBUS_SESSION_BUS_ADDRESS as it is then.
void ReconnectSessionBus();

// ---- Tray (NotifyIcon.cpp)
struct TrayIconState {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    UINT last_flags = 0;  // uFlags of the last accepted call
    std::string tip;      // ANSI, as cut to its field
    HICON icon = nullptr;
    int icon_width = 0;
    int icon_height = 0;
    std::vector<uint8_t> icon_argb;  // ARGB32 in network byte order, straight alpha
    bool added = false;              // NIM_ADD accepted and no NIM_DELETE since
    bool exported = false;           // on the session bus now
    std::string bus_name;
    uint32_t notification = 0;  // the server's id of the last balloon once its answer came, else 0
};
struct BalloonState {
    HWND hwnd = nullptr;
    UINT id = 0;
    std::string title;       // ANSI, as cut
    std::string text;        // ANSI, as cut
    DWORD kind = 0;          // dwInfoFlags
    bool delivered = false;  // handed to a notification server
};
enum class HostClick { Activate, ContextMenu, SecondaryActivate };

std::vector<TrayIconState> TrayIcons();
std::vector<BalloonState> Balloons();
// Whether the notification server reads markup, once its answer to the question has come.
std::optional<bool> NotificationServerReadsMarkup();
// The notification server's unique name as the bus thread knows it: nullopt until the bus has said,
// "" when there is none.
std::optional<std::string> NotificationServerOwner();
// Removes every icon (and its bus name) and forgets the balloons.
void ResetTray();
// What a host's call does: posts the callback messages; false when there is no such added icon.
bool ClickTrayIcon(HWND hwnd, UINT id, HostClick click, int x, int y);

// ---- Taskbar (Taskbar.cpp)
struct TaskbarWindowState {
    TBPFLAG state = TBPF_NOPROGRESS;
    ULONGLONG done = 0;
    ULONGLONG total = 0;
    std::u16string tooltip;
    std::optional<RECT> clip;
    std::vector<THUMBBUTTON> buttons;
    uint64_t signals_sent = 0;  // launcher-entry updates sent for this window
};
std::map<HWND, TaskbarWindowState> TaskbarWindows();
// Taskbar objects alive now.
int TaskbarObjects();
void ResetTaskbar();
// False makes CoCreateInstance of the taskbar list fail (REGDB_E_CLASSNOTREG), as on a desktop
// without a taskbar.
void SetTaskbarAvailable(bool available);

// ---- Dialogs (FileDialog.cpp)
struct DialogRequest {
    enum class Kind { OpenFile, Folder };
    Kind kind = Kind::OpenFile;
    HWND owner = nullptr;
    std::string title;                                         // UTF-8
    std::vector<std::pair<std::string, std::string>> filters;  // UTF-8 (description, patterns)
    int filter_index = 0;                                      // 0-based index of the pair shown first
    bool multiple = false;
    std::string initial_folder;  // UTF-8, empty for none
};
struct DialogAnswer {
    bool cancelled = true;
    std::vector<std::string> paths;  // UTF-8, absolute
};
using DialogAnswerer = std::function<DialogAnswer(const DialogRequest&)>;
void SetDialogAnswerer(DialogAnswerer answerer);
std::vector<DialogRequest> DialogRequests();
void ClearDialogRequests();

// ---- ShellExecuteA (ShellExecute.cpp)
struct ShellExecuteRecord {
    std::string verb, file, parameters, directory;  // ANSI as given
    intptr_t result = 0;
    std::vector<std::string> command;  // what would have been started (UTF-8), empty for nothing
};
// While on, requests are recorded with their result and nothing is started.
void RecordShellExecute(bool on);
std::vector<ShellExecuteRecord> ShellExecuteRecords();

}  // namespace orvo::shell
