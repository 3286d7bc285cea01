/*
 * Builds the main window and its forty child controls from one table, where each row names a
 * control, its parent, its rectangle (left, top, width, height), whether it starts shown and its
 * event handler. The controls live in fixed arrays and a few named objects; the accessors map each
 * named control to one array slot, and MainControlObject maps each MainControl value to that same
 * object. CreateMainWindow must succeed first, since MainControlHandle takes the window's handle
 * for rows whose parent is Window. CreateMainControl then builds one row's control under its
 * parent's handle, so a row can only be created after its parent.
 */
#include "shell/MainWindow.h"

#include <string>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "engine/PlaybackState.h"
#include "framework/Colour.h"
#include "framework/SkinResources.h"
#include "framework/TextStyle.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "shell/ShellGlobals.h"

// Static storage for the window's shapes, bars, buttons, labels, edits and sliders. The accessors
// below pick slots numbered from 1, and MainControlObject returns those same slots, so moving a
// slot in an accessor moves it for both creation and handle lookup.
std::array<ShapeControl, 11> MainShapes;
std::array<BarShape, 6> MainBars;
std::array<ImageButton, 11> MainImageButtons;
std::array<TextLabel, 11> MainLabels;
std::array<TextLabel, 11> SideLabels;
std::array<ImageButton, 11> SideImageButtons;
std::array<TextEdit, 3> MainEdits;
std::array<Button, 11> MainButtons;
std::array<Button, 11> TabButtons;
std::array<Slider, 6> MainSliders;

namespace {

using C = MainControl;
using H = MainHandler;

// Every parent row comes before its children (ContentPanel before AlbumPage, AlbumPage before
// AlbumGrid, TransportBar before its buttons), so creating rows in table order finds each parent
// already made. AlbumPage and SongPage share one rectangle and only AlbumPage starts shown;
// ShowPanel swaps them. GroupNameEdit and ConfirmButton start hidden at the group list's top edge.
constexpr MainControlRow kMainControls[] = {
    {C::ContentPanel, C::Window, {0, 25, 1001, 580}, true, H::None},
    {C::BlankPanel, C::ContentPanel, {0, 50, 1001, 470}, true, H::None},
    {C::RightPanel, C::Window, {760, 25, 240, 517}, true, H::None},
    {C::NavigationPanel, C::ContentPanel, {0, 0, 200, 517}, true, H::None},
    {C::AlbumPage, C::ContentPanel, {199, 0, 562, 517}, true, H::None},
    {C::SongPage, C::ContentPanel, {199, 0, 562, 517}, false, H::None},
    {C::VisualPanel, C::Window, {0, 25, 761, 517}, false, H::None},
    {C::TransportBar, C::Window, {0, 540, 1001, 70}, true, H::None},
    {C::QueueButton, C::TransportBar, {780, 16, 30, 30}, true, H::PlayerButtons},
    {C::QueueCount, C::TransportBar, {810, 22, 50, 17}, true, H::None},
    {C::AlbumHeader, C::SongPage, {0, 0, 562, 517}, true, H::ControlEvent},
    {C::SongList, C::SongPage, {20, 193, 520, 310}, true, H::ControlEvent},
    {C::LevelMeter, C::Window, {0, 0, 110, 30}, true, H::None},
    {C::Lyrics, C::RightPanel, {0, 220, 240, 290}, true, H::PlayerButtons},
    {C::AlbumGrid, C::AlbumPage, {0, 50, 562, 467}, true, H::ControlEvent},
    {C::AlbumCount, C::AlbumPage, {11, 25, 300, 17}, true, H::None},
    {C::SearchEdit, C::NavigationPanel, {15, 5, 170, 30}, true, H::None},
    {C::GroupNameEdit, C::NavigationPanel, {2, 370, 150, 30}, false, H::None},
    {C::ConfirmButton, C::NavigationPanel, {155, 370, 40, 30}, false, H::ControlEvent},
    {C::AlbumsTab, C::NavigationPanel, {0, 70, 199, 30}, true, H::ControlEvent},
    {C::LikedTab, C::NavigationPanel, {0, 100, 199, 30}, true, H::ControlEvent},
    {C::AllSongsTab, C::NavigationPanel, {0, 130, 199, 30}, true, H::ControlEvent},
    {C::ExclusiveTab, C::NavigationPanel, {0, 220, 199, 30}, true, H::ControlEvent},
    {C::CloudShareTab, C::NavigationPanel, {0, 250, 199, 30}, true, H::ControlEvent},
    {C::DailyTab, C::NavigationPanel, {0, 280, 199, 30}, true, H::ControlEvent},
    {C::PreviousButton, C::TransportBar, {57, 13, 46, 36}, true, H::PlayerButtons},
    {C::PlayButton, C::TransportBar, {101, 13, 46, 36}, true, H::PlayerButtons},
    {C::NextButton, C::TransportBar, {145, 13, 46, 36}, true, H::PlayerButtons},
    {C::LengthLabel, C::TransportBar, {670, 22, 60, 30}, true, H::None},
    {C::PositionLabel, C::TransportBar, {715, 22, 50, 30}, true, H::None},
    {C::TitleLabel, C::TransportBar, {210, 23, 250, 30}, true, H::None},
    {C::LocalHeading, C::NavigationPanel, {10, 50, 200, 30}, true, H::None},
    {C::NetworkHeading, C::NavigationPanel, {10, 200, 200, 30}, true, H::None},
    {C::GroupsHeading, C::NavigationPanel, {10, 350, 200, 30}, true, H::None},
    {C::AddGroupButton, C::NavigationPanel, {170, 352, 16, 16}, true, H::ControlEvent},
    {C::GroupList, C::NavigationPanel, {0, 370, 199, 145}, true, H::ControlEvent},
    {C::SeekBar, C::Window, {0, 520, 998, 40}, true, H::ControlEvent},
    {C::Badges, C::TransportBar, {480, 23, 180, 20}, true, H::ControlEvent},
    {C::Disc, C::RightPanel, {0, 0, 240, 220}, true, H::None},
    {C::Volume, C::Window, {860, 428, 40, 160}, true, H::ControlEvent},
};
// Fails the build when a row is added or dropped without changing the count here. Window has no
// row because CreateMainWindow makes it, and CreateMainControl refuses it.
static_assert(std::size(kMainControls) == 40);

// These fills are shared by several rows: the panels use kWhite30 or kGrey30, the seek bar's track
// uses kWhite30, and kWhite200 is the text colour of every label made by CreateLabel.
constexpr ARGB kWhite30 = MakeArgb(30, 255, 255, 255);
constexpr ARGB kGrey30 = MakeArgb(30, 128, 128, 128);
constexpr ARGB kWhite200 = MakeArgb(200, 255, 255, 255);

using orvo::cp::Utf8ToAnsi;
// Captions in this file are UTF-8 literals, but the toolkit's controls take wide text, so each
// caption passes through here.
WideText Wide(const char* utf8) {
    return orvo::text::WideTextFromUtf8(utf8);
}
// Reads a skin image by its backslash-separated path; each Create call below receives the bytes
// read here.
orvo::Bytes Skin(const char* name) {
    return GetSkinFile(name);
}

// Reads a setting's text and turns it into a number; the level meter's style and the disc panel's
// mode are taken this way when those controls are created.
std::int32_t SettingInt(const char* section, const char* key) {
    return SettingToInt(ReadSetting(section, key));
}

// The slots only the layout reaches.
ShapeControl& BlankPanel() {
    return MainShapes[2];
}
ShapeControl& RightPanel() {
    return MainShapes[3];
}
ShapeControl& NavigationPanel() {
    return MainShapes[4];
}
BarShape& TransportBar() {
    return MainBars[1];
}
TextLabel& LocalHeading() {
    return SideLabels[4];
}
TextLabel& NetworkHeading() {
    return SideLabels[5];
}
TextLabel& GroupsHeading() {
    return SideLabels[6];
}

// Every panel is a rectangle shape with the row's rectangle and starting visibility; only the fill
// differs between rows, and BlankPanel passes fill 0.
bool CreateShape(ShapeControl& shape, ObjectHandle parent, const MainControlRow& row, ARGB fill) {
    return shape.Create(parent, row.rect, ShapeKind::Rectangle, 1, std::nullopt, 0, fill, row.shown);
}

// A label with the toolkit's default font, bold, white 200.
bool CreateLabel(TextLabel& label, ObjectHandle parent, const MainControlRow& row, const char* utf8, std::int32_t size,
                 std::int32_t marquee_ms) {
    // marquee_ms is passed straight to the label; the counts and times use 0, while the title and
    // the three side headings use 30.
    return label.Create(parent, row.rect, Wide(utf8), LabelBackground::None,
                        MakeTextStyle(kTextBold, std::nullopt, size, kWhite200), marquee_ms, row.shown);
}

// Only SearchEdit asks for the icon; without it the icon bytes stay empty and icon_shown is 0. The
// colours are the same for both edits, and each starts with empty text.
bool CreateEdit(TextEdit& edit, ObjectHandle parent, const MainControlRow& row, bool with_icon) {
    TextEditOptions options;
    options.selection_colour = MakeArgb(150, 0, 255, 0);
    options.selected_text_colour = MakeArgb(50, 255, 255, 255);
    options.background_colour = MakeArgb(80, 255, 255, 255);
    const orvo::Bytes icon = with_icon ? Skin("\\list\\s1.png") : orvo::Bytes();
    options.icon_shown = with_icon ? 1 : 0;
    options.icon_bytes = icon;
    options.visible = row.shown;
    return edit.Create(parent, row.rect, WideText(), MakeTextStyle(kTextAlignNear | kTextLineCentre), options);
}

// icon and icon_selected become the button's first and second images; the last three tabs share
// one icon pair. The selected and hover colours are the same shade, and the fill is 0.
bool CreateTab(MainTab tab, ObjectHandle parent, const MainControlRow& row, const char* caption, const char* icon,
               const char* icon_selected) {
    const orvo::Bytes first = Skin(icon);
    const orvo::Bytes second = Skin(icon_selected);
    ButtonOptions options;
    options.caption = Wide(caption);
    options.text_style = MakeTextStyle(kTextAlignNear | kTextLineCentre);
    options.style = ButtonStyle::PageTab;
    options.fill_colour = 0;
    options.selected_colour = MakeArgb(45, 0, 0, 0);
    options.hover_colour = MakeArgb(45, 0, 0, 0);
    options.first_image = first;
    options.second_image = second;
    options.visible = row.shown;
    return TabButton(tab).Create(parent, row.rect, options);
}

// Loads both images before creating the button, which takes the normal image and the hover image
// in that order.
bool CreateImageButton(ImageButton& button, ObjectHandle parent, const MainControlRow& row, const char* normal,
                       const char* hover) {
    const orvo::Bytes normal_bytes = Skin(normal);
    const orvo::Bytes hover_bytes = Skin(hover);
    return button.Create(parent, row.rect, normal_bytes, hover_bytes, row.shown);
}

}  // namespace

// Resolves the parent's handle before anything else, so the parent row must already be created.
// The result is the control's own Create result, false for Window, and false for a value no case
// names. Each case pairs a row with its accessor, the same one MainControlObject returns.
bool CreateMainControl(const MainControlRow& row) {
    const ObjectHandle parent = MainControlHandle(row.parent);
    switch (row.control) {
        case C::Window:
            return false;
        case C::ContentPanel:
            return CreateShape(ContentPanel(), parent, row, kWhite30);
        case C::BlankPanel:
            return CreateShape(BlankPanel(), parent, row, 0);
        case C::RightPanel:
            return CreateShape(RightPanel(), parent, row, kWhite30);
        case C::NavigationPanel:
            return CreateShape(NavigationPanel(), parent, row, kWhite30);
        case C::AlbumPage:
            return CreateShape(AlbumPage(), parent, row, kGrey30);
        case C::SongPage:
            return CreateShape(SongPage(), parent, row, kGrey30);
        case C::VisualPanel:
            return CreateShape(VisualPanel(), parent, row, kGrey30);
        case C::TransportBar:
            // The transport bar is a BarShape rather than a ShapeControl, so it takes its own
            // Create with a filled bar kind.
            return TransportBar().Create(parent, row.rect, MakeArgb(50, 0, 0, 0), BarKind::Filled);
        case C::QueueButton:
            return CreateImageButton(QueueButton(), parent, row, "\\b\\amh_1.png", "\\b\\amh_2.png");
        case C::QueueCount:
            return CreateLabel(QueueCountLabel(), parent, row, "0", 14, 0);
        case C::AlbumHeader:
            return MainAlbumHeader.Create(parent, row.rect);
        case C::SongList:
            // The list view takes its rectangle as four separate numbers and its empty-list text
            // in ANSI, hence Utf8ToAnsi rather than Wide.
            return SongListView.Create(parent, row.rect.left, row.rect.top, row.rect.width, row.rect.height, row.shown,
                                       false, 40, MusicListMode::Songs, Utf8ToAnsi("本专辑列表空空如也！"));
        case C::LevelMeter:
            return MainLevelMeter.Create(
                parent, row.rect,
                static_cast<LevelMeterStyle>(SettingInt(orvo::settings::kSetting, orvo::settings::kStartWithWindows)));
        case C::Lyrics:
            // The lyrics view starts with TitleTexts[2] followed by a fixed line converted to
            // ANSI; the window title and the disc panel use the same TitleTexts entry.
            return MainLyricsView.Create(parent, row.rect, TitleTexts[2] + Utf8ToAnsi("钟情每一刻原滋味~"));
        case C::AlbumGrid:
            return MainAlbumGrid.Create(parent, row.rect);
        case C::AlbumCount:
            return CreateLabel(AlbumCountLabel(), parent, row, "全部专辑(0)", 14, 0);
        case C::SearchEdit:
            return CreateEdit(SearchEdit(), parent, row, true);
        case C::GroupNameEdit:
            return CreateEdit(GroupNameEdit(), parent, row, false);
        case C::ConfirmButton: {
            ButtonOptions options;
            options.caption = Wide("确认");
            options.style = ButtonStyle::Flat;
            options.fill_colour = MakeArgb(255, 18, 134, 179);
            options.visible = row.shown;
            return ConfirmButton().Create(parent, row.rect, options);
        }
        case C::AlbumsTab: {
            const bool made =
                CreateTab(MainTab::Albums, parent, row, "全部专辑", "\\d\\icon_0101.png", "\\d\\icon_0102.png");
            TabButton(MainTab::Albums).Value(1);  // the window opens on the album page
            return made;
        }
        case C::LikedTab:
            return CreateTab(MainTab::Liked, parent, row, "喜欢的", "\\d\\icon_0401.png", "\\d\\icon_0402.png");
        case C::AllSongsTab:
            return CreateTab(MainTab::AllSongs, parent, row, "所有歌曲", "\\d\\icon_0301.png", "\\d\\icon_0302.png");
        case C::ExclusiveTab:
            return CreateTab(MainTab::Exclusive, parent, row, "独家曲库", "\\d\\icon_0501.png", "\\d\\icon_0502.png");
        case C::CloudShareTab:
            return CreateTab(MainTab::CloudShare, parent, row, "云库分享", "\\d\\icon_0501.png", "\\d\\icon_0502.png");
        case C::DailyTab:
            return CreateTab(MainTab::Daily, parent, row, "每日推荐", "\\d\\icon_0501.png", "\\d\\icon_0502.png");
        case C::PreviousButton:
            return CreateImageButton(PreviousButton(), parent, row, "\\pay\\wprev.png", "\\pay\\wprevh.png");
        case C::PlayButton:
            return CreateImageButton(PlayButton(), parent, row, "\\pay\\wplay.png", "\\pay\\wplayh.png");
        case C::NextButton:
            return CreateImageButton(NextButton(), parent, row, "\\pay\\wnext.png", "\\pay\\wnexth.png");
        case C::LengthLabel:
            return CreateLabel(LengthLabel(), parent, row, "00:00/", 13, 0);
        case C::PositionLabel:
            return CreateLabel(PositionLabel(), parent, row, "00:00", 13, 0);
        case C::TitleLabel:
            return CreateLabel(TitleLabel(), parent, row, "Orvo player", 13, 30);
        case C::LocalHeading:
            return CreateLabel(LocalHeading(), parent, row, "本地资源", 14, 30);
        case C::NetworkHeading:
            return CreateLabel(NetworkHeading(), parent, row, "网络资源", 14, 30);
        case C::GroupsHeading:
            return CreateLabel(GroupsHeading(), parent, row, "个性分类", 14, 30);
        case C::AddGroupButton:
            return CreateImageButton(AddGroupButton(), parent, row, "\\list\\j.png", "\\list\\j2.png");
        case C::GroupList:
            return GroupListView.Create(parent, row.rect.left, row.rect.top, row.rect.width, row.rect.height, row.shown,
                                        false, 30, MusicListMode::Groups, Utf8ToAnsi("未添加个性分类！"));
        case C::SeekBar: {
            SliderOptions options;
            // The range is fixed at 0 to 1000, whatever the track's length.
            options.max = 1000;
            options.min = 0;
            options.style = SliderStyle::SeekBar;
            options.fill_colour = MakeArgb(200, 41, 207, 66);
            options.track_colour = kWhite30;
            options.visible = row.shown;
            return SeekBar().Create(parent, row.rect, options);
        }
        case C::Badges:
            return MainBadgeStrip.Create(parent, row.rect);
        case C::Disc:
            // The disc panel gets the same title text as the lyrics view, and its mode comes from
            // a setting read as a number.
            return MainDiscPanel.Create(
                parent, row.rect, TitleTexts[2],
                static_cast<DiscViewMode>(SettingInt(orvo::settings::kSetting, orvo::settings::kAlbumMin)));
        case C::Volume:
            // The volume control starts from CurrentVolume as it stands when this row is created.
            return MainVolumeControl.Create(parent, row.rect, CurrentVolume);
    }
    return false;
}

// A view over the static table that stays valid for the program's whole run; its order is the
// parent-before-child order above.
std::span<const MainControlRow> MainControlTable() {
    return kMainControls;
}

// Each accessor returns the same slot on every call, so the control created by CreateMainControl
// is the one that other code later reads and changes.
ShapeControl& ContentPanel() {
    return MainShapes[1];
}
ShapeControl& AlbumPage() {
    return MainShapes[5];
}
ShapeControl& SongPage() {
    return MainShapes[6];
}
ShapeControl& VisualPanel() {
    return MainShapes[7];
}
ImageButton& QueueButton() {
    return MainImageButtons[1];
}
ImageButton& PreviousButton() {
    return MainImageButtons[5];
}
ImageButton& PlayButton() {
    return MainImageButtons[6];
}
ImageButton& NextButton() {
    return MainImageButtons[7];
}
TextLabel& AlbumCountLabel() {
    return MainLabels[1];
}
TextLabel& QueueCountLabel() {
    return MainLabels[2];
}
TextLabel& LengthLabel() {
    return SideLabels[1];
}
TextLabel& PositionLabel() {
    return SideLabels[2];
}
TextLabel& TitleLabel() {
    return SideLabels[3];
}
TextEdit& SearchEdit() {
    return MainEdits[1];
}
TextEdit& GroupNameEdit() {
    return MainEdits[2];
}
Button& ConfirmButton() {
    return MainButtons[1];
}
ImageButton& AddGroupButton() {
    return SideImageButtons[1];
}
Slider& SeekBar() {
    return MainSliders[1];
}
// The MainTab value is the slot index, so every tab passed here must be below 11, the size of
// TabButtons.
Button& TabButton(MainTab tab) {
    return TabButtons[static_cast<std::size_t>(tab)];
}

// Maps each control to its object for handle lookup. Window gives nullptr because the window is a
// separate object reached through MainWindow, and a value no case names also gives nullptr.
Control* MainControlObject(MainControl control) {
    switch (control) {
        case C::Window:
            return nullptr;
        case C::ContentPanel:
            return &ContentPanel();
        case C::BlankPanel:
            return &BlankPanel();
        case C::RightPanel:
            return &RightPanel();
        case C::NavigationPanel:
            return &NavigationPanel();
        case C::AlbumPage:
            return &AlbumPage();
        case C::SongPage:
            return &SongPage();
        case C::VisualPanel:
            return &VisualPanel();
        case C::TransportBar:
            return &TransportBar();
        case C::QueueButton:
            return &QueueButton();
        case C::QueueCount:
            return &QueueCountLabel();
        case C::AlbumHeader:
            return &MainAlbumHeader;
        case C::SongList:
            return &SongListView;
        case C::LevelMeter:
            return &MainLevelMeter;
        case C::Lyrics:
            return &MainLyricsView;
        case C::AlbumGrid:
            return &MainAlbumGrid;
        case C::AlbumCount:
            return &AlbumCountLabel();
        case C::SearchEdit:
            return &SearchEdit();
        case C::GroupNameEdit:
            return &GroupNameEdit();
        case C::ConfirmButton:
            return &ConfirmButton();
        case C::AlbumsTab:
            return &TabButton(MainTab::Albums);
        case C::LikedTab:
            return &TabButton(MainTab::Liked);
        case C::AllSongsTab:
            return &TabButton(MainTab::AllSongs);
        case C::ExclusiveTab:
            return &TabButton(MainTab::Exclusive);
        case C::CloudShareTab:
            return &TabButton(MainTab::CloudShare);
        case C::DailyTab:
            return &TabButton(MainTab::Daily);
        case C::PreviousButton:
            return &PreviousButton();
        case C::PlayButton:
            return &PlayButton();
        case C::NextButton:
            return &NextButton();
        case C::LengthLabel:
            return &LengthLabel();
        case C::PositionLabel:
            return &PositionLabel();
        case C::TitleLabel:
            return &TitleLabel();
        case C::LocalHeading:
            return &LocalHeading();
        case C::NetworkHeading:
            return &NetworkHeading();
        case C::GroupsHeading:
            return &GroupsHeading();
        case C::AddGroupButton:
            return &AddGroupButton();
        case C::GroupList:
            return &GroupListView;
        case C::SeekBar:
            return &SeekBar();
        case C::Badges:
            return &MainBadgeStrip;
        case C::Disc:
            return &MainDiscPanel;
        case C::Volume:
            return &MainVolumeControl;
    }
    return nullptr;
}

ObjectHandle MainControlHandle(MainControl parent) {
    if (parent == C::Window) return MainWindow.Handle();
    // The object is dereferenced with no check; Window, the one named value that maps to nullptr,
    // is handled on the line above.
    return MainControlObject(parent)->GetHandle();
}

std::string MainBackgroundPath() {
    // The background sits under the program folder, not in the skin, so it is read as a plain file
    // rather than through GetSkinFile.
    return orvo::path::ProgramFolder() + "\\BIN\\res\\Default.do";
}

bool CreateMainWindow() {
    // Step 5: the window.
    const std::string background_path = MainBackgroundPath();
    // A missing file and an empty file both leave the background empty; this is only logged, and
    // the window is still created without a background.
    const std::optional<std::string> read = orvo::file::ReadWholeFile(background_path);
    const orvo::Bytes background = read ? orvo::Bytes(read->begin(), read->end()) : orvo::Bytes();
    if (background.empty()) {
        OrvoLog("shell", "the window background %s is missing or empty",
                orvo::path::ToNativePath(background_path).c_str());
    }
    // The window icon comes from the skin, like every button image.
    const orvo::Bytes icon = GetSkinFile("\\icons\\icon_32.ico");
    SkinWindowOptions options;
    options.title_text = NewWideText(TitleTexts[2]);
    // A fixed 1000 by 600 window; the style centres it and gives it close, settings and minimise
    // buttons.
    options.rect = RectRecord{0, 0, 1000, 600};
    options.style = kWindowCentred | kWindowCloseButton | kWindowSettingsButton | kWindowMinimiseButton;
    options.background_image = std::span<const std::uint8_t>(background);
    options.background_flags = 2;
    options.native_title_only = false;
    options.drag_margin_right = 100;
    options.icon = std::span<const std::uint8_t>(icon);
    options.class_name = Wide("windowsorvo.win");
    if (!MainWindow.Create(options)) {
        OrvoLog("shell", "the main window could not be created");
        return false;
    }
    // MainWindowHandle is set only after Create succeeds, so on failure that global is left
    // unchanged.
    MainWindowHandle = MainWindow.Hwnd();
    return true;
}

// Shows the finished window: it is made visible, then layered, then repainted in full once.
void ShowMainWindow() {
    // Step 11.
    MainWindow.Visible(true);
    MainWindow.Layered(true);
    MainWindow.RepaintAll();
}
