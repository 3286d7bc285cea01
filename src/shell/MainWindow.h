#pragma once
// The main window's controls and their layout: the control globals (one-based arrays, element 0
// unused; elements the layout does not name stay uncreated), the table of its 40 controls and the
// making of the window and of each control. Which procedures the controls get, and when the menus
// and the play queue are made among them, is start-up's wiring (StartupWiring.h).
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/ImageButton.h"
#include "controls/ShapeControl.h"
#include "controls/Slider.h"
#include "controls/TextEdit.h"
#include "controls/TextLabel.h"
#include "framework/RectRecord.h"
#include "views/AlbumGridView.h"
#include "views/AlbumInfoHeader.h"
#include "views/BadgeStrip.h"
#include "views/DiscPanel.h"
#include "views/LevelMeter.h"
#include "views/LyricsView.h"
#include "views/MusicListView.h"
#include "views/PlayQueuePanel.h"
#include "views/RecommendPanel.h"
#include "views/SpectrumView.h"
#include "views/VolumeControl.h"

// The slots the layout creates are reached by the names below; every element of the button arrays,
// created or not, gets the main window's event procedure (StartupWiring.h).
extern std::array<ShapeControl, 11> MainShapes;
extern std::array<BarShape, 6> MainBars;
extern std::array<ImageButton, 11> MainImageButtons;
extern std::array<TextLabel, 11> MainLabels;
extern std::array<TextLabel, 11> SideLabels;
extern std::array<ImageButton, 11> SideImageButtons;
extern std::array<TextEdit, 3> MainEdits;
extern std::array<Button, 11> MainButtons;
extern std::array<Button, 11> TabButtons;
extern std::array<Slider, 6> MainSliders;

// The navigation tabs, top to bottom (None: no tab).
enum class MainTab : std::int32_t { None, Albums, Liked, AllSongs, Exclusive, CloudShare, Daily };
inline constexpr std::int32_t kMainTabCount = 6;

// The main window's controls in use, by name.
ShapeControl& ContentPanel();  // under the three pages; hidden while the visualisation shows
ShapeControl& AlbumPage();     // the album grid and its count
ShapeControl& SongPage();      // the album header and the song list
ShapeControl& VisualPanel();   // where the visualisation plug-in draws
ImageButton& QueueButton();
ImageButton& PreviousButton();
ImageButton& PlayButton();  // play and pause, its images following the state
ImageButton& NextButton();
TextLabel& AlbumCountLabel();
TextLabel& QueueCountLabel();
TextLabel& LengthLabel();    // "mm:ss/"
TextLabel& PositionLabel();  // "mm:ss"
TextLabel& TitleLabel();     // the playing song's title, scrolling
TextEdit& SearchEdit();
TextEdit& GroupNameEdit();
Button& ConfirmButton();  // "确认" beside the group-name input
ImageButton& AddGroupButton();
Slider& SeekBar();  // 0-1000
Button& TabButton(MainTab tab);

// The controls of the main window, in creation order.
enum class MainControl : std::int32_t {
    Window,           // the main window itself, as a parent
    ContentPanel,     // the whole area below the caption
    BlankPanel,       // no fill; nothing is placed on it
    RightPanel,       // the disc and the lyrics
    NavigationPanel,  // the search, the tabs and the groups
    AlbumPage,
    SongPage,
    VisualPanel,
    TransportBar,
    QueueButton,
    QueueCount,
    AlbumHeader,
    SongList,
    LevelMeter,
    Lyrics,
    AlbumGrid,
    AlbumCount,
    SearchEdit,
    GroupNameEdit,
    ConfirmButton,
    AlbumsTab,
    LikedTab,
    AllSongsTab,
    ExclusiveTab,
    CloudShareTab,
    DailyTab,
    PreviousButton,
    PlayButton,
    NextButton,
    LengthLabel,
    PositionLabel,
    TitleLabel,
    LocalHeading,    // "本地资源" above the first three tabs
    NetworkHeading,  // "网络资源" above the last three
    GroupsHeading,   // "个性分类" above the group list
    AddGroupButton,
    GroupList,
    SeekBar,
    Badges,
    Disc,
    Volume,
};

// Which event procedure a control gets (connected by StartupWiring.h).
enum class MainHandler : std::int32_t { None, ControlEvent, PlayerButtons };

struct MainControlRow {
    MainControl control;
    MainControl parent;
    RectRecord rect;  // relative to the parent
    bool shown;       // created visible (the badge strip and the volume control decide for themselves)
    MainHandler handler;
};

// The 40 rows, in creation order.
std::span<const MainControlRow> MainControlTable();
// The control of a row; null for MainControl::Window.
Control* MainControlObject(MainControl control);
// The handle a child of `parent` is created under (SkinWindow::Handle for the window).
ObjectHandle MainControlHandle(MainControl parent);

// Step 5 of building the main window, after the title texts, the settings and the background file:
// the hidden window, its handle into MainWindowHandle. False when it cannot be created.
[[nodiscard]] bool CreateMainWindow();
// Makes the row's control under its parent with its content (the album tab starts selected). False
// for MainControl::Window and for a control that could not be made.
[[nodiscard]] bool CreateMainControl(const MainControlRow& row);
// Step 11: shows the made window as a layered window and paints it whole.
void ShowMainWindow();

// The main window's background picture: program folder + "\BIN\res\Default.do", written from the
// skin archive at the first start.
std::string MainBackgroundPath();
