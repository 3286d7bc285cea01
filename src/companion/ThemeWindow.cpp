/*
 * Builds the theme window once, with a title and a line under it, then makes it topmost and
 * visible.
 */
#include "companion/ThemeWindow.h"

#include "companion/CompanionWindowOptions.h"
#include "framework/Colour.h"
#include "platform/kernel/Log.h"

SkinWindow ThemeWindow;
BarShape ThemeSeparator;

void OpenThemeWindow() {
    // A live handle means the window already exists, so a second call returns without any change.
    if (ThemeWindow.Hwnd() != nullptr) return;
    TextStyle title_style = MakeTextStyle();
    if (!ThemeWindow.Create(CompanionWindowOptions("主题、配色 Orvo player", title_style))) {
        OrvoLog("companion", "the theme window could not be made");
        return;
    }
    ThemeSeparator.Create(ThemeWindow.Handle(), RectRecord{0, 25, 560, 10}, MakeArgb(180, 255, 255, 255), BarKind::Line,
                          3.0f);
    ThemeWindow.Topmost(true);
    ThemeWindow.Visible(true);
}
