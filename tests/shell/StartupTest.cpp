// The start-up: the installation check, the first start, the companion start and the single
// instance, run on installations of the test's own (in child processes where the program ends).

#include "shell/Startup.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ShellTestSupport.h"
#include "StandInWindow.h"
#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/WindowSearch.h"
#include "framework/Toolkit.h"
#include "framework/UiTaskQueue.h"
#include "library/SongDatabase.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/CompanionStarter.h"
#include "shell/ShellGlobals.h"

namespace {

using orvo::test::RunInChild;
using orvo::test::StandInWindow;
using orvo::test::TestInstallation;

// The program's start in a child: the toolkit on the headless display, `before` (when given), then
// AppStartup.
int StartProgram(const TestInstallation& installation, const std::string& stderr_path = {},
                 const std::function<void()>& before = {}) {
    return RunInChild(
        [&] {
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
                // A minute: a start on a loaded machine under the sanitizers takes many seconds.
                for (int i = 0; i < 12000 && !MainWindowHandle; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (MainWindowHandle) PostMessageW(MainWindowHandle, WM_CLOSE, 0, 0);
            }).detach();
            if (before) before();
            AppStartup();
        },
        60);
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
    for (const char* line :
         {"[Player]\r\nVoice=77\r\nPlayMode=2\r\nBkgColor=ab c\r\nVersion=4.0\r\npath=\r\n",
          "[Setting]\r\nMui=7\r\nspeSet=3\r\nStartWithWindows=1\r\nAlbumMin=1\r\nsound=-1\r\n", "EQ15=15\r\n"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

// What one start left: its exit code, what it wrote on standard error and what it logged.
struct LoggedStart {
    int code = -1;
    std::string errors;
    std::string log;
};

LoggedStart StartLogged(const TestInstallation& installation, const std::function<void()>& before = {}) {
    const std::string errors = installation.temp() / "stderr.txt";
    const std::string log = installation.temp() / "orvo.log";
    // Set directly: the log reads ORVO_LOG only once per process, and other tests may have logged.
    orvo::SetLogTarget(log);
    const int code = StartProgram(installation, errors, before);
    orvo::SetLogTarget("");
    return {code, TestInstallation::ReadNative(errors), TestInstallation::ReadNative(log)};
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
    const LoggedStart start = StartLogged(installation);
    EXPECT_EQ(start.code, 0);
    EXPECT_NE(start.log.find("startup: cannot start the companion"), std::string::npos) << start.log;
    EXPECT_TRUE(installation.Exists("Bin/List/data_music.db"));
}

// A command that finds no companion (one that ends at start, as when its lock is held elsewhere, or
// one that was killed) starts it once more: the command reaches the new one, or, when none comes, a
// command the user gave gets a box and a background fetch only its log lines.
TEST(Startup, ACommandThatFindsNoCompanionStartsItOnceMoreOrTheUserIsTold) {
    struct Case {
        const char* name;
        bool serving_companion;  // the installation's companion makes its command window
        CompanionCommand command;
        const char* received;  // what the companion started again receives, nullptr for none
        bool box;
    };
    const Case cases[] = {
        {"killed, asked for its about window", true, CompanionCommand::OpenAbout, "msg 521 200203 0", false},
        {"ends at start, asked for its settings window", false, CompanionCommand::OpenSettings, nullptr, true},
        {"ends at start, asked for lyrics in the background", false, CompanionCommand::FetchLyrics, nullptr, false},
    };
    // A companion left by a failed case comes to this process, which reaps it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestInstallation installation;
        const std::string standin_log = installation.temp() / "standin.log";
        if (c.serving_companion) {
            std::ofstream player(installation.Path("Player"));
            player << "#!/bin/sh\necho started >> \"" << installation.temp() / "companion.log"
                   << "\"\nexec \"" << std::filesystem::read_symlink("/proc/self/exe").string()
                   << "\" --gtest_filter=StandIn.Peer\n";
        }
        const std::string log = installation.temp() / "orvo.log";
        const std::string boxes = installation.temp() / "boxes";
        const int code = RunInChild(
            [&] {
                orvo::test::StartProgramInChild(installation, standin_log, log);
                orvo::win::SetMessageBoxAnswerer([](const orvo::win::MessageBoxRecord&) { return IDOK; });
                if (!CheckInstallation() || !LaunchPlayer()) ::_exit(3);
                if (c.serving_companion) {
                    // The launch waits a bounded time for the companion's window; a loaded machine may
                    // need longer.
                    if (!orvo::testing::WaitUntil(
                            [] { return FindWindowByTitlePart("peripheral", "windowsorvo.dll") != nullptr; },
                            std::chrono::seconds(30))) {
                        ::_exit(4);
                    }
                    DWORD serving = 0;
                    GetWindowThreadProcessId(FindWindowByTitlePart("peripheral", "windowsorvo.dll"), &serving);
                    if (serving == 0 || ::kill(static_cast<pid_t>(serving), SIGKILL) != 0) ::_exit(5);
                    if (!orvo::testing::WaitUntil([&] { return ::kill(static_cast<pid_t>(serving), 0) != 0; },
                                                  std::chrono::seconds(10))) {
                        ::_exit(6);
                    }
                }
                SendCompanionCommand(c.command);
                // The companion started again takes the command from a worker before it is ended here;
                // a drop comes to this thread as a task.
                const std::string dropped =
                    "link: command " + std::to_string(static_cast<unsigned>(c.command)) + " dropped";
                (void)orvo::testing::WaitUntil(
                    [&] {
                        UiTaskQueue::RunPending();
                        return c.received
                                   ? TestInstallation::ReadNative(standin_log).find(c.received) != std::string::npos
                                   : TestInstallation::ReadNative(log).find(dropped) != std::string::npos;
                    },
                    std::chrono::seconds(30));
                std::ofstream out(boxes);
                for (const auto& box : orvo::testing::MessageBoxes()) out << orvo::cp::WideToUtf8(box.text) << "\n";
                out.close();
                MainCompanionStarter.EndAll(0, 0);
                ::_exit(0);
            },
            60);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ASSERT_EQ(code, 0);
        const std::string logged = TestInstallation::ReadNative(log);
        EXPECT_NE(logged.find("link: command " + std::to_string(static_cast<unsigned>(c.command)) +
                              ": the companion is not running; starting it again"),
                  std::string::npos)
            << logged;
        // Started at the launch and once more for the command.
        const std::string started = installation.CompanionLog();
        const std::string start_line = c.serving_companion ? "started\n" : "args: 0\n";
        size_t starts = 0;
        for (size_t at = started.find(start_line); at != std::string::npos; at = started.find(start_line, at + 1)) {
            ++starts;
        }
        EXPECT_EQ(starts, 2u) << started;
        if (c.received) {
            EXPECT_NE(TestInstallation::ReadNative(standin_log).find(c.received), std::string::npos)
                << TestInstallation::ReadNative(standin_log);
        } else {
            EXPECT_NE(logged.find("link: command " + std::to_string(static_cast<unsigned>(c.command)) + " dropped"),
                      std::string::npos)
                << logged;
        }
        const std::string shown = TestInstallation::ReadNative(boxes);
        EXPECT_EQ(shown.find("无法启动Player.exe") != std::string::npos, c.box) << shown;
    }
}

// A skin archive cut in half is reported as the missing files are: a box naming it as damaged and
// the end with 0 before anything else starts; the log says once what failed, with no line for each
// picture that could not be had from it.
TEST(Startup, ACutSkinArchiveIsReportedAsDamagedAndEndsTheStart) {
    TestInstallation installation;
    const std::string archive = installation.Read("Bin/res/index.skn");
    ASSERT_GT(archive.size(), 1000u);
    {
        std::ofstream out(installation.Path("Bin/res/index.skn"), std::ios::binary | std::ios::trunc);
        out << archive.substr(0, archive.size() / 2);
    }
    const LoggedStart start = StartLogged(installation);
    EXPECT_EQ(start.code, 0);
    EXPECT_NE(start.errors.find("错误!: index.skn皮肤文件已损坏，本程序依赖它才能运行，请尝试重新安装！ " +
                                installation.Path("Bin/res/index.skn") + "\n"),
              std::string::npos)
        << start.errors;
    EXPECT_NE(start.log.find("skin: " + installation.Path("Bin/res/index.skn") + " is damaged: "), std::string::npos)
        << start.log;
    EXPECT_EQ(start.log.find("skin:"), start.log.rfind("skin:")) << start.log;
    EXPECT_EQ(start.log.find("image:"), std::string::npos) << start.log;
    EXPECT_FALSE(installation.Exists("Bin/List/data_music.db"));
    EXPECT_EQ(installation.CompanionLog(), "");
}

// A song database that does not open ends the start before anything else is started: one box naming
// the file, the log line saying why, no companion.
TEST(Startup, ASongDatabaseThatDoesNotOpenEndsTheStartWithABoxNamingIt) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/List/data_music.db"));  // no database can be made
    const LoggedStart start = StartLogged(installation);
    EXPECT_EQ(start.code, 0);
    EXPECT_NE(start.errors.find("错误!: 无法打开歌曲数据库文件，本程序依赖它才能运行！ " +
                                installation.Path("Bin/List/data_music.db") + " 它不是文件。\n"),
              std::string::npos)
        << start.errors;
    EXPECT_NE(start.log.find("db: cannot open " + installation.Path("Bin/List/data_music.db")), std::string::npos)
        << start.log;
    EXPECT_EQ(installation.CompanionLog(), "");
}

// The window is made while the database opens, and shown only once it is open: the box that says
// the database did not open comes while no window of the program has been shown.
TEST(Startup, ASongDatabaseThatDoesNotOpenIsReportedBeforeAnyWindowShows) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/List/data_music.db"));  // no database can be made
    const std::string seen = installation.temp() / "window-at-the-box.txt";
    const int code = StartProgram(installation, {}, [&seen] {
        orvo::win::SetMessageBoxAnswerer([&seen](const orvo::win::MessageBoxRecord& box) {
            std::ofstream out(seen, std::ios::app);
            out << orvo::cp::WideToUtf8(box.text) << ": "
                << (!MainWindowHandle                   ? "no window"
                    : IsWindowVisible(MainWindowHandle) ? "shown"
                                                        : "hidden")
                << "\n";
            return IDOK;
        });
    });
    EXPECT_EQ(code, 0);
    const std::string boxes = TestInstallation::ReadNative(seen);
    EXPECT_NE(boxes.find("无法打开歌曲数据库文件"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("shown"), std::string::npos) << boxes;
    EXPECT_EQ(installation.CompanionLog(), "");
}

// Root reads and writes any file: the program's child lets file modes hold for it too.
void DropFileRightsOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[right / 32].effective &= ~(1u << (right % 32));
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(6);
}

// A song database that cannot be opened or read ends the start, with the reason on the box in the
// program's words (SQLite's go to the log) and the file left as it was: a wrong key in the settings,
// a file that is not a database, a damaged one, a database another program keeps locked past the
// busy wait, a file this user may not read.
TEST(Startup, ASongDatabaseThatCannotBeReadEndsTheStartWithABoxSayingWhy) {
    enum class Setup { kWrongKey, kNotADatabase, kDamaged, kLocked, kNoPermission };
    struct Case {
        const char* name;
        Setup setup;
        const char* reason;
        bool untouched = true;  // the box says the file was left as it was
    };
    const Case cases[] = {
        {"wrong key", Setup::kWrongKey,
         "无法读取：它不是歌曲数据库，或者数据库密钥（Setting.ini 中 [Setting] 的 DbKey）不对。"},
        {"not a database", Setup::kNotADatabase, "无法读取：它不是歌曲数据库"},
        {"damaged", Setup::kDamaged, "无法读取：文件已损坏。"},
        {"locked", Setup::kLocked, "它被另一个进程锁定超过 5 秒。"},
        {"mode 000", Setup::kNoPermission, "没有读写它的权限。", false},
    };
    ::unsetenv("ORVO_DB_KEY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestInstallation installation;
        const std::string database = installation.Path("Bin/List/data_music.db");
        std::filesystem::create_directories(installation.Path("Bin/List"));
        std::filesystem::create_directories(installation.Path("Bin/config"));
        {
            // A library of one table, keyed as the program keys it.
            orvo::path::SetProgramFolder(installation.folder());
            SqliteDatabase library;
            ASSERT_TRUE(library.Open(orvo::library::SongDatabasePath(), true, orvo::library::SongDatabaseKey(), true,
                                     true, orvo::library::SqliteLibraryPath()));
            ASSERT_TRUE(library.Exec("create table songs(name)"));
            // Enough tables that the schema goes on past the first page.
            for (int i = 0; c.setup == Setup::kDamaged && i < 100; ++i) {
                ASSERT_TRUE(library.Exec("create table group_" + std::to_string(i) + "(name, path, singer, album)"));
            }
            library.Close();
            orvo::path::SetProgramFolder("");
        }
        switch (c.setup) {
            case Setup::kWrongKey:
                ASSERT_TRUE(WritePrivateProfileStringA("Setting", "DbKey", "not-the-key",
                                                       installation.Path("Bin/config/Setting.ini").c_str()));
                break;
            case Setup::kNotADatabase:
                std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
                break;
            case Setup::kDamaged: {
                // Every page but the first overwritten: the key opens the first, the schema's rest is gone.
                const size_t size = std::filesystem::file_size(database);
                std::fstream file(database, std::ios::binary | std::ios::in | std::ios::out);
                file.seekp(4096);
                file << std::string(size - 4096, 'x');
                break;
            }
            case Setup::kNoPermission:
            case Setup::kLocked:
                break;
        }
        const std::string before = installation.Read("Bin/List/data_music.db");
        if (c.setup == Setup::kNoPermission) ::chmod(database.c_str(), 0);
        // Taken after the read: closing any descriptor of the file lets go of this process's locks.
        orvo::kernel::UniqueFd lock_holder;
        if (c.setup == Setup::kLocked) {
            // What SQLite's exclusive lock takes: the pending, reserved and shared bytes at 1 GiB.
            lock_holder = orvo::kernel::UniqueFd(::open(database.c_str(), O_RDWR | O_CLOEXEC));
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            range.l_start = 0x40000000;
            range.l_len = 512;
            ASSERT_EQ(::fcntl(lock_holder.get(), F_SETLK, &range), 0);
        }
        const LoggedStart start = StartLogged(installation, DropFileRightsOverride);
        EXPECT_EQ(start.code, 0);
        EXPECT_NE(
            start.errors.find("错误!: 无法打开歌曲数据库文件，本程序依赖它才能运行！ " + database + " " + c.reason),
            std::string::npos)
            << start.errors;
        EXPECT_EQ(start.errors.find("文件保持原样，未作任何改动。") != std::string::npos, c.untouched) << start.errors;
        EXPECT_EQ(start.errors.find("database disk image"), std::string::npos) << "SQLite's words stay in the log";
        EXPECT_NE(start.log.find("db: "), std::string::npos) << start.log;
        EXPECT_NE(start.log.find(database), std::string::npos) << start.log;
        if (c.setup == Setup::kNoPermission) ::chmod(database.c_str(), 0644);
        EXPECT_EQ(installation.Read("Bin/List/data_music.db"), before) << "the file is untouched";
        EXPECT_EQ(installation.CompanionLog(), "") << "nothing else started";
    }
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

// The shared table of message numbers held by a stuck process costs the start one bounded wait and
// one log line; the program runs with numbers of its own (it posts them only to itself).
TEST(Startup, AHeldMessageTableLockDelaysTheStartOnceAndItRuns) {
    TestInstallation installation;
    const std::string folder = orvo::test::PrivateRuntimeFolder() + "/orvo";
    std::filesystem::create_directories(folder);
    const orvo::kernel::UniqueFd held(::open((folder + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    const std::string log = installation.temp() / "orvo.log";
    orvo::SetLogTarget(log);
    const int code = StartProgram(installation);
    orvo::SetLogTarget("");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(installation.Exists("Bin/List/data_music.db")) << "the program ran";
    const std::string lines = TestInstallation::ReadNative(log);
    const std::string line = "the shared message numbers in " + folder + "/messages cannot be locked";
    EXPECT_NE(lines.find(line), std::string::npos) << lines;
    EXPECT_EQ(lines.find(line), lines.rfind(line)) << lines;
}

// ---- one instance ------------------------------------------------------------------------------

TEST(Startup, SecondInstanceBringsTheFirstForwardAndEnds) {
    for (const int delay_ms : {0, 500}) {
        TestInstallation installation;
        StandInWindow first;
        ASSERT_TRUE(first.Start({"windowsorvo.win", "Orvo player", "tempwinorvo", delay_ms}));
        // The lock is taken before the window is made: wait for the lock only.
        ASSERT_TRUE(orvo::testing::WaitUntil([&] {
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
// standard error, headless) names the path that was tried and why it cannot be used, and the
// program ends with 0 before it opens the database. As root no permission keeps a folder from being
// written, so the cases that need a refusal run their child under a user id of its own (root only),
// as do those that give the folder to another user.
TEST(Startup, ARuntimeFolderThatCannotBeUsedGivesTheLockMessageNamingIt) {
    enum class Setup {
        kLockFileIsAFolder,
        kFolderIsAFile,
        kFolderOfAnotherUser,
        kFolderCannotBeMade,
        kNoUsableBase,
        kGateHeld
    };
    struct Case {
        const char* name;
        Setup setup;
        bool as_other_user;  // the child runs under `user` (root only)
        const char* at;      // the path named, under the runtime base ("" for the fallback folder)
        const char* why;     // UTF-8; "%u" stands for `user`
    };
    const Case cases[] = {
        {"lock file is a folder", Setup::kLockFileIsAFolder, false, "/orvo/sem-tempwinorvo.gate",
         "无法使用它：Is a directory"},
        {"a file in the folder's place", Setup::kFolderIsAFile, false, "/orvo", "它不是文件夹。"},
        {"folder of another user", Setup::kFolderOfAnotherUser, false, "/orvo", "它属于另一个用户（用户号 %u）。"},
        {"folder cannot be made", Setup::kFolderCannotBeMade, true, "/orvo", "无法创建它：Permission denied"},
        {"no usable base, fallback a file", Setup::kNoUsableBase, true, "", "它不是文件夹。"},
        {"gate held by another process", Setup::kGateHeld, false, "/orvo/sem-tempwinorvo.gate",
         "它被另一个进程占用超过 3 秒。"},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        if ((c.as_other_user || c.setup == Setup::kFolderOfAnotherUser) && !root) continue;
        TestInstallation installation;
        const std::string errors = installation.temp() / "stderr.txt";
        const std::string runtime = installation.temp() / "run";
        const uid_t user = static_cast<uid_t>(60000 + ::getpid() % 5000);
        const std::string fallback = "/tmp/orvo-" + std::to_string(user);
        std::filesystem::create_directories(runtime);
        // The other user reaches the runtime base through the test's folder.
        if (c.as_other_user) ::chmod(installation.temp().path().c_str(), 0711);
        ASSERT_EQ(::chown(runtime.c_str(), c.as_other_user ? user : ::geteuid(), static_cast<gid_t>(-1)), 0);
        ::chmod(runtime.c_str(), c.setup == Setup::kFolderCannotBeMade ? 0500 : 0700);
        std::string xdg = runtime;
        orvo::kernel::UniqueFd held;  // the other process's lock, given back when the case ends
        switch (c.setup) {
            case Setup::kLockFileIsAFolder:
                std::filesystem::create_directories(runtime + "/orvo/sem-tempwinorvo.gate");
                ::chmod((runtime + "/orvo").c_str(), 0700);
                break;
            case Setup::kFolderIsAFile:
                std::ofstream(runtime + "/orvo") << "x";
                break;
            case Setup::kFolderOfAnotherUser:
                std::filesystem::create_directories(runtime + "/orvo");
                ASSERT_EQ(::chown((runtime + "/orvo").c_str(), user, static_cast<gid_t>(-1)), 0);
                break;
            case Setup::kFolderCannotBeMade:
                break;
            case Setup::kNoUsableBase:
                std::ofstream(installation.temp() / "plain") << "x";
                xdg = installation.temp() / "plain/run";
                std::ofstream(fallback) << "x";
                break;
            case Setup::kGateHeld:
                std::filesystem::create_directories(runtime + "/orvo");
                ::chmod((runtime + "/orvo").c_str(), 0700);
                held = orvo::kernel::UniqueFd(
                    ::open((runtime + "/orvo/sem-tempwinorvo.gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
                ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
                break;
        }
        const auto start = std::chrono::steady_clock::now();
        const int code = RunInChild([&] {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
            if (c.as_other_user && ::setresuid(user, user, user) != 0) ::_exit(5);
            orvo::testing::UseHeadlessDisplay();
            orvo::clock::UseReal();
            orvo::path::SetProgramFolder(installation.folder());
            ToolkitStartup();
            AppStartup();
            ::_exit(4);  // AppStartup ends the process
        });
        const auto took = std::chrono::steady_clock::now() - start;
        std::error_code ignored;
        if (c.as_other_user) std::filesystem::remove_all(fallback, ignored);
        EXPECT_EQ(code, 0) << c.name;
        std::string why = c.why;
        if (const size_t at = why.find("%u"); at != std::string::npos) why.replace(at, 2, std::to_string(user));
        const std::string at = *c.at ? runtime + c.at : fallback;
        const std::string text = TestInstallation::ReadNative(errors);
        EXPECT_NE(text.find("错误!: 无法完成单实例检查：运行时文件夹不可用。 " + at + " " + why + "\n"),
                  std::string::npos)
            << c.name << ": " << text;
        EXPECT_FALSE(installation.Exists("Bin/List/data_music.db")) << c.name;
        if (c.setup == Setup::kGateHeld) {
            EXPECT_LT(took, std::chrono::seconds(20)) << "the wait is bounded";
        }
    }
}

}  // namespace

// A settings file that another process keeps locked (a stuck writer) does not hang the start: the
// completion of the defaults gives up after the bound, the box names the file and why, and the
// program ends with 0 before it takes the instance lock or opens the database.
TEST(Startup, ASettingsFileHeldByAnotherProcessEndsTheStartWithTheLockMessage) {
    TestInstallation installation;
    const std::string errors = installation.temp() / "stderr.txt";
    const std::string settings = installation.folder() + "/Bin/config/Setting.ini";
    std::filesystem::create_directories(installation.folder() + "/Bin/config");
    const orvo::kernel::UniqueFd held(::open(settings.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartProgram(installation, errors), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(20)) << "the wait is bounded";
    const std::string text = TestInstallation::ReadNative(errors);
    EXPECT_NE(text.find("错误!: 无法完成启动：设置文件不可用。 " + settings + " 它被另一个进程占用超过 3 秒。\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(installation.Exists("Bin/List/data_music.db"));
    EXPECT_EQ(installation.Read("Bin/config/Setting.ini"), "") << "nothing was written";
}
