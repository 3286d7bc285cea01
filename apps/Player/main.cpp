// The companion program: the toolkit first, then its start-up, which runs until the process ends.
#include "companion/AboutWindow.h"
#include "companion/CompanionStartup.h"
#include "companion/LyricsSearchWindow.h"
#include "companion/SettingsWindow.h"
#include "companion/ThemeWindow.h"
#include "framework/Toolkit.h"

int main() {
    ToolkitStartup();
    GetCompanionActions().OpenSearchWindow = OpenSearchWindow;
    GetCompanionActions().OpenSettingsWindow = OpenSettingsWindow;
    GetCompanionActions().OpenThemeWindow = OpenThemeWindow;
    GetCompanionActions().OpenAboutWindow = OpenAboutWindow;
    CompanionStartup();
    return 0;
}
