#pragma once
// Toolkit start-up and the process-wide pieces every window and control relies on: GDI+, the
// registered Msg_WM_UPDATERECT message, the system procedures the toolkit calls through pointers,
// window-class registration, font-family look-up and the message loop.
// Threads: start-up runs once on the UI thread before any other thread exists; the globals are
// written there and only read afterwards. No locks.

#include <cstdint>

#include "framework/WideText.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win/User.h"

// The name of the message a control sends its window to have a rectangle shown at once.
inline constexpr char kUpdateRectMessageName[] = "Msg_WM_UPDATERECT";
inline constexpr char16_t kComboBoxClassName[] = u"Orvo.WindowClass.ComboBox";

using DefWindowProcFn = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using MoveMemoryFn = void (*)(void*, const void*, SIZE_T);
using AlphaBlendFn = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

// Written by ToolkitStartup; GDI+ is never shut down.
extern ULONG_PTR GdiplusToken;
extern UINT UpdateRectMessageId;
// The window procedure the skinned-window class is registered with; null before start-up.
extern DefWindowProcFn DefWindowProcPtr;
extern MoveMemoryFn MoveMemoryPtr;
// Used by AlphaBlendDc; null before start-up (the blend then does nothing).
extern AlphaBlendFn AlphaBlendPtr;

// Starts GDI+, registers Msg_WM_UPDATERECT, resolves the procedure pointers, registers the drop-down
// class, fixes the defaults and loads the skin from program folder + "\Bin\res\index.skn". Returns 0;
// every failure on the way is silent (a missing skin leaves every standard image 0).
int ToolkitStartup();

// A class of style CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS with no cursor, icon or background. False when
// registration fails (a name that exists already), which callers ignore.
bool RegisterToolkitClass(WNDPROC procedure, const WideText& class_name);

// The procedure of "Orvo.WindowClass.ComboBox": hides on WM_KILLFOCUS, never closes on WM_CLOSE.
LRESULT ComboDropDownProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// True when GDI+ makes a family of that name (it is deleted again).
bool FontFamilyInstalled(const WideText& family_name);
// A family owned by the caller (GdipDeleteFontFamily), or null when it does not exist.
GpFontFamily* CreateFontFamily(const WideText& family_name);

// GetMessageW / TranslateMessage / DispatchMessageW until WM_QUIT (or a failed GetMessageW).
void RunMessageLoop();
