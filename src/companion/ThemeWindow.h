#pragma once
// The companion's theme window: a titled window with a separator under its title and nothing else.
// Threads: the UI thread only.

#include "controls/BarShape.h"
#include "framework/SkinWindow.h"

extern SkinWindow ThemeWindow;
extern BarShape ThemeSeparator;

// Builds and shows the window and returns; returns at once while it exists.
void OpenThemeWindow();
