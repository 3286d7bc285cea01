/*
 * Routes the events of the main window's controls, its player buttons and the play-queue popup to
 * the library, playback and page functions, telling senders apart by comparing their handles. The
 * group-name input is shared by three paths: the add-group button, the group menu's rename toggle
 * and the confirm button, and GroupEditMode tells the confirm button whether to add or rename. The
 * visualisation badge swaps the content panel for the visual panel together with the background
 * and a timer. SetBackground switches the window and both panels between a plain colour and the
 * skin picture, and records which one is showing in PlainBackground.
 */
#include "shell/MainWindowEvents.h"

#include <optional>
#include <string>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "framework/SkinResources.h"
#include "library/GroupSongTable.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/win/Timer.h"
#include "platform/win/User.h"
#include "shell/GroupLoading.h"
#include "shell/LibraryRefresh.h"
#include "shell/MainPages.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "shell/Playback.h"
#include "shell/ShellGlobals.h"
#include "shell/Visualisation.h"

// Only OnAddGroupButton sets this to true; confirming a name and ToggleGroupRename both set it
// back to false.
bool GroupEditMode = false;

namespace {

// The group list and the album grid raise the same number when a row or a tile is chosen.
static_assert(ViewEvent::ListGroupChosen == ViewEvent::GridTilePressed);
// The translucent white (alpha 30) that both panels get while the picture background shows.
constexpr ARGB kWhite30 = MakeArgb(30, 255, 255, 255);
// Used while the visualisation shows, so the plug-in draws on solid black.
constexpr ARGB kOpaqueBlack = MakeArgb(255, 0, 0, 0);

// A handle of 0 never matches, so a sender of 0 cannot be taken for a control that has no handle
// yet.
bool Is(ObjectHandle sender, const Control& control) {
    return sender != 0 && sender == control.GetHandle();
}

// The group list at its place below the heading, or moved down under the name input.
void PlaceGroupList(bool under_input) {
    // Both placements end at 515 (405 + 110 and 370 + 145), so the list keeps its bottom edge and
    // gives up 35 at the top to the name input; the values left unset stay as they are.
    if (under_input)
        GroupListView.SetBounds(std::nullopt, 405, std::nullopt, 110);
    else
        GroupListView.SetBounds(std::nullopt, 370, std::nullopt, 145);
}

void OnConfirmGroupName() {
    const std::string name = GroupNameEdit().GetTextAnsi();
    // An empty input does nothing at all: the input and the confirm button stay open and the mode
    // is kept.
    if (name.empty()) return;
    if (GroupEditMode) {
        ManageGroups(GroupOperation::kAddGroup, 0, name);
        PlaceGroupList(false);
        // Scrolls to the row numbered Count(), the last one, which brings the group just added
        // into view.
        GroupListView.ScrollToRow(GroupListView.Count());
    } else {
        const std::int32_t row = GroupListView.GetCurrent();
        // The row's table is read before the rename because ManageGroups may change it;
        // FollowRenamedGroup then gets both the old and the new table.
        const std::string old_table = GroupListView.GetTable(row);
        ManageGroups(GroupOperation::kRenameGroup, row, name);
        FollowRenamedGroup(old_table, GroupListView.GetTable(row));
        PlaceGroupList(false);
    }
    RefreshLibraryViews();
    GroupNameEdit().Visible(false);
    ConfirmButton().Visible(false);
    // After either branch the input is emptied and hidden, so the next add or rename starts from a
    // blank field in add-off mode.
    GroupNameEdit().SetText(WideText());
    GroupNameEdit().Refresh();
    GroupEditMode = false;
}

void OnAddGroupButton() {
    const bool shown = GroupNameEdit().Visible();
    // The click that shows the input adds a group; the click that withdraws it leaves no stale mode.
    GroupEditMode = !shown;
    GroupNameEdit().Visible(!shown);
    ConfirmButton().Visible(!shown);
    PlaceGroupList(!shown);
    GroupListView.Refresh();
}

}  // namespace

void ToggleGroupRename(const std::string& title) {
    const bool shown = GroupNameEdit().Visible();
    // Out of the add mode, the confirm button renames the current group instead of adding one.
    GroupEditMode = false;
    // The title is written only when the input is being shown; hiding it keeps whatever text it
    // holds.
    if (!shown) GroupNameEdit().SetText(NewWideText(title));
    GroupNameEdit().Visible(!shown);
    ConfirmButton().Visible(!shown);
    PlaceGroupList(!shown);
    GroupListView.Refresh();
}

namespace {

void OnGroupChosen() {
    // The tabs are unselected first, even when no row is current and the function returns at once.
    SwitchTab(MainTab::None);
    const std::int32_t row = GroupListView.GetCurrent();
    if (row == 0) return;
    MainAlbumGrid.Clear();
    // The grid is pointed at the group's table before the table is loaded into it; Update then
    // draws the loaded tiles, and the count label takes the group's title.
    ShowGroupInGrid(GroupListView.GetTable(row));
    LoadGroupTable(row, GroupListView.GetTable(row), true);
    MainAlbumGrid.Update();
    AlbumCountLabel().SetTextAnsi(GroupAlbumsText(GroupListView.GetTitle(row)));
    ShowPanel(MainPage::Albums);
}

void OnAlbumChosen() {
    // Select() with no argument gives the selected album's number; 0 means no tile is selected.
    const std::int32_t album = MainAlbumGrid.Select();
    if (album == 0) return;
    ShowPanel(MainPage::Songs, MainAlbumGrid.SelectedSinger(), MainAlbumGrid.SelectedName(),
              MainAlbumGrid.SelectedYear(), std::to_string(MainAlbumGrid.SelectedSongCount()), HeaderKind::Album);
    CopyListItems(ListCopyKind::Album, album);
}

void OnVisualBadge() {
    // The visibility of the content panel decides the direction, so every badge press flips
    // between the two states.
    if (ContentPanel().Visible()) {
        ContentPanel().Visible(false);
        VisualPanel().Visible(true);
        MainBadgeStrip.SetVisualLit(true);
        // Opaque black is passed, which is not 0, so SetBackground fills the window and both
        // panels plainly instead of loading the picture.
        SetBackground(kOpaqueBlack);
        StartVisualPlugin(SettingToInt(ReadSetting(orvo::settings::kSetting, orvo::settings::kSpeSet)));
        SetTimer(MainWindowHandle, kVisualTimerId, kVisualTimerMs, OnVisualTimer);
    } else {
        ContentPanel().Visible(true);
        VisualPanel().Visible(false);
        MainBadgeStrip.SetVisualLit(false);
        // 0 asks SetBackground for the picture again, and killing the timer stops the
        // visualisation ticks.
        SetBackground(0);
        KillTimer(MainWindowHandle, kVisualTimerId);
    }
}

// Deletes the clicked row's own song (the table and ID of the row itself); the list, the tiles and
// every count then show the library without it.
void OnRowDelete(std::int32_t row) {
    // The row's "bm" text and "id" value identify the song; when DeleteSong reports failure, no
    // view is refreshed.
    if (!MainAlbumGrid.DeleteSong(SongListView.GetText(row, "bm"), SongListView.GetValue(row, "id"), 0, 0)) return;
    RefreshLibraryViews();
}

void OnHeaderLink(HeaderEventValue value) {
    if (value == HeaderEventValue::Back) {
        ShowPanel(MainPage::Albums);
    } else if (value == HeaderEventValue::Next) {
        // With 12 albums and album 12 selected, next is 13, which is more than 12, so the header
        // is marked as showing the last album and nothing else changes.
        const std::int32_t next = MainAlbumGrid.Select() + 1;
        if (MainAlbumGrid.AlbumCount() < next) {
            MainAlbumHeader.MarkLastAlbum();
            return;
        }
        // The header and the song list are updated in place without ShowPanel, so the songs page
        // stays as it is while its content moves on.
        MainAlbumGrid.Select(next);
        MainAlbumHeader.SetGroup(MainAlbumGrid.SelectedSinger(), MainAlbumGrid.SelectedName(),
                                 MainAlbumGrid.SelectedYear(), std::to_string(MainAlbumGrid.SelectedSongCount()));
        CopyListItems(ListCopyKind::Album, next);
    } else if (value == HeaderEventValue::AddToQueue) {
        CopyListItems(ListCopyKind::AlbumToQueue, MainAlbumGrid.Select());
    }
}

// The tab of the three that only switch, or None.
MainTab OtherTab(ObjectHandle sender) {
    for (const MainTab tab : {MainTab::Exclusive, MainTab::CloudShare, MainTab::Daily})
        if (Is(sender, TabButton(tab))) return tab;
    return MainTab::None;
}

void PlaySongListRow(std::int32_t row) {
    // Row 0 means no row and plays nothing; any other row plays its "path" text from the song
    // list.
    if (row != 0) PlayListItem(row, SongListView.GetText(row, "path"), PlaySource::SongList);
}

}  // namespace

std::int32_t OnMainControlEvent(HWND, ObjectHandle sender, std::int32_t event, std::int32_t value, std::int32_t,
                                std::int32_t, std::int32_t, std::int32_t) {
    // What `value` carries depends on the event (controls/ViewEvents.h); each case names it.
    switch (AsViewEvent(event)) {
        // In a Click event `value` is not read; the sender alone picks the action.
        case ViewEvent::Click:
            if (Is(sender, TabButton(MainTab::Albums))) {
                SwitchTab(MainTab::Albums);
                ShowAllGroupsInGrid();
                // While the start-up load still hands groups over, the grid it fills is shown as it is.
                if (!IsStartupLoadRunning()) {
                    MainAlbumGrid.Clear();
                    LoadAllGroups(true);
                }
                ShowPanel(MainPage::Albums);
            } else if (Is(sender, TabButton(MainTab::Liked)) || Is(sender, TabButton(MainTab::AllSongs))) {
                const bool liked = Is(sender, TabButton(MainTab::Liked));
                // The list is copied before the page is shown, so SongListView.Count() in the
                // header already counts the new list.
                CopyListItems(liked ? ListCopyKind::Liked : ListCopyKind::AllSongs, MainAlbumGrid.Select());
                SwitchTab(liked ? MainTab::Liked : MainTab::AllSongs);
                ShowPanel(MainPage::Songs, {}, {}, {}, std::to_string(SongListView.Count()),
                          liked ? HeaderKind::Liked : HeaderKind::All);
            } else if (const MainTab tab = OtherTab(sender); tab != MainTab::None) {
                SwitchTab(tab);
            } else if (Is(sender, ConfirmButton())) {
                OnConfirmGroupName();
            } else if (Is(sender, AddGroupButton())) {
                OnAddGroupButton();
            }
            break;
        case ViewEvent::LeftUp:
            // Paused too: the song moves with the bar, and the resume plays from there.
            if (Is(sender, SeekBar()) && (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING ||
                                          MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PAUSED)) {
                const double length = static_cast<double>(MainAudioEngine.GetLength(ChannelHandle));
                // The slider runs 0-1000, so its value is a per-mille fraction of the length: a
                // length of 8,000,000 at a bar value of 250 gives a position of 2,000,000.
                MainAudioEngine.SetPosition(ChannelHandle, static_cast<QWORD>(length / 1000.0 * SeekBar().Value()));
                // The time follows the bar at once: while paused no tick would show it before the resume.
                ShowPlayedTime();
            }
            break;
        case ViewEvent::RightClick:
            // The menu pops up only for a current group row in a list that is not empty, and only
            // once the group menu's window exists.
            if (Is(sender, GroupListView) && GroupListView.GetCurrent() != 0 && GroupListView.Count() > 0 &&
                MainMenuOf(MainMenu::Group).Hwnd()) {
                MainMenuOf(MainMenu::Group).PopupAt(GroupListView.GetCurrent());
            }
            break;
        case ViewEvent::MouseEnter:
            // The progress timer stops while the pointer is over the bar during play; MouseLeave
            // starts it again.
            if (Is(sender, SeekBar()) && MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING)
                KillTimer(MainWindowHandle, kProgressTimerId);
            break;
        case ViewEvent::MouseLeave:
            // Whenever the window shows a song playing, so that a song that ended under the pointer moves on.
            if (Is(sender, SeekBar()) && IsPlayingShown())
                SetTimer(MainWindowHandle, kProgressTimerId, kProgressTimerAfterSeekBarMs, OnProgressTimer);
            break;
        case ViewEvent::ValueChanged:
            // ValueChanged applies the control's own value, whereas VolumeMute below applies the
            // value carried by the event.
            if (Is(sender, MainVolumeControl)) ApplyVolume(MainVolumeControl.GetValue());
            break;
        case ViewEvent::ListGroupChosen:  // and ViewEvent::GridTilePressed
            if (Is(sender, GroupListView))
                OnGroupChosen();
            else if (Is(sender, MainAlbumGrid))
                OnAlbumChosen();
            break;
        case ViewEvent::ListDoubleClick:
            if (Is(sender, SongListView)) PlaySongListRow(SongListView.GetCurrent());
            break;
        case ViewEvent::Badge: {
            const std::int32_t badge = value;
            // The only badge acted on is the visualisation badge; every other badge number is
            // ignored.
            if (Is(sender, MainBadgeStrip) && badge == BadgeStrip::kVisualBadge) OnVisualBadge();
            break;
        }
        case ViewEvent::VolumeMute: {
            const std::int32_t volume = value;
            if (Is(sender, MainVolumeControl)) ApplyVolume(volume);
            break;
        }
        case ViewEvent::ListPlayHovered: {
            const std::int32_t row = value;
            if (Is(sender, SongListView)) PlaySongListRow(row);
            break;
        }
        case ViewEvent::ListDeleteHovered: {
            const std::int32_t row = value;
            if (Is(sender, SongListView) && row != 0) OnRowDelete(row);
            break;
        }
        // This case does not check the sender, so any control that raises it toggles the resume.
        case ViewEvent::ListPlayPause:
            ToggleResume();
            break;
        case ViewEvent::ListToggleLike: {
            const std::int32_t row = value;
            if (Is(sender, SongListView) && row != 0) {
                // The table and the ID are read before ToggleLike, and RefreshAfterRating is then
                // given the same pair.
                const std::string table = SongListView.GetText(row, "bm");
                const std::int32_t id = SongListView.GetValue(row, "id");
                SongListView.ToggleLike(row, table, id);
                RefreshAfterRating(table, id);
            }
            break;
        }
        case ViewEvent::Header: {
            if (Is(sender, MainAlbumHeader)) OnHeaderLink(AsHeaderEventValue(value));
            break;
        }
        default:
            break;
    }
    // Every event, handled or not, returns 0.
    return 0;
}

std::int32_t OnPlayerButtons(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click) {
        // The previous and next buttons act only while QueueSongPlays() holds, and play/pause acts
        // only while CurrentIndex is not 0; otherwise the click does nothing.
        if (Is(sender, QueueButton()))
            MainPlayQueue.ShowAt(MainWindow.Left(), MainWindow.Top());
        else if (Is(sender, PreviousButton()) && QueueSongPlays())
            PlayPrevious(true);
        else if (Is(sender, PlayButton()) && CurrentIndex != 0)
            ToggleResume();
        else if (Is(sender, NextButton()) && QueueSongPlays())
            PlayNext(true);
    } else if (AsViewEvent(event) == ViewEvent::RightClick && Is(sender, MainLyricsView)) {
        // When the lyrics menu's window was never made, the right click does nothing.
        if (!MainMenuOf(MainMenu::Lyrics).Hwnd()) return 0;
        // An album mode setting of 1 means disc mode, which is what LyricsMenuCommand writes for
        // the disc item, so the tick matches the current mode.
        TickAlbumModeItem(SettingToInt(ReadSetting(orvo::settings::kSetting, orvo::settings::kAlbumMin)) == 1);
        MainMenuOf(MainMenu::Lyrics).PopupAt();
    }
    return 0;
}

std::int32_t OnPlayQueueEvent(HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_KILLFOCUS) MainPlayQueue.Hide();
    return 0;
}

std::int32_t OnPlayQueueButtons(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t) {
    // A queue button with no handle (0) never matches the sender.
    const auto is_button = [&](PlayQueueButton button) {
        const ObjectHandle handle = MainPlayQueue.GetButtonHandle(button);
        return handle != 0 && sender == handle;
    };
    if (AsViewEvent(event) == ViewEvent::Click && is_button(PlayQueueButton::Close)) {
        MainPlayQueue.Hide();
    } else if (AsViewEvent(event) == ViewEvent::Click && is_button(PlayQueueButton::Delete)) {
        MainPlayQueue.Clear();
        // The transport bar's count follows the emptied queue instead of keeping the old number.
        QueueCountLabel().SetTextAnsi(std::to_string(MainPlayQueue.Count()));
    } else if (AsViewEvent(event) == ViewEvent::ListDoubleClick && sender == MainPlayQueue.ListHandle()) {
        const std::int32_t row = MainPlayQueue.GetCurrent();
        // The queue's own row and its "path" are used, with PlaySource::PlayQueue telling
        // PlayListItem where the row came from.
        if (row != 0) PlayListItem(row, MainPlayQueue.GetText(row, "path"), PlaySource::PlayQueue);
    }
    return 0;
}

void SetBackground(ARGB colour) {
    // Any nonzero colour counts as plain; 0 is kept to mean "the picture".
    if (colour != 0) {
        MainWindow.BackgroundColour(colour);
        ContentPanel().FillColour(colour);
        VisualPanel().FillColour(colour);
        PlainBackground = true;
        return;
    }
    const std::optional<std::string> bytes = orvo::file::ReadWholeFile(MainBackgroundPath());
    // When the background file cannot be read, the window is given an empty picture while the
    // panels still take the translucent white.
    const orvo::Bytes picture = bytes ? orvo::Bytes(bytes->begin(), bytes->end()) : orvo::Bytes();
    MainWindow.SetBackgroundImage(picture);
    ContentPanel().FillColour(kWhite30);
    VisualPanel().FillColour(kWhite30);
    PlainBackground = false;
}
