/*
 * Builds the process-wide service table on its first use. Only the balloon, which goes to the log,
 * and the two system dialogs are bound; every other member stays empty until the shell or a test
 * fills it.
 */
#include "library/LibraryServices.h"

#include "library/SongDialogs.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace {

// Until the shell binds the tray balloon, its texts still reach the diagnostics log.
void BalloonToLog(const std::string& title, const std::string& text, BalloonKind kind) {
    // Title and text arrive as ANSI bytes and are converted to UTF-8 for the log line.
    OrvoLog("library", "balloon %d not shown, no tray bound: %s: %s", static_cast<int>(kind),
            orvo::cp::AnsiToUtf8(title).c_str(), orvo::cp::AnsiToUtf8(text).c_str());
}

LibraryServices MakeServices() {
    LibraryServices services;
    services.headers.ShowBalloon = BalloonToLog;
    services.dialogs.OpenFiles = ShowOpenFilesDialog;
    services.dialogs.BrowseForFolder = ShowFolderBrowser;
    return services;
}

}  // namespace

LibraryServices& GetLibraryServices() {
    // Initialised once, on the first call, from MakeServices; the shell's later assignments
    // replace these defaults in place.
    static LibraryServices services = MakeServices();
    return services;
}

void ShowBalloon(const std::string& title, const std::string& text, BalloonKind kind) {
    const auto& balloon = GetLibraryServices().headers.ShowBalloon;
    // An unbound or cleared member is skipped without a report.
    if (balloon) balloon(title, text, kind);
}
