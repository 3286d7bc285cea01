/*
 * Keeps the process's only view-to-shell table in a function-local static and sends balloons
 * through it, or, while no handler is bound, writes them to the diagnostics log instead.
 */
#include "views/ViewServices.h"

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

ViewServices& GetViewServices() {
    static ViewServices services;
    return services;
}

void ShowViewBalloon(std::string_view title, std::string_view text, BalloonKind kind) {
    const ViewServices& services = GetViewServices();
    if (services.ShowBalloon) {
        services.ShowBalloon(std::string(title), std::string(text), kind);
        return;
    }
    // Title and text come in code page 936, so both are converted to UTF-8 before they go into the
    // log line.
    OrvoLog("views", "balloon %d not shown, no tray bound: %s: %s", static_cast<int>(kind),
            orvo::cp::AnsiToUtf8(title).c_str(), orvo::cp::AnsiToUtf8(text).c_str());
}
