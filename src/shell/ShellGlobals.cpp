/*
 * Defines the shell globals: the handles start null, PlainBackground starts false and BkgColorText
 * starts empty.
 */
#include "shell/ShellGlobals.h"

SkinWindow MainWindow;
HWND MainWindowHandle = nullptr;
std::string BkgColorText;
HANDLE GroupLoadThread = nullptr;
bool PlainBackground = false;
