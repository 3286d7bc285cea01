#include "shell/StartupWiring.h"

#include "platform/kernel/Log.h"
#include "shell/GroupLoading.h"
#include "shell/LibraryRefresh.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/MainWindowHook.h"
#include "shell/Menus.h"
#include "shell/ServiceBindings.h"
#include "shell/ShellGlobals.h"
#include "shell/TrayMenuWiring.h"

namespace {

using C = MainControl;

}  // namespace

ControlEventCallback HandlerOf(MainHandler handler) {
    switch (handler) {
        case MainHandler::ControlEvent:
            return OnMainControlEvent;
        case MainHandler::PlayerButtons:
            return OnPlayerButtons;
        case MainHandler::None:
            break;
    }
    return nullptr;
}

bool CreateMainWindowControls() {
    BindShellServices();
    SetStartupLoadEndHandler(&EndStartupLoadRefresh);
    if (!CreateMainWindow()) return false;

    // Steps 6 to 8: the controls in table order; the play queue between panels 5 and 6; the tray
    // menu and the popup menus after the badge strip, before the disc and the volume control.
    for (const MainControlRow& row : MainControlTable()) {
        if (row.control == C::SongPage) {
            MainPlayQueue.Create();
            MainPlayQueue.SetWindowHandler(OnPlayQueueEvent);
            MainPlayQueue.SetControlHandler(OnPlayQueueButtons);
        }
        if (row.control == C::Disc) {
            SetUpTrayMenu();
            BuildMenus(&OnTrayMenuClose);
        }
        if (!CreateMainControl(row))
            OrvoLog("shell", "main window control %d was not created", static_cast<int>(row.control));
        // Step 9, first half: the views and the seek bar get their procedure as they are created.
        const bool set_now = row.control == C::SongList || row.control == C::AlbumGrid ||
                             row.control == C::AlbumHeader || row.control == C::SeekBar || row.control == C::Badges ||
                             row.control == C::Volume || row.control == C::Lyrics;
        if (set_now) MainControlObject(row.control)->SetEventCallback(HandlerOf(row.handler));
    }

    // Step 9: every element of the button arrays, created or not, then the group list.
    for (std::size_t i = 1; i <= 10; ++i) {
        TabButtons[i].SetEventCallback(OnMainControlEvent);
        MainButtons[i].SetEventCallback(OnMainControlEvent);
        SideImageButtons[i].SetEventCallback(OnMainControlEvent);
        MainImageButtons[i].SetEventCallback(OnPlayerButtons);
    }
    GroupListView.SetEventCallback(OnMainControlEvent);

    // Step 10.
    MainWindow.SetHandlers(std::nullopt, OnMainWindowMessage, std::nullopt);
    return true;
}
