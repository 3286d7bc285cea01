#pragma once
// The main window's popup menus: MainMenus 1-12 (element 0 unused; 1-4 built: the song menu that
// nothing shows, the group menu, the settings menu and the lyrics menu), BuildMenus, which fills them
// once while the main window is built, and ListMenuCommands, the event procedure of every item.
// The lyrics menu acts on the lyrics view and the disc itself. Commands that act on parts of the shell
// built elsewhere (the main window's rename box, the play state, the lyrics lookup, the equaliser
// window, the path playback opened, the library refresh) go through MenuHooks, which start-up fills;
// tests fill it with recorders.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/ControlEvent.h"
#include "controls/PopupMenu.h"
#include "shell/Playback.h"

extern std::array<PopupMenu, 13> MainMenus;

// The built menus of MainMenus; the number is the menu's element.
enum class MainMenu : std::int32_t { Song = 1, Group = 2, Settings = 3, Lyrics = 4 };
inline constexpr std::array<MainMenu, 4> kBuiltMenus = {MainMenu::Song, MainMenu::Group, MainMenu::Settings,
                                                        MainMenu::Lyrics};
// The element of MainMenus that holds `menu`.
PopupMenu& MainMenuOf(MainMenu menu);

struct MenuHooks {
    // SetPlayState of the playback controller.
    std::function<void(PlayStateCode state)> SetPlayState;
    // "重命名": shows the group-name box with the title and the "确认" button (the group list moves to
    // top 405, height 110), or hides them again (top 370, height 145); refreshes the group list.
    std::function<void(const std::string& title)> ToggleGroupRename;
    // ShowEqualizerWindow at (left, top).
    std::function<void(std::int32_t left, std::int32_t top)> ShowEqualizerWindow;
    // LoadLyricsFile with ask 0.
    std::function<void()> ReloadLyrics;
    // The path that playback opened for the playing song; "" when none plays.
    std::function<std::string()> PlayingSongPath;
    // RefreshLibraryViews: every count, header, tab, page and tile shows the library as it is now.
    std::function<void()> RefreshLibraryViews;
};

MenuHooks& GetMenuHooks();

// Builds menus 1-4 item by item and gives all 12 elements ListMenuCommands and the window pre-hook
// (start-up passes the tray menu wiring's OnTrayMenuClose).
void BuildMenus(MessageHook window_hook);
// The lyrics menu's tick ("\menu\Yes.png") on "专辑-唱片模式" when disc_mode, else on "专辑-封面模式".
void TickAlbumModeItem(bool disc_mode);
// Hides every popup menu with its open submenus.
void HideAllPopupMenus();

// The items' event procedure: on a click (event 1) finds the item, menu by menu, and runs its
// command, hiding the menu before or after as the command says. Returns 0.
std::int32_t ListMenuCommands(HWND host, ObjectHandle sender, std::int32_t event, std::int32_t a, std::int32_t b,
                              std::int32_t c, std::int32_t d, std::int32_t e);

// "歌词-删除" without the lyrics view: deletes the playing song's lyrics files beside the song and in
// "\Lrc\" under the title's safe name, every file that the lyrics lookup could read in either place
// (the name in any ASCII case) and nothing else, with a balloon for each place where files were
// deleted and for each file that could not be.
void DeletePlayingLyricsFiles(const std::string& song_path, const std::string& title);
