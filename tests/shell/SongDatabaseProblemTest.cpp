// What the start-up's box says below the song database's name when the database cannot be used:
// each fault in the program's own words, never SQLite's; "the file was left as it was" only for a
// file that opened.

#include "shell/SongDatabaseProblem.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using orvo::library::SongDatabaseFault;
using orvo::library::SongDatabaseFaultOf;
using orvo::library::SongDatabaseOpening;

constexpr char kUntouched[] = "文件保持原样，未作任何改动。";

TEST(SongDatabaseProblem, EachFaultHasItsReasonInTheProgramsWords) {
    struct Case {
        SongDatabaseFault fault;
        bool opened;
        int code;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {SongDatabaseFault::kNone, true, 0, ""},
        {SongDatabaseFault::kNoPermission, false, 14, "没有读写它的权限。"},
        {SongDatabaseFault::kNotAFile, false, 14, "它不是文件。"},
        {SongDatabaseFault::kNotADatabase, true, 26,
         std::string("无法读取：它不是歌曲数据库，或者数据库密钥（Setting.ini 中 [Setting] 的 DbKey）不对。") +
             kUntouched},
        {SongDatabaseFault::kDamaged, true, 11, std::string("无法读取：文件已损坏。") + kUntouched},
        {SongDatabaseFault::kLocked, true, 5, std::string("它被另一个进程锁定超过 5 秒。") + kUntouched},
        {SongDatabaseFault::kIoError, true, 10, std::string("读写它时磁盘出错。") + kUntouched},
        {SongDatabaseFault::kOther, true, 1, std::string("无法读取（错误码 1）。") + kUntouched},
        {SongDatabaseFault::kOther, false, 14, "无法打开（错误码 14）。"},
        {SongDatabaseFault::kOther, false, 0, "无法打开。"},
    };
    for (const Case& c : cases) {
        SongDatabaseOpening opening;
        opening.opened = c.opened;
        opening.fault = c.fault;
        opening.code = c.code;
        opening.reason = "database disk image is malformed";  // SQLite's words never reach the box
        EXPECT_EQ(SongDatabaseProblemText(opening), c.text) << static_cast<int>(c.fault);
    }
}

TEST(SongDatabaseProblem, SqliteCodesAndTheErrnoBehindThemNameTheFault) {
    struct Case {
        int code;
        int system_error;
        SongDatabaseFault fault;
    };
    const Case cases[] = {
        {14, EACCES, SongDatabaseFault::kNoPermission},  // unable to open: mode 000, or a folder that refuses
        {14, EPERM, SongDatabaseFault::kNoPermission},
        {14, EROFS, SongDatabaseFault::kNoPermission},
        {14, EISDIR, SongDatabaseFault::kNotAFile},
        {14, ENOENT, SongDatabaseFault::kOther},
        {3, 0, SongDatabaseFault::kNoPermission},
        {8, 0, SongDatabaseFault::kNoPermission},
        {26, 0, SongDatabaseFault::kNotADatabase},
        {11, 0, SongDatabaseFault::kDamaged},
        {5, 0, SongDatabaseFault::kLocked},
        {6, 0, SongDatabaseFault::kLocked},
        {10, 0, SongDatabaseFault::kIoError},
        {10 | (3 << 8), 0, SongDatabaseFault::kIoError},  // an extended code: its primary code counts
        {1, 0, SongDatabaseFault::kOther},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SongDatabaseFaultOf(c.code, c.system_error), c.fault) << c.code << " errno " << c.system_error;
    }
}

}  // namespace
