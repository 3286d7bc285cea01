// The installed OrvoPlayer on an Xvfb screen (sdl backend) with its companion replaced by a stand-in
// that never makes its command window, and by one that ends at once: three song starts each answer
// a click on the albums tab, no second copy is started while one has no window, three clicks on
// "关于" give one box (photographed) with its own reason in the log, the close button ends the
// player once the box is answered, and no copy of the companion outlives it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoverSongFolder.h"
#include "E2eSupport.h"
#include "platform/testing/CraftedPictures.h"

namespace {

using orvo::e2e::Millis;
using orvo::e2e::ScreenWindow;
using orvo::e2e::WaitUntil;
using orvo::testing::Pixels;
using std::chrono::seconds;

constexpr int kSettingsButtonX = 954, kCloseX = 984, kCaptionY = 12;
constexpr int kMenuMargin = 7;  // pixels around a popup menu's rows
constexpr char kBoxCaption[] = "错误!";

std::vector<ScreenWindow> Boxes(const orvo::e2e::XScreen& screen) {
    std::vector<ScreenWindow> boxes;
    for (const ScreenWindow& window : screen.Windows()) {
        if (window.title == kBoxCaption) boxes.push_back(window);
    }
    return boxes;
}

int Changed(const Pixels& a, const Pixels& b, int left, int top, int width, int height) {
    int changed = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) changed += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
    return changed;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class CompanionHang : public ::testing::Test {
  protected:
    void SetUp() override {
        if (orvo::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        // The copies a player leaves behind come to this process, which reaps them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ASSERT_TRUE(m_screen.Start(1024, 768));
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        std::string error;
        ASSERT_TRUE(orvo::e2e::MakeCoverSongFolder(m_folder, orvo::testing::LargeJpeg(200, 200), &error)) << error;
    }
    void TearDown() override {
        for (pid_t pid : Started()) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // The companion replaced by a script that notes its process number and becomes `then`.
    void UseCompanion(const std::string& then) {
        std::ofstream script(m_folder.Path("Player"), std::ios::trunc);
        script << "#!/bin/sh\necho $$ >> '" << m_started.string() << "'\nexec " << then << "\n";
        script.close();
        ASSERT_EQ(::chmod(m_folder.Path("Player").c_str(), 0755), 0);
    }
    std::vector<pid_t> Started() const {
        std::vector<pid_t> pids;
        std::istringstream in(orvo::e2e::ReadWholeFile(m_started));
        for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
        return pids;
    }
    std::string Log() const { return orvo::e2e::ReadWholeFile(m_folder.root() / "orvo.log"); }

    // The player started on the screen with the song listed; false on time-out.
    [[nodiscard]] bool StartPlayer() {
        orvo::e2e::Environment env = orvo::e2e::Environment::OnScreen(m_folder, m_screen.Display());
        env.Set("SDL_AUDIODRIVER", "dummy").Set("ORVO_LOG", (m_folder.root() / "orvo.log").string());
        if (!m_player.Start(m_folder.Path("OrvoPlayer"), {}, env, m_folder.folder(), m_folder.root() / "player")) {
            return false;
        }
        // Mapped first and centred after: the place is read once it has settled.
        std::optional<ScreenWindow> window;
        if (!WaitUntil(
                [&] {
                    window = m_screen.FindWindow("Orvo player");
                    return window && window->left != 0;
                },
                seconds(30))) {
            return false;
        }
        m_window = *window;
        return orvo::e2e::WaitForSongListed(m_screen, m_window, seconds(30));
    }
    int X(int x) const { return m_window.left + x; }
    int Y(int y) const { return m_window.top + y; }

    // A song start (the row double-clicked) answers the click on the albums tab that follows it.
    [[nodiscard]] bool PlayAndSeeTheWindowAnswer() {
        const Pixels listed = m_screen.Screenshot();
        m_screen.DoubleClick(X(orvo::e2e::kSongRowX), Y(orvo::e2e::kSongRowY));
        m_screen.Click(X(orvo::e2e::kAlbumsTabX), Y(orvo::e2e::kAlbumsTabY));
        const bool answered = WaitUntil(
            [&] { return Changed(listed, m_screen.Screenshot(), X(200), Y(60), 540, 400) > 5000; }, seconds(30));
        return answered && orvo::e2e::WaitForSongListed(m_screen, m_window, seconds(30));
    }

    // A small top-level window over the screen point: a popup menu opened there.
    std::optional<ScreenWindow> MenuAt(int x, int y) const {
        for (const ScreenWindow& w : m_screen.Windows()) {
            if (w.width < 400 && x >= w.left - 2 && x < w.left + w.width && y >= w.top - 2 && y < w.top + w.height)
                return w;
        }
        return std::nullopt;
    }
    // "关于", the last row of "≡" (header, 系统配置, 主题, 运行记录, 调音台, separator, 关于); false when
    // the menu did not open (a box stands over the window).
    [[nodiscard]] bool ClickAbout() {
        std::optional<ScreenWindow> menu;
        for (int attempt = 0; attempt < 2 && !menu && Boxes(m_screen).empty(); ++attempt) {
            m_screen.Click(X(kSettingsButtonX), Y(kCaptionY));
            WaitUntil([&] { return (menu = MenuAt(X(kSettingsButtonX), Y(kCaptionY))).has_value(); }, seconds(5),
                      Millis(50));
        }
        if (!menu) return false;
        const int row = (menu->height - 2 * kMenuMargin - 3) / 6;
        m_screen.Click(menu->left + menu->width / 2, menu->top + kMenuMargin + 5 * row + 3 + row / 2);
        return WaitUntil([&] { return !MenuAt(X(kSettingsButtonX), Y(kCaptionY)).has_value(); }, seconds(5));
    }

    struct Case {
        const char* shot;
        const char* then;         // what the companion becomes
        bool hangs;               // it runs on without a window: the copy started at start-up is the only one
        const char* dropped_why;  // the log's reason for the about command
    };

    void Check(const Case& c) {
        UseCompanion(c.then);
        ASSERT_TRUE(StartPlayer()) << m_player.ErrorOutput();
        for (int play = 1; play <= 3; ++play) EXPECT_TRUE(PlayAndSeeTheWindowAnswer()) << "play " << play;
        if (c.hangs) {
            EXPECT_EQ(Started().size(), 1u);
        }

        int asked = 0;
        for (int click = 0; click < 3; ++click) asked += ClickAbout() ? 1 : 0;
        EXPECT_GE(asked, 1);
        ASSERT_TRUE(WaitUntil([&] { return !Boxes(m_screen).empty(); }, seconds(60), Millis(100)))
            << "no box; the log:\n"
            << Log();
        const ScreenWindow box = Boxes(m_screen).front();
        // The text is drawn after the window is mapped: dark pixels across the body.
        WaitUntil(
            [&] {
                const Pixels shot = m_screen.Screenshot();
                int dark = 0;
                for (int x = box.left; x < box.left + box.width; ++x) {
                    for (int y = box.top + 34; y < box.top + 70; ++y) dark += (shot.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
                }
                return dark > 100;
            },
            seconds(10), Millis(50));
        m_screen.SaveScreenshot(c.shot);
        EXPECT_EQ(Boxes(m_screen).size(), 1u);
        const size_t about_drops = Count(Log(), "link: command 200203 dropped: ");
        // Clicks that met the box did not reach the command; none met a second one.
        if (c.hangs) {
            EXPECT_EQ(about_drops, 1u) << Log();
            EXPECT_EQ(Started().size(), 1u);
        } else {
            EXPECT_GE(about_drops, 1u) << Log();
        }
        EXPECT_NE(Log().find(c.dropped_why), std::string::npos) << Log();

        // The box answered, the close button ends the player and every copy it started.
        m_screen.Click(box.left + box.width - 56, box.top + box.height - 30);
        ASSERT_TRUE(WaitUntil([&] { return Boxes(m_screen).empty(); }, seconds(10)));
        m_screen.Click(X(kCloseX), Y(kCaptionY));
        EXPECT_EQ(m_player.WaitExit(seconds(30)), 0) << "the close button did nothing; the log:\n" << Log();
        for (pid_t pid : Started()) {
            EXPECT_TRUE(WaitUntil([pid] { return orvo::e2e::ProcessEnded(pid); }, seconds(10)))
                << "copy " << pid << " outlived the player";
        }
    }

    orvo::e2e::XScreen m_screen;
    orvo::e2e::ProgramFolder m_folder;
    orvo::e2e::RunningProgram m_player;
    ScreenWindow m_window;
    orvo::e2e::fs::path m_started = m_folder.root() / "companions";
};

TEST_F(CompanionHang, ACompanionThatNeverMakesItsWindow) {
    Check({"companion-box-hung", "sleep 600", true, "the companion did not answer in time"});
}

TEST_F(CompanionHang, ACompanionThatEndsAtOnce) {
    Check({"companion-box-ended", "true", false, "before its command window appeared"});
}

}  // namespace
