/*
 * Fills the call tables held by the library, the menus and the views with lambdas that forward to
 * the shell's globals: GroupListView, MainAlbumGrid, the header label and tab buttons,
 * MainTrayIcon, MainAudioEngine and MainWindowHandle. No lambda captures state, so each one reads
 * its global when it is called rather than when it is bound. The settings write-failure notice is
 * the one binding meant to run from other threads, so it posts its work to UiTaskQueue and the
 * balloon is shown on the UI thread.
 */
#include "shell/ServiceBindings.h"

#include "common/SettingsWriteFailure.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/UiTaskQueue.h"
#include "library/LibraryServices.h"
#include "platform/kernel/CodePage.h"
#include "shell/CoverLookup.h"
#include "shell/EqualizerWindow.h"
#include "shell/HeaderTexts.h"
#include "shell/LibraryRefresh.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/TrayIcon.h"
#include "views/ViewServices.h"

void BindShellServices() {
    LibraryServices& library = GetLibraryServices();
    GroupListServices& groups = library.group_list;
    groups.HasTitle = [](const std::string& title) { return GroupListView.HasTitle(title); };
    groups.AddItem = [](const std::string& table) { GroupListView.AddItem(table); };
    groups.Update = [] { GroupListView.Update(); };
    groups.RenameGroup = [](std::int32_t row, const std::string& name) { GroupListView.RenameGroup(row, name); };
    groups.GetCurrent = [] { return GroupListView.GetCurrent(); };
    groups.GetTitle = [](std::int32_t row) { return GroupListView.GetTitle(row); };
    groups.GetTable = [](std::int32_t row) { return GroupListView.GetTable(row); };
    groups.Count = [] { return GroupListView.Count(); };
    groups.SongRefCount = [](std::int32_t row) { return GroupListView.SongRefCount(row); };
    groups.TotalSongRefs = [] { return GroupListView.TotalSongRefs(); };
    groups.LikedSongRefs = [] { return GroupListView.LikedSongRefs(); };
    // The library hands over one GroupSongRef, but the view takes path, id and rating as separate
    // arguments, so the struct is unpacked here.
    groups.AddSongRef = [](std::int32_t row, const GroupSongRef& ref) {
        GroupListView.AddSongRef(row, ref.path, ref.id, ref.rating);
    };
    groups.HasSongPath = [](const std::string& path) { return GroupListView.HasSongPath(path); };
    groups.SongPaths = [] { return GroupListView.SongPaths(); };

    AlbumGridServices& grid = library.album_grid;
    grid.FindAlbum = [](const std::string& album) { return MainAlbumGrid.FindAlbum(album); };
    // The library's AddAlbum has five parameters, while the grid's call takes a leading extra one
    // that this binding always passes as std::nullopt.
    grid.AddAlbum = [](const std::string& table, const std::string& album, const std::string& singer,
                       const std::optional<StoredPicture>& cover, std::int32_t number) {
        return MainAlbumGrid.AddAlbum(std::nullopt, table, album, singer, cover, number);
    };
    grid.AddSong = [](std::int32_t tile, const SongEntry& song) { return MainAlbumGrid.AddSong(tile, song); };
    grid.Update = [] { MainAlbumGrid.Update(); };
    grid.Clear = [] { MainAlbumGrid.Clear(); };
    grid.AlbumCount = [] { return MainAlbumGrid.AlbumCount(); };
    grid.SongCount = [] { return MainAlbumGrid.SongCount(); };

    HeaderServices& headers = library.headers;
    // Each header text comes from a HeaderTexts helper and is set with SetTextAnsi, so the
    // helpers' results are used as ANSI text.
    headers.ShowGroupAlbumsHeader = [](std::int32_t albums, std::int32_t songs, const std::string& title) {
        AlbumCountLabel().SetTextAnsi(GroupAlbumsHeaderText(albums, songs, title));
    };
    headers.ShowAllAlbumsHeader = [](std::int32_t albums) {
        AlbumCountLabel().SetTextAnsi(AllAlbumsHeaderText(albums));
    };
    headers.SetLikedTabCount = [](std::int32_t songs) { TabButton(MainTab::Liked).SetTextAnsi(LikedTabText(songs)); };
    headers.SetAllSongsTabCount = [](std::int32_t songs) {
        TabButton(MainTab::AllSongs).SetTextAnsi(AllSongsTabText(songs));
    };
    headers.ShowBalloon = [](const std::string& title, const std::string& text, BalloonKind kind) {
        MainTrayIcon.ShowBalloon(title, text, kind);
    };
    headers.RefreshLibraryViews = [] { RefreshLibraryViews(); };

    AudioLengthServices& audio = library.audio;
    // The import keeps the length for good: it waits for the exact one (the import runs beside the UI).
    audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path, {}, {}, 0, BASS_STREAM_PRESCAN); };
    audio.StopMeasuring = [](bool stop) { MainAudioEngine.StopPrescans(stop); };
    audio.GetLength = [](DWORD channel) { return MainAudioEngine.GetLength(channel); };
    audio.BytesToSeconds = [](DWORD channel, QWORD bytes) { return MainAudioEngine.BytesToSeconds(channel, bytes); };
    audio.FreeChannel = [](DWORD channel) { MainAudioEngine.FreeChannel(channel); };

    // The handle is read at call time, so a dialog opened before the main window exists gets
    // nullptr.
    library.dialogs.MainWindow = [] { return MainWindowHandle; };

    // The menus' calls into the equaliser window, the lyrics lookup and the controllers.
    MenuHooks& menus = GetMenuHooks();
    menus.ShowEqualizerWindow = [](std::int32_t left, std::int32_t top) { ShowEqualizerWindow(left, top); };
    menus.ReloadLyrics = [] { LoadLyricsFile(false); };
    // The lambda's deduced return type makes a copy of the current path at each call, so a menu
    // sees whatever song is playing when it asks.
    menus.PlayingSongPath = [] { return PlayingSongPath; };
    // Only the state is passed, so restart and play_count stay absent; for Playing, the badge then
    // shows the play count of a fresh start.
    menus.SetPlayState = [](PlayStateCode state) { SetPlayState(state); };
    menus.ToggleGroupRename = [](const std::string& title) { ToggleGroupRename(title); };
    menus.RefreshLibraryViews = [] { RefreshLibraryViews(); };

    // The views route their balloons to the same tray icon as the library's headers.
    GetViewServices().ShowBalloon = [](const std::string& title, const std::string& text, BalloonKind kind) {
        MainTrayIcon.ShowBalloon(title, text, kind);
    };

    // From the thread that wrote (the settings' writer thread too); the balloon goes from the UI thread,
    // once the tray icon is there. One failed at start (before this) comes at once.
    SetSettingsWriteFailureNotice([](const SettingsWriteFailure& failure) {
        // The failure is captured by value because the task runs later on the UI thread, after the
        // callback's reference argument may be gone. Both texts are converted from UTF-8 to ANSI
        // before they reach ShowBalloon.
        UiTaskQueue::Post([failure] {
            MainTrayIcon.ShowBalloon(orvo::cp::Utf8ToAnsi(SettingsWriteFailureTitle()),
                                     orvo::cp::Utf8ToAnsi(SettingsWriteFailureText(failure)), BalloonKind::kError);
        });
    });
}
