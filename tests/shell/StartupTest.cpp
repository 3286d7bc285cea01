// The start-up: the installation check, the first start, the companion start and the single
// instance, run on installations of the test's own (in child processes where the program ends).

#include "shell/Startup.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/ShellGlobals.h"
#include "shell/common/Settings.h"

namespace {

using orvo::test::RunInChild;
using orvo::test::StandInWindow;
using orvo::test::TestInstallation;

// The program's start in a child: the toolkit on the headless display, then AppStartup.
int StartProgram(const TestInstallation& installation, const std::string& stderr_path = {}) {
    return RunInChild([&] {
        if (!stderr_path.empty()) {
            const int fd = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
        }
        orvo::testing::UseHeadlessDisplay();
        orvo::clock::UseReal();
        orvo::path::SetProgramFolder(installation.folder());
        ToolkitStartup();
        // The program runs until its window is closed: close it as soon as it is there.
        std::thread([] {
            for (int i = 0; i < 2000 && !MainWindowHandle; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (MainWindowHandle) PostMessageW(MainWindowHandle, WM_CLOSE, 0, 0);
        }).detach();
        AppStartup();
    });
}

class InstallationCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::path::SetProgramFolder(m_installation.folder());
        orvo::win::SetMessageBoxAnswerer([](const orvo::win::MessageBoxRecord&) { return IDOK; });
        orvo::win::ClearMessageBoxes();
    }
    void TearDown() override {
        orvo::win::SetMessageBoxAnswerer({});
        orvo::path::SetProgramFolder("");
    }
    TestInstallation m_installation;
};

TEST_F(InstallationCheckTest, FirstMissingFileGetsOneBoxWithItsPath) {
    struct Case {
        const char* file;     // native, relative
        const char* message;  // UTF-8
    };
    const std::array<Case, 3> cases = {{
        {"Player", "无法加载PlayeR.exe文件，本程序依赖它才能运行，请尝试重新安装！"},
        {"lib/SQLibrary.so", "无法加载SQLibrary.dll，本程序依赖它才能运行，请尝试重新安装！"},
        {"Bin/res/index.skn", "无法加载index.skn皮肤文件，本程序依赖它才能运行，请尝试重新安装！"},
    }};
    for (const Case& c : cases) {
        TestInstallation installation;
        installation.Remove(c.file);
        if (std::string(c.file) != "Bin/res/index.skn") installation.Remove("Bin/res/index.skn");  // two missing
        orvo::path::SetProgramFolder(installation.folder());
        orvo::win::ClearMessageBoxes();
        EXPECT_FALSE(CheckRequiredFilesAndFolders()) << c.file;
        const auto boxes = orvo::win::MessageBoxesShown();
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].caption, u"错误!");
        EXPECT_EQ(boxes[0].type, 0u);
        EXPECT_EQ(orvo::cp::WideToUtf8(boxes[0].text), std::string(c.message) + "\n" + installation.Path(c.file));
        EXPECT_FALSE(installation.Exists("Lrc")) << "no folder is made before the files are complete";
    }
}

TEST_F(InstallationCheckTest, MissingFoldersAreMadeAndOnesThatCannotBeAreSkipped) {
    {
        std::ofstream blocker(m_installation.Path("Album"));  // a file where a folder belongs
    }
    EXPECT_TRUE(CheckRequiredFilesAndFolders());
    EXPECT_TRUE(orvo::win::MessageBoxesShown().empty());
    for (const char* folder : {"Bin", "Lrc", "My Music", "Bin/config", "Bin/List", "Bin/res"}) {
        EXPECT_TRUE(std::filesystem::is_directory(m_installation.Path(folder))) << folder;
    }
    EXPECT_FALSE(std::filesystem::is_directory(m_installation.Path("Album")));
}

TEST(Startup, FirstStartWritesTheDefaultsMakesTheFilesAndSavesAtExit) {
    TestInstallation installation;
    ASSERT_EQ(StartProgram(installation), 0);
    const std::string settings = installation.Read("Bin/config/Setting.ini");
    EXPECT_NE(settings.find("Voice=50\r\n"), std::string::npos);
    EXPECT_NE(settings.find("sound=-1\r\n"), std::string::npos);
    EXPECT_NE(settings.find("Version=4.0\r\n"), std::string::npos) << "the exit saved the version";
    EXPECT_NE(settings.find("Mui=0\r\n"), std::string::npos);
    EXPECT_NE(settings.find("EQ15=15\r\n"), std::string::npos);
    for (const char* folder : {"Lrc", "Album", "My Music", "Bin/List"}) {
        EXPECT_TRUE(std::filesystem::is_directory(installation.Path(folder))) << folder;
    }
    // SQLite writes the file's first page with the first table; until then it is empty.
    EXPECT_TRUE(installation.Exists("Bin/List/data_music.db"));
    const std::string database = installation.Read("Bin/List/data_music.db");
    EXPECT_NE(database.substr(0, 16), std::string("SQLite format 3\0", 16)) << "the database is keyed";
    const std::string background = installation.Read("Bin/res/Default.do");
    ASSERT_GE(background.size(), 3u);
    EXPECT_EQ(background.substr(0, 3), "\xFF\xD8\xFF") << "the skin's JPEG background";
    EXPECT_EQ(installation.CompanionLog(), "args: 0\ncwd: " + installation.folder() + "\n");
}

TEST(Startup, ValuesReadAtStartAreWrittenBackAtExit) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/config"));
    const std::string path = installation.Path("Bin/config/Setting.ini");
    for (auto [section, key, value] : {std::array<const char*, 3>{"Player", "Voice", "77"},
                                       {"Player", "PlayMode", "2"},
                                       {"Setting", "Mui", "07"},
                                       {"Player", "BkgColor", "ab c"},
                                       {"Setting", "speSet", "3"}}) {
        WritePrivateProfileStringA(section, key, value, path.c_str());
    }
    ASSERT_EQ(StartProgram(installation), 0);
    const std::string settings = installation.Read("Bin/config/Setting.ini");
    // The start completed the file (no default over a value present), the exit wrote its five keys.
    for (const char* line : {"[Player]\r\nVoice=77\r\nPlayMode=2\r\nBkgColor=ab c\r\nVersion=4.0\r\npath=\r\n",
                             "[Setting]\r\nMui=7\r\nspeSet=3\r\nStartWithWindows=1\r\nAlbumMin=1\r\nsound=-1\r\n",
                             "EQ15=15\r\n"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

TEST(Startup, CompanionIsStartedAsTheProgramNotAsACommandLine) {
    TestInstallation installation("My Music Player");
    // A program whose name is the folder's first word must never run.
    const std::string decoy = installation.temp() / "My";
    {
        std::ofstream script(decoy);
        script << "#!/bin/sh\ntouch \"" << (installation.temp() / "decoy-ran") << "\"\n";
    }
    ::chmod(decoy.c_str(), 0755);
    ASSERT_EQ(StartProgram(installation), 0);
    EXPECT_EQ(installation.CompanionLog(), "args: 0\ncwd: " + installation.folder() + "\n");
    EXPECT_FALSE(std::filesystem::exists(installation.temp() / "decoy-ran"));
}

TEST(Startup, CompanionThatCannotStartLeavesALogLineAndTheStartGoesOn) {
    TestInstallation installation;
    ::chmod(installation.Path("Player").c_str(), 0644);
    const std::string log = installation.temp() / "orvo.log";
    // Set directly: the log reads ORVO_LOG only once per process, and other tests may have logged.
    orvo::SetLogTarget(log);
    const int code = StartProgram(installation);
    orvo::SetLogTarget("");
    EXPECT_EQ(code, 0);
    EXPECT_NE(TestInstallation::ReadNative(log).find("startup: cannot start the companion"), std::string::npos);
    EXPECT_TRUE(installation.Exists("Bin/List/data_music.db"));
}

TEST(Startup, MissingFileIsReportedOnStandardErrorWhenNoBoxCanBeShown) {
    TestInstallation installation;
    installation.Remove("lib/SQLibrary.so");
    const std::string errors = installation.temp() / "stderr.txt";
    ASSERT_EQ(StartProgram(installation, errors), 0);
    const std::string text = TestInstallation::ReadNative(errors);
    EXPECT_NE(text.find("错误!: 无法加载SQLibrary.dll，本程序依赖它才能运行，请尝试重新安装！ " +
                        installation.Path("lib/SQLibrary.so") + "\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(installation.Exists("Bin/List/data_music.db"));
}

// ---- one instance ------------------------------------------------------------------------------

TEST(Startup, SecondInstanceBringsTheFirstForwardAndEnds) {
    for (const int delay_ms : {0, 500}) {
        TestInstallation installation;
        StandInWindow first;
        ASSERT_TRUE(first.Start({"windowsorvo.win", "Orvo player", "tempwinorvo", delay_ms}));
        // The lock is taken before the window is made: wait for the lock only.
        ASSERT_TRUE(orvo::test::WaitUntil([&] {
            HANDLE probe = CreateSemaphoreA(nullptr, 1, 1, "tempwinorvo");
            const bool taken = WaitForSingleObject(probe, 0) != WAIT_OBJECT_0;
            CloseHandle(probe);  // gives back what this probe took
            return taken;
        }));
        ASSERT_EQ(StartProgram(installation), 0);
        const auto records = first.WaitForMessages(2);
        ASSERT_EQ(records.size(), 2u) << "delay " << delay_ms;
        EXPECT_EQ(records[0].show_command, 5);
        EXPECT_EQ(records[1].message, static_cast<uint32_t>(WM_SYSCOMMAND));
        EXPECT_EQ(records[1].wparam, static_cast<uint64_t>(SC_RESTORE));
        EXPECT_EQ(records[1].lparam, 0);
        EXPECT_FALSE(installation.Exists("Bin/List/data_music.db"));
        EXPECT_EQ(installation.CompanionLog(), "");
        EXPECT_FALSE(installation.Exists("Bin/config/Setting.ini") &&
                     installation.Read("Bin/config/Setting.ini").find("Version=4.0") != std::string::npos)
            << "the second instance does not run the exit";
        // Once the first instance is gone (killed), the next start runs.
        first.Kill();
        ASSERT_TRUE(first.WaitForExit().has_value());
        ASSERT_EQ(StartProgram(installation), 0);
        EXPECT_TRUE(installation.Exists("Bin/List/data_music.db"));
    }
}

// A single-instance lock that cannot be made is not taken for a running instance: the box (on
// standard error, headless) says so and names the runtime folder, and the program ends with 0
// before it opens the database. As root no permission keeps a folder from being written, so the
// runtime folder is made unusable by what is in it: folders where the lock's files belong; and,
// for a user id of its own (root only), no runtime folder at all: XDG_RUNTIME_DIR beneath a plain
// file and the fallback /tmp/orvo-<uid> a plain file.
TEST(Startup, ARuntimeFolderThatCannotBeUsedGivesTheLockMessage) {
    struct Case {
        const char* name;
        bool no_folder_at_all;
    };
    for (const Case c : {Case{"lock files blocked", false}, Case{"no runtime folder", true}}) {
        if (c.no_folder_at_all && ::geteuid() != 0) continue;  // needs another user id
        TestInstallation installation;
        const std::string errors = installation.temp() / "stderr.txt";
        const std::string runtime = installation.temp() / "run";
        std::string folder_named = runtime + "/orvo";
        const uid_t user = static_cast<uid_t>(60000 + ::getpid() % 5000);
        const std::string fallback = "/tmp/orvo-" + std::to_string(user);
        ASSERT_TRUE(std::filesystem::create_directories(runtime + "/orvo"));
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        std::filesystem::permissions(runtime + "/orvo", std::filesystem::perms::owner_all);
        if (c.no_folder_at_all) {
            std::ofstream(installation.temp() / "plain") << "x";
            std::ofstream(fallback) << "x";
            folder_named = "(none)";
        } else {
            for (const char* part : {".gate", ".live", ".0"}) {
                std::filesystem::create_directories(runtime + "/orvo/sem-tempwinorvo" + part);
            }
        }
        const int code = RunInChild([&] {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            const std::string xdg = c.no_folder_at_all ? installation.temp() / "plain/run" : runtime;
            ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
            if (c.no_folder_at_all && ::setresuid(user, user, user) != 0) ::_exit(5);
            orvo::testing::UseHeadlessDisplay();
            orvo::clock::UseReal();
            orvo::path::SetProgramFolder(installation.folder());
            ToolkitStartup();
            AppStartup();
            ::_exit(4);  // AppStartup ends the process
        });
        std::error_code ignored;
        if (c.no_folder_at_all) std::filesystem::remove(fallback, ignored);
        EXPECT_EQ(code, 0) << c.name;
        const std::string text = TestInstallation::ReadNative(errors);
        EXPECT_NE(text.find("错误!: 无法完成单实例检查：运行时文件夹不可用。 " + folder_named + " (error 5)\n"),
                  std::string::npos)
            << c.name << ": " << text;
        EXPECT_FALSE(installation.Exists("Bin/List/data_music.db")) << c.name;
    }
}

}  // namespace
