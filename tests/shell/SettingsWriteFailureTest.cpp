// A change of the settings file that cannot be written (here a full disk: a file size limit makes
// every write of the file fail as ENOSPC would) is told to the user once per run, through the notice
// the program sets; the main program shows it as one balloon. Each case is a run of its own (a child).

#include "common/SettingsWriteFailure.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "common/Settings.h"
#include "framework/Toolkit.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/WinTypes.h"
#include "platform/win/User.h"
#include "shell/ShellGlobals.h"
#include "shell/Startup.h"

namespace {

using orvo::test::RunInChild;
using orvo::test::TestInstallation;

// From here on no file of this process grows past `bytes` (RLIM_INFINITY: any size again): a write
// past it fails as on a full disk.
void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(9);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(9);
}

TEST(SettingsWriteFailure, IsToldOncePerRunWhetherTheNoticeIsSetBeforeOrAfter) {
    for (const bool notice_first : {true, false}) {
        SCOPED_TRACE(notice_first ? "notice set first" : "notice set after the failure");
        TestInstallation installation;
        std::filesystem::create_directories(installation.Path("Bin/config"));
        const std::string told = installation.temp() / "told.txt";
        const int code = RunInChild([&] {
            orvo::path::SetProgramFolder(installation.folder());
            WriteDefaultSettings();
            std::string lines;  // written once the size limit is lifted
            auto notice = [&lines](const SettingsWriteFailure& failure) {
                lines += std::to_string(failure.error) + "|" + SettingsWriteFailureTitle() + "|" +
                         SettingsWriteFailureText(failure) + "\n";
            };
            if (notice_first) SetSettingsWriteFailureNotice(notice);
            LimitFileSize(64);
            WriteSetting("Player", "Voice", "70");
            WriteSetting("Player", "PlayMode", "2");
            WriteDefaultEqSettings();
            if (!notice_first) SetSettingsWriteFailureNotice(notice);
            WriteSetting("Setting", "AlbumMin", "0");
            LimitFileSize(RLIM_INFINITY);
            std::ofstream(told) << lines;
            ::_exit(0);
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(TestInstallation::ReadNative(told),
                  std::to_string(ERROR_DISK_FULL) +
                      "|保存设置！|无法写入设置文件（磁盘已满），更改的设置已暂存，将在磁盘有空间后写入。\n" +
                      installation.Path("Bin/config/Setting.ini") + "\n");
        EXPECT_EQ(installation.Read("Bin/config/Setting.ini").find("Voice=70"), std::string::npos);
    }
}

TEST(SettingsWriteFailure, TheWhyNamesTheFault) {
    struct Case {
        unsigned error;
        bool not_a_file;
        const char* why;
        const char* when;  // the held change is written
    };
    const Case cases[] = {
        {ERROR_DISK_FULL, false, "磁盘已满", "磁盘有空间后"},
        {ERROR_ACCESS_DENIED, false, "没有写入它的权限", "有写入权限后"},
        {ERROR_WRITE_PROTECT, false, "它所在的磁盘是只读的", "磁盘可写后"},
        {ERROR_PATH_NOT_FOUND, false, "它所在的文件夹不存在", "文件夹恢复后"},
        {ERROR_TOO_MANY_OPEN_FILES, false, "错误码 4", "能写入后"},
        {ERROR_ACCESS_DENIED, true, "它不是一个文件", "它被移走后"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsWriteFailureText({"/x/Setting.ini", c.error, c.not_a_file}),
                  std::string("无法写入设置文件（") + c.why + "），更改的设置已暂存，将在" + c.when +
                      "写入。\n/x/Setting.ini");
    }
}

// A value whose write failed is held; the process's orderly end writes it once the disk has room, and
// says it was not written when the disk is still full.
TEST(SettingsWriteFailure, AHeldValueIsWrittenAtTheOrderlyEnd) {
    for (const bool room_made : {true, false}) {
        SCOPED_TRACE(room_made ? "room made" : "still full");
        TestInstallation installation;
        std::filesystem::create_directories(installation.Path("Bin/config"));
        const std::string log = installation.temp() / "orvo.log";
        const int code = RunInChild([&] {
            orvo::path::SetProgramFolder(installation.folder());
            orvo::SetLogTarget(log);
            WriteDefaultSettings();
            LimitFileSize(64);
            WriteSetting("Setting", "StartWithWindows", "2");
            if (room_made) LimitFileSize(RLIM_INFINITY);
            const bool written = WriteKeptSettings(std::chrono::milliseconds(1000));
            ::_exit(written ? 0 : 1);
        });
        EXPECT_EQ(code, room_made ? 0 : 1);
        EXPECT_EQ(installation.Read("Bin/config/Setting.ini").find("StartWithWindows=2\r\n") != std::string::npos,
                  room_made);
        if (room_made) {
            // (With the disk still full the log, a file too, cannot grow either.)
            EXPECT_NE(
                TestInstallation::ReadNative(log).find("1 values that an earlier write could not store are written"),
                std::string::npos)
                << TestInstallation::ReadNative(log);
        }
    }
}

// A folder standing where the settings file should be is told as such, whatever error the write met.
TEST(SettingsWriteFailure, AFolderInTheFilesPlaceIsNotAFile) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/config/Setting.ini"));
    const std::string told = installation.temp() / "told.txt";
    const int code = RunInChild([&] {
        orvo::path::SetProgramFolder(installation.folder());
        std::string text;
        SetSettingsWriteFailureNotice(
            [&text](const SettingsWriteFailure& failure) { text = SettingsWriteFailureText(failure); });
        WriteSetting("Player", "Voice", "70");
        std::ofstream(told) << text;
        ::_exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TestInstallation::ReadNative(told),
              "无法写入设置文件（它不是一个文件），更改的设置已暂存，将在它被移走后写入。\n" +
                  installation.Path("Bin/config/Setting.ini"));
}

// Values whose write failed on a full disk go with the next write that succeeds once there is room;
// a newer value of the same key wins.
TEST(SettingsWriteFailure, ValuesNotWrittenOnAFullDiskGoWithTheNextWrite) {
    struct Write {
        const char* key;
        const char* value;
    };
    struct Case {
        std::vector<Write> while_full;
        Write with_room;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{{"Voice", "70"}, {"PlayMode", "2"}, {"Voice", "71"}},
         {"BkgColor", "x"},
         {"Voice=71", "PlayMode=2", "BkgColor=x"}},
        {{{"Voice", "70"}}, {"Voice", "80"}, {"Voice=80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        TestInstallation installation;
        std::filesystem::create_directories(installation.Path("Bin/config"));
        const int code = RunInChild([&] {
            orvo::path::SetProgramFolder(installation.folder());
            WriteDefaultSettings();
            LimitFileSize(64);
            for (const Write& w : c.while_full) WriteSetting("Player", w.key, w.value);
            LimitFileSize(RLIM_INFINITY);
            WriteSetting("Player", c.with_room.key, c.with_room.value);
            ::_exit(0);
        });
        EXPECT_EQ(code, 0);
        const std::string file = installation.Read("Bin/config/Setting.ini");
        for (const std::string& line : c.lines) EXPECT_NE(file.find(line + "\r\n"), std::string::npos) << line << file;
    }
}

// The main program's run: a settings file that lacks its defaults and cannot be written on a full
// disk gives one balloon (on standard error, headless without a bus), however many writes fail
// after it (the exit's included); the program runs on its defaults.
TEST(SettingsWriteFailure, TheMainProgramShowsOneBalloonPerRun) {
    TestInstallation installation;
    std::filesystem::create_directories(installation.Path("Bin/config"));
    // Larger than the limit below, which the database, the logs and the background file stay under.
    constexpr size_t kLimit = 1 << 20;
    std::ofstream(installation.Path("Bin/config/Setting.ini"), std::ios::binary)
        << "[Pad]\r\nx=" << std::string(kLimit + 4096, 'x') << "\r\n";
    const std::string errors = installation.temp() / "stderr.txt";
    const int code = RunInChild(
        [&] {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            orvo::path::SetProgramFolder(installation.folder());
            ToolkitStartup();
            LimitFileSize(kLimit);
            // The program runs until its window is closed: close it once it is there and the tasks
            // queued during the start (the balloon's among them) had their turn.
            std::thread([] {
                for (int i = 0; i < 12000 && !MainWindowHandle; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (MainWindowHandle) PostMessageW(MainWindowHandle, WM_CLOSE, 0, 0);
            }).detach();
            AppStartup();
        },
        60);
    EXPECT_EQ(code, 0);
    const std::string text = TestInstallation::ReadNative(errors);
    const std::string balloon = "保存设置！: 无法写入设置文件（磁盘已满），更改的设置已暂存，将在磁盘有空间后写入。\n" +
                                installation.Path("Bin/config/Setting.ini") + "\n";
    EXPECT_NE(text.find(balloon), std::string::npos) << text;
    EXPECT_EQ(text.find(balloon), text.rfind(balloon)) << "once: " << text;
    EXPECT_EQ(text.find("保存设置！"), text.rfind("保存设置！")) << text;
}

}  // namespace
