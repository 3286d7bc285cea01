#pragma once
// Testing hooks for the window layer: choose the headless display, pump messages, inject input at
// window coordinates, set the pointer and the desktop geometry, and read what the layer recorded
// (presented pixels, regions, cursors, z-order, the input-method position, message boxes).
// Threads: call from the thread that owns the windows (the test's thread).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/kernel/WinTypes.h"
#include "platform/testing/Pixels.h"
#include "platform/win/detail/Hooks.h"

namespace orvo::testing {

// Makes this process use the headless display (before any window exists). False when another
// backend is in use already.
bool UseHeadlessDisplay();
// Handles the calling thread's queued messages (PeekMessage, TranslateMessage, DispatchMessage)
// until none is left or `limit` were handled; returns how many were.
int PumpMessages(int limit = 100000);
// Manual clock: moves time forward by ms, then pumps.
int AdvanceAndPump(uint64_t ms);

// Input, as the display backend would deliver it. Coordinates are the window's client coordinates
// (they may lie outside the window); the pointer moves there first.
void MouseMove(HWND hwnd, int x, int y);
void MouseDown(HWND hwnd, int x, int y, int button = 1);
void MouseUp(HWND hwnd, int x, int y, int button = 1);
// Down and up at the same place.
void Click(HWND hwnd, int x, int y, int button = 1);
// Wheel turned by `delta` (120 per notch) with the pointer at the window point.
void Wheel(HWND hwnd, int x, int y, int delta);
// A key by virtual-key code; extended marks the right Ctrl/Alt and the navigation keys.
void KeyDown(int vk, bool extended = false);
void KeyUp(int vk, bool extended = false);
// Committed text (UTF-8), delivered as WM_CHAR per UTF-16 unit.
void TypeText(std::string_view utf8);
// Composition text of the input method (UTF-8); empty ends the composition.
void ComposeText(std::string_view utf8);
// Sets the pointer in screen coordinates without posting a move (the window under it becomes the
// pointer's window for mouse tracking).
void SetPointer(int x, int y);
// The pointer left every window of the program.
void PointerLeftAll();

// Desktop geometry: the primary screen and the taskbar (all zero for none); the work area is the
// screen less the taskbar. ResetDesktop returns to the backend's own.
void SetDesktop(const RECT& screen, const RECT& taskbar);
void ResetDesktop();

// What the window shows: the UpdateLayeredWindow image of a layered window, else its window-DC
// pixels. Empty for a bad window.
Pixels PresentedPixels(HWND hwnd);
// What the backend gets of an UpdateLayeredWindow image: the pixels before the constant alpha,
// which the screen applies as the window's opacity. Empty for a window without such an image.
Pixels LayeredScreenPixels(HWND hwnd);
// How many times the window's pixels were handed to the backend.
uint64_t PresentCount(HWND hwnd);
// The area of the source that the layered window's last UpdateLayeredWindow compared with (or
// copied into) its kept image; empty for none or a bad window.
RECT LayeredComparedArea(HWND hwnd);
bool IsShownByBackend(HWND hwnd);
// The window's region as a mask at the window's size (1 inside); empty without a region.
std::vector<uint8_t> RegionMask(HWND hwnd);
// The window class's cursor (nullptr for a bad window).
HCURSOR ClassCursor(HWND hwnd);
// The IDC_* number of the window class's cursor and of the cursor shown now (0 for none).
int ClassCursorId(HWND hwnd);
int CurrentCursorId();
// Top-level windows, top first.
std::vector<HWND> ZOrder();
bool IsTopmost(HWND hwnd);
// The last composition position set with ImmSetCompositionWindow (window coordinates).
std::optional<POINT> ImePosition(HWND hwnd);
// The constant alpha of the last UpdateLayeredWindow (255 when none).
BYTE LayeredConstantAlpha(HWND hwnd);

// ShowWindow, SetWindowPos and MoveWindow calls and entries into the move and size loops, recorded
// from RecordWindowCalls(true) on (which clears the record).
void RecordWindowCalls(bool on);
std::vector<orvo::win::WindowCall> WindowCalls();

// Message boxes: answered by `answerer` (nullptr: by their default button) and recorded.
void AnswerMessageBoxes(orvo::win::MessageBoxAnswerer answerer);
std::vector<orvo::win::MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();

}  // namespace orvo::testing
