#pragma once
// The main window's controls and their layout: the control globals (one-based arrays, element 0
// unused; elements the layout does not name stay uncreated) and the table from which
// CreateMainWindowControls makes the window and its 40 controls.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <span>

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

extern std::array<ShapeControl, 11> MainShapes;      // 1-7: background panels
extern std::array<BarShape, 6> MainBars;             // 1: the transport bar
extern std::array<ImageButton, 11> MainImageButtons; // 1 queue, 5 previous, 6 play/pause, 7 next
extern std::array<TextLabel, 11> MainLabels;         // 1 album count, 2 queue count
extern std::array<TextLabel, 11> SideLabels;         // 1 length, 2 position, 3 title, 4-6 headings
extern std::array<ImageButton, 11> SideImageButtons; // 1 add group
extern std::array<TextEdit, 3> MainEdits;            // 1 search, 2 group name
extern std::array<Button, 11> MainButtons;           // 1 "确认"
extern std::array<Button, 11> TabButtons;            // 1-6 navigation tabs
extern std::array<Slider, 6> MainSliders;            // 1 the seek bar

// The controls of the main window, in creation order.
enum class MainControl : std::int32_t {
    Window,  // the main window itself, as a parent
    Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7,
    TransportBar, QueueButton, QueueCount, AlbumHeader, SongList, LevelMeter, Lyrics, AlbumGrid, AlbumCount,
    SearchEdit, GroupNameEdit, ConfirmButton, Tab1, Tab2, Tab3, Tab4, Tab5, Tab6,
    PreviousButton, PlayButton, NextButton, LengthLabel, PositionLabel, TitleLabel, Heading1, Heading2, Heading3,
    AddGroupButton, GroupList, SeekBar, Badges, Disc, Volume,
};

// Which event procedure a control gets.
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

// Steps 5 to 11 of building the main window, after the title texts, the database, the settings and
// the background file: the window (its handle into MainWindowHandle), every control in table order,
// the play queue, the tray menu and popup menus, the handlers, the message hook, then shown.
// False when the window cannot be created (nothing else is made then).
bool CreateMainWindowControls();
