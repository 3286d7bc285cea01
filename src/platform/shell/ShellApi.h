#pragma once
// shell32 as the system calls it: the notification-area icon and its balloons (Shell_NotifyIconA),
// opening addresses and folders (ShellExecuteA) and the folder browser (SHBrowseForFolderA).
// Declared by us. Records that hold handles have pointer-sized members, so their sizes are this
// declaration's `sizeof` (not the 32-bit sizes); the layer refuses other sizes.
// Threads: any thread may call; clicks on the tray item arrive as messages posted to the window's
// thread, never as calls on another thread.

#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/WinTypes.h"
#include "platform/shell/ComBase.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIM_SETFOCUS 0x00000003u
#define NIM_SETVERSION 0x00000004u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_STATE 0x00000008u
#define NIF_INFO 0x00000010u

#define NIIF_NONE 0x00000000u
#define NIIF_INFO 0x00000001u
#define NIIF_WARNING 0x00000002u
#define NIIF_ERROR 0x00000003u

struct NOTIFYICONDATAA {
    DWORD cbSize;  // sizeof(NOTIFYICONDATAA)
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    union {
        UINT uTimeout;  // ms; 0 is the desktop's own display time
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;

// An icon is keyed by (hWnd, uID). NIM_ADD exports it as a StatusNotifierItem on the session bus
// and registers it with the desktop's watcher (again whenever a watcher appears): TRUE once
// exported, FALSE with no bus or for a key that exists. NIM_MODIFY takes the fields uFlags names
// (NIF_ICON the pixmap, NIF_TIP the title and tooltip, NIF_INFO a balloon, shown as a desktop
// notification that replaces the icon's previous one; an empty title and text close it).
// NIM_DELETE removes the item. MODIFY/DELETE of a key that is not there, other messages and a wrong
// cbSize give FALSE. The host's Activate posts uCallbackMessage with (uID, WM_LBUTTONDOWN) then
// (uID, WM_LBUTTONUP), ContextMenu with WM_RBUTTONDOWN/UP, SecondaryActivate with WM_MBUTTONDOWN/UP;
// GetCursorPos answers the host's position while they are handled. Without a notification server
// a balloon returns FALSE and its title and text are written to stderr. Every call is kept in the
// in-memory state that the testing hooks read, with or without a bus.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);

// ShellExecuteA results: above 32 is success.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Starts nothing but the user's browser or file manager (xdg-open from an argument vector, not
// waited for, reaped): verb NULL, "open" or (for a folder) "explore"; file an http/https address
// with a host (no blanks or control characters, at most 2048 bytes, bytes from 0x80 sent
// percent-encoded), an existing folder, or "explorer.exe" with parameters "/select,<path>" (shows
// the file in its folder through the desktop's file manager, else opens the folder). Results:
// 42 on success; SE_ERR_NOASSOC for another verb or no xdg-open; SE_ERR_ACCESSDENIED for any other
// text (nothing started, one log line); ERROR_FILE_NOT_FOUND for a missing folder or file.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// The folder browser. The item list is the layer's own opaque block holding the folder's path.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_EDITBOX 0x00000010u
#define BIF_NEWDIALOGSTYLE 0x00000040u

struct BROWSEINFOA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPSTR pszDisplayName;  // MAX_PATH bytes: receives the chosen folder's own name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;  // not called
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFOA = BROWSEINFOA*;

// Modal to the owner (disabled while it is up; the calling thread's messages keep being handled).
// NULL on cancel or when no folder chooser is available (a message box then says what to install).
// The caller frees the item list with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info);
// The folder's path in the ANSI code page into a MAX_PATH buffer; FALSE for 260 bytes or more.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path);
