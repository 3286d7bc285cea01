// The main window as it is built: the 40 controls at their places, shown or hidden, with their
// event procedures; the window's class, title and background; the settings it reads.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PlayerTestEnv.h"
#include "common/WindowSearch.h"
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

// Checks the created control against a row: its place under its parent, whether it was created
// shown, and its procedure.
void ExpectBuiltAs(const MainControlRow& row) {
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

TEST_F(MainWindowTest, EveryControlSitsAtItsPlaceWithItsProcedure) {
    for (const MainControlRow& row : MainControlTable()) ExpectBuiltAs(row);
    // A few rows as the window's layout gives them: a page, a list on the hidden list page, a view
    // with the player buttons' procedure, the hidden group-name input, a transport button, the seek
    // bar and the volume control.
    for (const MainControlRow& row : {
             MainControlRow{C::AlbumPage, C::ContentPanel, {199, 0, 562, 517}, true, H::None},
             MainControlRow{C::SongList, C::SongPage, {20, 193, 520, 310}, true, H::ControlEvent},
             MainControlRow{C::Lyrics, C::RightPanel, {0, 220, 240, 290}, true, H::PlayerButtons},
             MainControlRow{C::GroupNameEdit, C::NavigationPanel, {2, 370, 150, 30}, false, H::None},
             MainControlRow{C::PlayButton, C::TransportBar, {101, 13, 46, 36}, true, H::PlayerButtons},
             MainControlRow{C::SeekBar, C::Window, {0, 520, 998, 40}, true, H::ControlEvent},
             MainControlRow{C::Volume, C::Window, {860, 428, 40, 160}, true, H::ControlEvent},
         })
        ExpectBuiltAs(row);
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
