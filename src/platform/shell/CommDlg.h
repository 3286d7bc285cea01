#pragma once
// comdlg32's open-file dialog as the system calls it. Declared by us with pointer-sized members:
// lStructSize must be sizeof(OPENFILENAMEA).
// Threads: the calling thread owns the dialog; it keeps handling its messages while it waits.

#include "platform/kernel/WinTypes.h"

#define OFN_READONLY 0x00000001u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_EXPLORER 0x00080000u

#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define FNERR_BUFFERTOOSMALL 0x3003u

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs "description\0patterns\0" (patterns split at ";"), ended by one more zero
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based; 0 chooses the first pair
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// Answered by the testing hook's answerer, else the desktop portal's file chooser, else zenity,
// else a message box saying what to install (FALSE, CDERR_INITIALIZATION). The owner is disabled
// while it is up. One file: its full path; several (OFN_ALLOWMULTISELECT): the folder, a zero, each
// name and a zero, one more zero (files of several folders: their nearest common folder and the
// rest of each path). Cancel: FALSE with CommDlgExtendedError 0. An answer larger than nMaxFile:
// FALSE, FNERR_BUFFERTOOSMALL, the size needed in the first two bytes of lpstrFile. A wrong
// lStructSize gives CDERR_STRUCTSIZE; lpstrFile NULL or nMaxFile 0 CDERR_INITIALIZATION.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
// The calling thread's last dialog error (0 after success or a cancel).
DWORD CommDlgExtendedError();
