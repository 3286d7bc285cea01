// The start-up's failure boxes on a real X screen (Xvfb, sdl backend): with the companion program
// missing, the skin archive cut in half, or no usable runtime folder, the box shows the Chinese text
// and the path readably (screenshot saved for looking), its button clicked through XTest closes it
// and the program ends with exit code 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

// The box's caption bar colour (straight RGB).
constexpr unsigned long kCaptionBar = 0xE64C66;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The box's bounds: the caption bar's extent, down to the frame's last row.
std::optional<Box> FindBox(const orvo::testing::Pixels& shot) {
    Box box{shot.width, shot.height, -1, -1};
    for (int py = 0; py < shot.height; ++py) {
        for (int px = 0; px < shot.width; ++px) {
            if ((shot.At(px, py) & 0xFFFFFFu) != kCaptionBar) continue;
            box.left = std::min(box.left, px);
            box.top = std::min(box.top, py);
            box.right = std::max(box.right, px);
        }
    }
    if (box.right < 0) return std::nullopt;
    // Below the bar: white rows and the frame, until the screen's black.
    int py = box.top;
    while (py + 1 < shot.height && (shot.At(box.left + 2, py + 1) & 0xFFFFFFu) != 0) ++py;
    box.bottom = py;
    return box;
}

TEST(InstallationBoxXvfb, TheBoxReadsCorrectlyAndItsButtonEndsTheProgram) {
    if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    enum class Fault { kCompanionMissing, kSkinArchiveCut, kRuntimeFolderAFile };
    struct Case {
        const char* shot;
        Fault fault;
    };
    for (const Case c :
         {Case{"installation-box", Fault::kCompanionMissing}, Case{"damaged-skin-box", Fault::kSkinArchiveCut},
          Case{"runtime-folder-box", Fault::kRuntimeFolderAFile}}) {
        SCOPED_TRACE(c.shot);
        orvo::e2e::XScreen screen;
        ASSERT_TRUE(screen.Start(1024, 768));
        orvo::e2e::ProgramFolder folder("Orvo");
        ASSERT_TRUE(folder.Ok()) << folder.Error();
        switch (c.fault) {
            case Fault::kCompanionMissing:
                fs::remove(folder.Path("Player"));
                break;
            case Fault::kSkinArchiveCut: {
                const std::string archive = folder.Read("Bin/res/index.skn");
                ASSERT_TRUE(folder.Write("Bin/res/index.skn", archive.substr(0, archive.size() / 2)));
                break;
            }
            case Fault::kRuntimeFolderAFile:
                fs::create_directories(folder.runtime());
                fs::permissions(folder.runtime(), fs::perms::owner_all);
                std::ofstream(folder.runtime() / "orvo") << "x";
                break;
        }

        orvo::e2e::RunningProgram program;
        ASSERT_TRUE(program.Start(folder.Path("OrvoPlayer"), {},
                                  orvo::e2e::Environment::OnScreen(folder, screen.Display()), folder.folder(),
                                  folder.root() / "player"));
        std::optional<Box> box;
        orvo::testing::Pixels shot;
        orvo::e2e::WaitUntil([&] { return (box = FindBox(shot = screen.Screenshot())).has_value(); },
                             std::chrono::seconds(15), std::chrono::milliseconds(100));
        ASSERT_TRUE(box.has_value()) << "no box on the screen";
        // Text in the body: dark pixels between the bar and the button row, over most of the width.
        const auto dark_columns = [&box](const orvo::testing::Pixels& pixels) {
            int columns = 0;
            for (int px = box->left; px <= box->right; ++px) {
                for (int py = box->top + 34; py < box->top + 90 && py < pixels.height; ++py) {
                    if ((pixels.At(px, py) & 0xFFu) < 0x80) {
                        ++columns;
                        break;
                    }
                }
            }
            return columns;
        };
        // The text is drawn after the bar.
        orvo::e2e::WaitUntil([&] { return dark_columns(screen.Screenshot()) > (box->right - box->left) / 3; },
                             std::chrono::seconds(5), std::chrono::milliseconds(50));
        shot = screen.SaveScreenshot(c.shot);
        EXPECT_GT(dark_columns(shot), (box->right - box->left) / 3) << "the text line spans the box";
        // The one button sits at the bottom right, 16 pixels in.
        screen.Click(box->right - 16 - 40, box->bottom - 16 - 14);
        EXPECT_EQ(program.WaitExit(std::chrono::seconds(15)), 0) << "the button did not end the program";
    }
}

}  // namespace
