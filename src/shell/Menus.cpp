/*
 * Builds the group, settings, lyrics and song popup menus from static item tables and dispatches
 * their clicks. An item's one-based position in its table is also its position in the built menu,
 * so CommandOf and ItemOf map between positions and commands. ListMenuCommands is every menu's
 * item handler: it finds the clicked item by its handle and passes the command to the handler for
 * that menu. Commands that need the main window go through GetMenuHooks, whose hooks are bound
 * elsewhere; an unbound hook only logs. BuildMenus has to run before any click or tick can reach
 * an item.
 */
#include "shell/Menus.h"

#include <string_view>
#include <vector>

#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "controls/ButtonStyle.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/CacheFiles.h"
#include "framework/FilePathNames.h"
#include "framework/SkinResources.h"
#include "library/GroupSongTable.h"
#include "library/ScanDialog.h"
#include "library/SongImport.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/IniDocument.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "shell/LibraryRefresh.h"
#include "shell/ShellGlobals.h"
#include "views/AlbumGridView.h"
#include "views/DiscPanel.h"
#include "views/LyricsView.h"
#include "views/MusicListView.h"
#include "views/ViewServices.h"

// The menus are indexed by MainMenu value through MainMenuOf; BuildMenus gives item and window
// handlers to elements 1 onward.
std::array<PopupMenu, 13> MainMenus;

namespace {

using orvo::cp::Utf8ToAnsi;

// What a menu item does; kNone for the empty first row, the separators and the song menu's items
// (which only hide their menu).
enum class MenuCommand {
    // Also the command of the empty rows and separators, so clicking them only hides the menu they
    // belong to.
    kNone,
    // The group menu.
    kRefreshGroups,
    kRenameGroup,
    kDeleteGroup,
    kDeleteAllGroups,
    kScanSongs,
    kAddSongs,
    // The settings menu.
    kOpenSettings,
    kOpenTheme,
    kRunLog,
    kOpenEqualizer,
    kOpenAbout,
    // The lyrics menu.
    kCoverMode,
    kDiscMode,
    kReloadLyrics,
    kDeleteLyrics,
    kLyricsEarlier,
    kLyricsLater,
    kLyricsLineBreaks,
    kSimplifiedToTraditional,
    kTraditionalToSimplified,
    kSearchLyrics,
};

// A table row of a menu; rows that set no command get kNone from the default.
struct MenuItemDef {
    const char* text;  // UTF-8
    const char* icon;  // skin entry, or null
    bool separator;
    MenuCommand command = MenuCommand::kNone;
};

// Each table starts with this empty row, which takes item position 1, so the first real entry is
// item 2.
constexpr MenuItemDef kEmpty{"", nullptr, false};
// Added with the separator button style; its command is kNone.
constexpr MenuItemDef kSeparator{"", nullptr, true};

const std::vector<MenuItemDef>& MenuItems(MainMenu menu) {
    using enum MenuCommand;
    // The tables are built on the first call and shared afterwards; their order is both the build
    // order and the item numbering.
    static const std::vector<MenuItemDef> song = {kEmpty,
                                                  {"播放", nullptr, false},
                                                  {"移除列表", nullptr, false},
                                                  {"删除(含文件)", nullptr, false},
                                                  kSeparator,
                                                  {"打开文件位置", nullptr, false},
                                                  {"未检测到移动设备", nullptr, false},
                                                  {"媒体信息", nullptr, false},
                                                  kEmpty};
    static const std::vector<MenuItemDef> group = {kEmpty,
                                                   {"刷新列表", nullptr, false, kRefreshGroups},
                                                   kSeparator,
                                                   {"重命名", nullptr, false, kRenameGroup},
                                                   {"删除分组", nullptr, false, kDeleteGroup},
                                                   {"删除全部分组", nullptr, false, kDeleteAllGroups},
                                                   kSeparator,
                                                   {"扫描歌曲", "\\b\\00143[87x87x8BPP].png", false, kScanSongs},
                                                   {"添加音乐", "\\b\\00144[87x87x8BPP].png", false, kAddSongs}};
    static const std::vector<MenuItemDef> settings = {kEmpty,
                                                      {"系统配置", "\\menu\\Settings.png", false, kOpenSettings},
                                                      {"主题", "\\b\\skn.png", false, kOpenTheme},
                                                      {"运行记录", nullptr, false, kRunLog},
                                                      {"调音台", "\\b\\eq.png", false, kOpenEqualizer},
                                                      kSeparator,
                                                      {"关于", "\\menu\\Help.png", false, kOpenAbout}};
    static const std::vector<MenuItemDef> lyrics = {kEmpty,
                                                    {"专辑-封面模式", nullptr, false, kCoverMode},
                                                    {"专辑-唱片模式", nullptr, false, kDiscMode},
                                                    kSeparator,
                                                    {"歌词-重新载入", nullptr, false, kReloadLyrics},
                                                    {"歌词-删除", nullptr, false, kDeleteLyrics},
                                                    {"歌词-提前0.5秒", nullptr, false, kLyricsEarlier},
                                                    {"歌词-延迟0.5秒", nullptr, false, kLyricsLater},
                                                    {"歌词-处理换行问题", nullptr, false, kLyricsLineBreaks},
                                                    {"歌词-简体到繁体", nullptr, false, kSimplifiedToTraditional},
                                                    {"歌词-繁体到简体", nullptr, false, kTraditionalToSimplified},
                                                    {"歌词-手动搜索", nullptr, false, kSearchLyrics}};
    // Returned for a menu that has no table: CommandOf then gives kNone, ItemOf gives 0 and
    // BuildMenus adds no items.
    static const std::vector<MenuItemDef> none;
    switch (menu) {
        case MainMenu::Song:
            return song;
        case MainMenu::Group:
            return group;
        case MainMenu::Settings:
            return settings;
        case MainMenu::Lyrics:
            return lyrics;
    }
    return none;
}

// The command of item `item` (one-based) of menu `menu`.
MenuCommand CommandOf(MainMenu menu, std::int32_t item) {
    const std::vector<MenuItemDef>& items = MenuItems(menu);
    // Out-of-range positions, 0 included, give kNone. Worked example for the group menu: item 4 is
    // items[3], "重命名", which gives kRenameGroup.
    if (item < 1 || static_cast<std::size_t>(item) > items.size()) return MenuCommand::kNone;
    return items[static_cast<std::size_t>(item - 1)].command;
}

// The item (one-based) of menu `menu` that carries `command`; 0 when none does.
std::int32_t ItemOf(MainMenu menu, MenuCommand command) {
    const std::vector<MenuItemDef>& items = MenuItems(menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Gives the first position that carries the command: kCoverMode in the lyrics menu is item
        // 2, and kDiscMode is item 3.
        if (items[i].command == command) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

// Calls a hook when the main window bound it; an unbound one leaves a log line and does nothing.
template <typename Hook, typename... Args>
void CallHook(const Hook& hook, const char* name, Args&&... args) {
    if (hook) {
        // The arguments are forwarded unchanged to the bound hook.
        hook(std::forward<Args>(args)...);
    } else {
        OrvoLog("menus", "%s is not bound; the command does nothing", name);
    }
}

void Hide(MainMenu menu) {
    MainMenuOf(menu).HideAll();
}

// Deletes one lyrics file when it is a file; a balloon for a deletion and for a failure.
// Deletes every file that a read of path finds: the file system resolves a name that does not exist as
// written to any entry of its folder equal to it without regard to ASCII case, so each such entry
// ("song.lrc", "song.LRC") is removed; folders and other names stay. One balloon when any went, one
// for each that could not be deleted.
void DeleteLyricsFile(const std::string& path, const char* done_text) {
    // A path with no file name returns at once and deletes nothing.
    const std::string name = FileNameOfPath(path);
    if (name.empty()) return;
    // The folder keeps its trailing separator, so appending a found name gives a full path.
    const std::string folder = path.substr(0, path.size() - name.size());
    std::vector<std::string> matches;
    WIN32_FIND_DATAA found{};
    // The name is the mask: a "*" or "?" in it finds more, which the exact comparison then drops.
    const HANDLE find = FindFirstFileA(path.c_str(), &found);
    // When nothing matches, the function returns quietly with no balloon and no log line.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && orvo::ini::EqualNoCase(found.cFileName, name)) {
            // The matches are collected first and only deleted after the search handle is closed.
            matches.push_back(folder + found.cFileName);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    bool deleted = false;
    for (const std::string& match : matches) {
        if (DeleteFileA(match.c_str())) {
            deleted = true;
            continue;
        }
        OrvoLog("menus", "cannot delete the lyrics file %s (error %u)", orvo::path::ToNativePath(match).c_str(),
                static_cast<unsigned>(GetLastError()));
        ShowViewBalloon(Utf8ToAnsi("错误信息！"),
                        Utf8ToAnsi("删除歌词文件失败：") + orvo::path::FromNativePath(orvo::path::ToNativePath(match)),
                        BalloonKind::kError);
    }
    // A single success balloon is shown however many files went; each failure has already logged
    // its own line and shown its own error balloon.
    if (deleted) ShowViewBalloon(Utf8ToAnsi("OK！"), Utf8ToAnsi(done_text), BalloonKind::kInformation);
}

void GroupMenuCommand(MenuCommand command) {
    // The current row is read once before the command runs; 0 means no group is chosen, and
    // commands that need a group then do nothing.
    const std::int32_t row = GroupListView.GetCurrent();
    const MenuHooks& hooks = GetMenuHooks();
    switch (command) {
        case MenuCommand::kRefreshGroups:
            ManageGroups(GroupOperation::kTabCountsAndHeader);
            break;
        case MenuCommand::kRenameGroup:
            if (row != 0) CallHook(hooks.ToggleGroupRename, "ToggleGroupRename", GroupListView.GetTitle(row));
            break;
        case MenuCommand::kDeleteGroup:
            if (row != 0) {
                MainAlbumGrid.Clear();
                // The grid is cleared before the group goes, so it keeps no tiles of the deleted
                // group.
                GroupListView.DeleteGroup(row);
                CallHook(hooks.RefreshLibraryViews, "RefreshLibraryViews");
            }
            break;
        case MenuCommand::kDeleteAllGroups:
            // Only a channel that is playing is stopped; a paused one is left alone.
            if (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING) {
                CallHook(hooks.SetPlayState, "SetPlayState", PlayStateCode::Stopped);
                // The window shows the stopped state; the sound stops with it. The old handle then
                // names no channel and fails harmlessly until the next song.
                MainAudioEngine.Stop(ChannelHandle);
                MainAudioEngine.FreeChannel(ChannelHandle);
            }
            MainAlbumGrid.Clear();
            GroupListView.DeleteAllGroups();
            CallHook(hooks.RefreshLibraryViews, "RefreshLibraryViews");
            break;
        case MenuCommand::kScanSongs:
            // The scan dialog's result is not used here.
            if (row != 0) (void)ShowScanDialog(ScanDialogMode::Open, GroupListView.GetTitle(row), row);
            break;
        case MenuCommand::kAddSongs:  // the songs show in the current group's grid
            if (row != 0) {
                ShowGroupInGrid(GroupListView.GetTable(row));
                ImportChosenSongFiles(row);
            }
            break;
        default:
            break;
    }
    // Every group command, including kNone rows, ends by hiding the group menu.
    Hide(MainMenu::Group);
}

void SettingsMenuCommand(MenuCommand command) {
    // The menu closes before the command runs.
    Hide(MainMenu::Settings);
    switch (command) {
        case MenuCommand::kOpenSettings:
            SendCompanionCommand(CompanionCommand::OpenSettings);
            break;
        case MenuCommand::kOpenTheme:
            SendCompanionCommand(CompanionCommand::OpenTheme);
            break;
        case MenuCommand::kRunLog:  // shows nothing: the menu only closes
            break;
        case MenuCommand::kOpenEqualizer:
            CallHook(GetMenuHooks().ShowEqualizerWindow, "ShowEqualizerWindow", MainWindow.Left(),
                     MainWindow.Top() + 100);
            break;
        case MenuCommand::kOpenAbout:
            SendCompanionCommand(CompanionCommand::OpenAbout);
            Hide(MainMenu::Settings);
            break;
        default:
            break;
    }
}

void LyricsMenuCommand(MenuCommand command) {
    const MenuHooks& hooks = GetMenuHooks();
    switch (command) {
        case MenuCommand::kCoverMode:
        case MenuCommand::kDiscMode: {
            const bool cover = command == MenuCommand::kCoverMode;
            // Cover mode writes "0" and disc mode writes "1", the value OnPlayerButtons checks
            // when it ticks the items.
            WriteSetting(orvo::settings::kSetting, orvo::settings::kAlbumMin, cover ? "0" : "1");
            MainDiscPanel.SetViewMode(cover ? DiscViewMode::Cover : DiscViewMode::Disc);
            break;
        }
        case MenuCommand::kReloadLyrics:
            CallHook(hooks.ReloadLyrics, "ReloadLyrics");
            break;
        case MenuCommand::kDeleteLyrics: {  // only the playing song's own two files
            MainLyricsView.ClearLyrics();
            // With no PlayingSongPath hook bound, the path is empty.
            const std::string path = hooks.PlayingSongPath ? hooks.PlayingSongPath() : std::string();
            DeletePlayingLyricsFiles(path, NowPlayingTexts[1]);
            break;
        }
        case MenuCommand::kLyricsEarlier:
            // Earlier scrolls by +10 and later by -10, in ScrollBy's units.
            MainLyricsView.ScrollBy(10);
            break;
        case MenuCommand::kLyricsLater:
            MainLyricsView.ScrollBy(-10);
            break;
        case MenuCommand::kLyricsLineBreaks:  // changes nothing: the menu only closes
            break;
        case MenuCommand::kSimplifiedToTraditional:
            MainLyricsView.ConvertScript(ScriptConversion::ToTraditional);
            break;
        case MenuCommand::kTraditionalToSimplified:
            MainLyricsView.ConvertScript(ScriptConversion::ToSimplified);
            break;
        case MenuCommand::kSearchLyrics:
            Hide(MainMenu::Lyrics);
            SendCompanionCommand(CompanionCommand::OpenLyricsSearch);
            // Returns early after hiding the menu, so the hide below does not run a second time.
            return;
        default:
            break;
    }
    // Every other lyrics command, kNone included, ends by hiding the lyrics menu.
    Hide(MainMenu::Lyrics);
}

}  // namespace

PopupMenu& MainMenuOf(MainMenu menu) {
    // The menu's enum value is the array index; no range check is made.
    return MainMenus[static_cast<std::size_t>(menu)];
}

MenuHooks& GetMenuHooks() {
    // One set of hooks, made on first use; callers bind its members and the command handlers read
    // them at click time.
    static MenuHooks hooks;
    return hooks;
}

void BuildMenus(MessageHook window_hook) {
    for (const MainMenu menu : kBuiltMenus) {
        PopupMenu& popup = MainMenuOf(menu);
        popup.CreateWindow();
        for (const MenuItemDef& def : MenuItems(menu)) {
            // An icon that is missing from the skin is logged, and the item is still added with no
            // icon.
            const orvo::Bytes icon = def.icon ? GetSkinFile(def.icon) : orvo::Bytes{};
            if (def.icon && icon.empty()) OrvoLog("menus", "menu icon %s is missing from the skin", def.icon);
            // Item texts are converted from UTF-8 to the ANSI code page before they become wide
            // text.
            popup.AddItem(NewWideText(Utf8ToAnsi(def.text)), DefaultTextStyle(), icon,
                          def.separator ? ButtonStyle::MenuSeparator : ButtonStyle::MenuItem);
        }
    }
    // Element 0 gets no handlers.
    for (std::size_t i = 1; i < MainMenus.size(); ++i) {
        MainMenus[i].SetItemHandler(&ListMenuCommands);
        MainMenus[i].SetWindowHandler(window_hook);
    }
}

void TickAlbumModeItem(bool disc_mode) {
    const orvo::Bytes yes = GetSkinFile("\\menu\\Yes.png");
    PopupMenu& lyrics = MainMenuOf(MainMenu::Lyrics);
    // Exactly one of the two items gets the Yes icon and the other has its icon cleared: disc mode
    // ticks item 3, cover mode ticks item 2.
    lyrics.SetItemIcon(ItemOf(MainMenu::Lyrics, MenuCommand::kCoverMode), disc_mode ? orvo::Bytes() : yes);
    lyrics.SetItemIcon(ItemOf(MainMenu::Lyrics, MenuCommand::kDiscMode), disc_mode ? yes : orvo::Bytes());
}

void HideAllPopupMenus() {
    // All 13 elements are hidden, element 0 included.
    for (PopupMenu& menu : MainMenus) menu.HideAll();
}

std::int32_t ListMenuCommands(HWND /*host*/, ObjectHandle sender, std::int32_t event, std::int32_t /*a*/,
                              std::int32_t /*b*/, std::int32_t /*c*/, std::int32_t /*d*/, std::int32_t /*e*/) {
    // Anything other than a click, and any sender of 0, is ignored; every path returns 0.
    if (AsViewEvent(event) != ViewEvent::Click || sender == 0) return 0;
    for (const MainMenu menu : kBuiltMenus) {
        const PopupMenu& popup = MainMenuOf(menu);
        for (std::int32_t item = 1; item <= popup.ItemCount(); ++item) {
            // The first item whose handle equals the sender decides; the search ends there.
            if (popup.ItemHandle(item) != sender) continue;
            switch (menu) {
                case MainMenu::Group:
                    GroupMenuCommand(CommandOf(menu, item));
                    break;
                case MainMenu::Settings:
                    SettingsMenuCommand(CommandOf(menu, item));
                    break;
                case MainMenu::Lyrics:
                    LyricsMenuCommand(CommandOf(menu, item));
                    break;
                case MainMenu::Song:  // its items only hide it
                    Hide(MainMenu::Song);
                    break;
            }
            return 0;
        }
    }
    return 0;
}

void DeletePlayingLyricsFiles(const std::string& song_path, const std::string& title) {
    DeleteLyricsFile(LyricsPathBesideSong(song_path), "已经删除歌曲目录的歌词文件...");
    // The cache copy is looked up by the title, so an empty title leaves the cache folder alone
    // and only the file beside the song is tried.
    if (title.empty()) return;
    DeleteLyricsFile(CacheFilePath(orvo::path::ProgramFolder(), CacheKind::Lyrics, title),
                     "已经删除Lrc目录的歌词文件...");
}
