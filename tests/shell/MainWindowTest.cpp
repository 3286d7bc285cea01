// The main window as it is built: the 40 controls at their places, shown or hidden, with their
// event procedures; the window's class, title and background; the settings it reads.

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "PlayerTestEnv.h"
#include "engine/PlaybackState.h"
#include "framework/SkinResources.h"
#include "platform/kernel/Files.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/Window.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/ShellGlobals.h"
#include "shell/StartupWiring.h"
#include "common/WindowSearch.h"

namespace {

using orvo::test::A;

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartPlayerForTests();
        orvo::test::ResetPlayer();
    }
};

using C = MainControl;
using H = MainHandler;

// Where each control sits (relative to its parent), whether it is created shown, and its procedure.
const MainControlRow kPlaces[] = {
    {C::Shape1, C::Window, {0, 25, 1001, 580}, true, H::None},
    {C::Shape2, C::Shape1, {0, 50, 1001, 470}, true, H::None},
    {C::Shape3, C::Window, {760, 25, 240, 517}, true, H::None},
    {C::Shape4, C::Shape1, {0, 0, 200, 517}, true, H::None},
    {C::Shape5, C::Shape1, {199, 0, 562, 517}, true, H::None},
    {C::Shape6, C::Shape1, {199, 0, 562, 517}, false, H::None},
    {C::Shape7, C::Window, {0, 25, 761, 517}, false, H::None},
    {C::TransportBar, C::Window, {0, 540, 1001, 70}, true, H::None},
    {C::QueueButton, C::TransportBar, {780, 16, 30, 30}, true, H::PlayerButtons},
    {C::QueueCount, C::TransportBar, {810, 22, 50, 17}, true, H::None},
    {C::AlbumHeader, C::Shape6, {0, 0, 562, 517}, true, H::ControlEvent},
    {C::SongList, C::Shape6, {20, 193, 520, 310}, true, H::ControlEvent},
    {C::LevelMeter, C::Window, {0, 0, 110, 30}, true, H::None},
    {C::Lyrics, C::Shape3, {0, 220, 240, 290}, true, H::PlayerButtons},
    {C::AlbumGrid, C::Shape5, {0, 50, 562, 467}, true, H::ControlEvent},
    {C::AlbumCount, C::Shape5, {11, 25, 300, 17}, true, H::None},
    {C::SearchEdit, C::Shape4, {15, 5, 170, 30}, true, H::None},
    {C::GroupNameEdit, C::Shape4, {2, 370, 150, 30}, false, H::None},
    {C::ConfirmButton, C::Shape4, {155, 370, 40, 30}, false, H::ControlEvent},
    {C::Tab1, C::Shape4, {0, 70, 199, 30}, true, H::ControlEvent},
    {C::Tab2, C::Shape4, {0, 100, 199, 30}, true, H::ControlEvent},
    {C::Tab3, C::Shape4, {0, 130, 199, 30}, true, H::ControlEvent},
    {C::Tab4, C::Shape4, {0, 220, 199, 30}, true, H::ControlEvent},
    {C::Tab5, C::Shape4, {0, 250, 199, 30}, true, H::ControlEvent},
    {C::Tab6, C::Shape4, {0, 280, 199, 30}, true, H::ControlEvent},
    {C::PreviousButton, C::TransportBar, {57, 13, 46, 36}, true, H::PlayerButtons},
    {C::PlayButton, C::TransportBar, {101, 13, 46, 36}, true, H::PlayerButtons},
    {C::NextButton, C::TransportBar, {145, 13, 46, 36}, true, H::PlayerButtons},
    {C::LengthLabel, C::TransportBar, {670, 22, 60, 30}, true, H::None},
    {C::PositionLabel, C::TransportBar, {715, 22, 50, 30}, true, H::None},
    {C::TitleLabel, C::TransportBar, {210, 23, 250, 30}, true, H::None},
    {C::Heading1, C::Shape4, {10, 50, 200, 30}, true, H::None},
    {C::Heading2, C::Shape4, {10, 200, 200, 30}, true, H::None},
    {C::Heading3, C::Shape4, {10, 350, 200, 30}, true, H::None},
    {C::AddGroupButton, C::Shape4, {170, 352, 16, 16}, true, H::ControlEvent},
    {C::GroupList, C::Shape4, {0, 370, 199, 145}, true, H::ControlEvent},
    {C::SeekBar, C::Window, {0, 520, 998, 40}, true, H::ControlEvent},
    {C::Badges, C::TransportBar, {480, 23, 180, 20}, true, H::ControlEvent},
    {C::Disc, C::Shape3, {0, 0, 240, 220}, true, H::None},
    {C::Volume, C::Window, {860, 428, 40, 160}, true, H::ControlEvent},
};

TEST_F(MainWindowTest, EveryControlSitsAtItsPlaceWithItsProcedure) {
    ASSERT_EQ(MainControlTable().size(), std::size(kPlaces));
    for (const MainControlRow& row : kPlaces) {
        Control* control = MainControlObject(row.control);
        SCOPED_TRACE(static_cast<int>(row.control));
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsCreated());
        const RectRecord rect = control->GetRect();
        EXPECT_EQ(rect.left, row.rect.left);
        EXPECT_EQ(rect.top, row.rect.top);
        EXPECT_EQ(rect.width, row.rect.width);
        EXPECT_EQ(rect.height, row.rect.height);
        EXPECT_EQ(control->GetParent(), MainControlHandle(row.parent));
        // The badge strip starts hidden and makes itself visible at the first play.
        if (row.control == MainControl::Badges) {
            EXPECT_FALSE(orvo::test::BadgesShownAtStart());
        } else if (row.control != MainControl::Volume) {
            EXPECT_EQ(control->Visible(), row.shown);
        }
        EXPECT_EQ(control->SetEventCallback(), HandlerOf(row.handler));
    }
    // The hidden ones the user meets first: the list page, the visual panel, the group-name input.
    EXPECT_FALSE(SongPage().Visible());
    EXPECT_FALSE(VisualPanel().Visible());
    EXPECT_FALSE(GroupNameEdit().Visible());
    EXPECT_FALSE(ConfirmButton().Visible());
    EXPECT_EQ(TabButton(MainTab::Albums).Value(), 1);
    for (const MainTab tab :
         {MainTab::Liked, MainTab::AllSongs, MainTab::Exclusive, MainTab::CloudShare, MainTab::Daily})
        EXPECT_EQ(TabButton(tab).Value(), 0);
    // Never-created elements carry the procedures too.
    for (std::size_t i = 1; i < TabButtons.size(); ++i) EXPECT_EQ(TabButtons[i].SetEventCallback(), OnMainControlEvent);
    for (std::size_t i = 1; i < MainImageButtons.size(); ++i)
        EXPECT_EQ(MainImageButtons[i].SetEventCallback(), OnPlayerButtons);
}

TEST_F(MainWindowTest, WindowHasItsClassTitleAndSettings) {
    ASSERT_NE(MainWindowHandle, nullptr);
    EXPECT_EQ(MainWindowHandle, MainWindow.Hwnd());
    EXPECT_EQ(FindWindowByTitlePart("orvo PLAYER", "windowsorvo.win"), MainWindowHandle);
    EXPECT_EQ(MainWindow.Title(), "Orvo player");
    EXPECT_EQ(MainWindow.Width(), 1000);
    EXPECT_EQ(MainWindow.Height(), 600);
    EXPECT_TRUE(MainWindow.Visible());
    EXPECT_EQ(TitleTexts[1], " - Orvo player");
    EXPECT_EQ(TitleTexts[3], "4.0");
    EXPECT_EQ(PlayerState.mui, 2);  // "Mui"
    EXPECT_EQ(BkgColorText, "0");
}

TEST_F(MainWindowTest, BackgroundFileIsWrittenFromTheSkinAndShown) {
    const std::optional<std::string> written =
        orvo::file::ReadWholeFile(orvo::test::PlayerFolder() + "\\BIN\\res\\Default.do");
    ASSERT_TRUE(written.has_value());
    const orvo::Bytes skin = GetSkinFile("\\skn\\by.jpg");
    ASSERT_FALSE(skin.empty());
    EXPECT_EQ(*written, std::string(skin.begin(), skin.end()));

    MainWindow.RepaintAll();
    orvo::testing::PumpMessages();
    const orvo::testing::Pixels pixels = orvo::testing::PresentedPixels(MainWindowHandle);
    ASSERT_EQ(pixels.width, 1000);
    if (const char* dir = std::getenv("ORVO_LOOK_DIR")) {
        orvo::testing::WritePng(pixels, std::string(dir) + "/main-window.png");
    }
    // The picture is there: the area under the caption is not one flat colour.
    const std::uint32_t first = pixels.At(300, 5);
    bool varies = false;
    for (int x = 300; x < 700 && !varies; x += 7) varies = pixels.At(x, 5) != first;
    EXPECT_TRUE(varies);
}

}  // namespace
