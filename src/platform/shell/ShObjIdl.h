#pragma once
// The taskbar list (ITaskbarList to ITaskbarList4) that CoCreateInstance makes for
// CLSID_TaskbarList. Declared by us. The progress is what a Linux desktop shows: the launcher-entry
// signal "com.canonical.Unity.LauncherEntry.Update" for "application://orvoplayer.desktop", sent
// only when what a dock would show changes. Thumbnail tooltip, clip and toolbar have no Linux
// counterpart: they are kept in the layer's state (read by the testing hooks) and shown nowhere; no
// thumbnail-button click is ever generated. HrInit is not needed.
// Threads: any (the state is guarded by the taskbar's mutex).

#include "platform/shell/ComBase.h"

// {56FDF344-FD6D-11d0-958A-006097C9A090}
inline constexpr CLSID CLSID_TaskbarList{0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// {56FDF342-FD6D-11D0-958A-006097C9A090}
inline constexpr IID IID_ITaskbarList{0x56FDF342, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// {602D4995-B13A-429B-A66E-1935E44F4317}
inline constexpr IID IID_ITaskbarList2{0x602D4995, 0xB13A, 0x429B, {0xA6, 0x6E, 0x19, 0x35, 0xE4, 0x4F, 0x43, 0x17}};
// {EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}
inline constexpr IID IID_ITaskbarList3{0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
// {C43DC798-95D1-4BEA-9030-BB99E2983A1A}
inline constexpr IID IID_ITaskbarList4{0xC43DC798, 0x95D1, 0x4BEA, {0x90, 0x30, 0xBB, 0x99, 0xE2, 0x98, 0x3A, 0x1A}};

enum TBPFLAG : int {
    TBPF_NOPROGRESS = 0,
    TBPF_INDETERMINATE = 0x1,
    TBPF_NORMAL = 0x2,
    TBPF_ERROR = 0x4,
    TBPF_PAUSED = 0x8,
};

#define THB_BITMAP 0x1u
#define THB_ICON 0x2u
#define THB_TOOLTIP 0x4u
#define THB_FLAGS 0x8u

#define THBF_ENABLED 0x0u
#define THBF_DISABLED 0x1u
#define THBF_DISMISSONCLICK 0x2u
#define THBF_NOBACKGROUND 0x4u
#define THBF_HIDDEN 0x8u
#define THBF_NONINTERACTIVE 0x10u

#define THBN_CLICKED 0x1800u

struct THUMBBUTTON {
    DWORD dwMask;
    UINT iId;
    UINT iBitmap;
    HICON hIcon;
    WCHAR szTip[260];
    DWORD dwFlags;
};
using LPTHUMBBUTTON = THUMBBUTTON*;

struct ITaskbarList : IUnknown {
    virtual HRESULT HrInit() = 0;
};

struct ITaskbarList2 : ITaskbarList {};

struct ITaskbarList3 : ITaskbarList2 {
    // done/total; E_INVALIDARG for a total of 0; done above total shows a full bar.
    virtual HRESULT SetProgressValue(HWND hwnd, ULONGLONG done, ULONGLONG total) = 0;
    virtual HRESULT SetProgressState(HWND hwnd, TBPFLAG flags) = 0;
    // At most 7 buttons, added once per window (E_INVALIDARG otherwise).
    virtual HRESULT ThumbBarAddButtons(HWND hwnd, UINT count, LPTHUMBBUTTON buttons) = 0;
    virtual HRESULT ThumbBarUpdateButtons(HWND hwnd, UINT count, LPTHUMBBUTTON buttons) = 0;
    virtual HRESULT SetThumbnailTooltip(HWND hwnd, LPCWSTR tip) = 0;
    virtual HRESULT SetThumbnailClip(HWND hwnd, RECT* clip) = 0;
};

struct ITaskbarList4 : ITaskbarList3 {};
