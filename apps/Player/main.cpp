// The companion program: TERM taken in order, the toolkit, then its start-up, which runs until the
// process ends.
#include "companion/AboutWindow.h"
#include "companion/CompanionStartup.h"
#include "companion/LyricsSearchWindow.h"
#include "companion/SettingsWindow.h"
#include "companion/ThemeWindow.h"
#include "framework/Toolkit.h"
#include "platform/kernel/TerminationSignal.h"

int main() {
    // Before any thread starts: a TERM writes the settings held as the exit command does.
    orvo::process::EndInOrderOnTermination(RequestCompanionEnd);
    ToolkitStartup();
    GetCompanionActions().OpenSearchWindow = OpenSearchWindow;
    GetCompanionActions().OpenSettingsWindow = OpenSettingsWindow;
    GetCompanionActions().OpenThemeWindow = OpenThemeWindow;
    GetCompanionActions().OpenAboutWindow = OpenAboutWindow;
    CompanionStartup();
    return 0;
}
