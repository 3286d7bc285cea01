#include "library/LibraryServices.h"

#include <cstdio>

#include "library/SongDialogs.h"
#include "platform/kernel/CodePage.h"

namespace {

// Until the shell binds the tray balloon, its texts still reach the user who started the program
// from a terminal.
void BalloonToStandardError(const std::string& title, const std::string& text, std::int32_t kind) {
    std::fprintf(stderr, "%s %s%s\n", orvo::cp::AnsiToUtf8(title).c_str(), orvo::cp::AnsiToUtf8(text).c_str(),
                 kind == 3 ? " (error)" : "");
}

LibraryServices MakeServices() {
    LibraryServices services;
    services.headers.ShowBalloon = BalloonToStandardError;
    services.dialogs.OpenFiles = ShowOpenFilesDialog;
    services.dialogs.BrowseForFolder = ShowFolderBrowser;
    return services;
}

}  // namespace

LibraryServices& GetLibraryServices() {
    static LibraryServices services = MakeServices();
    return services;
}
