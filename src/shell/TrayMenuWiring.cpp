#include "shell/TrayMenuWiring.h"

#include "platform/win/User.h"
#include "shell/Menus.h"

std::int32_t OnTrayMenuClose(HWND /*hwnd*/, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* /*result*/) {
    if (message != WM_KILLFOCUS) return 0;
    for (PopupMenu& menu : MainMenus) menu.HideAll();
    return 0;
}
