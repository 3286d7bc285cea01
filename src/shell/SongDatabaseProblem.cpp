/*
 * Turns the fault of a song-database opening into a UTF-8 reason for the start-up box. The
 * untouched-file note is appended only when the file opened. Any fault not listed reaches the
 * generic line at the end.
 */
#include "shell/SongDatabaseProblem.h"

std::string SongDatabaseProblemText(const orvo::library::SongDatabaseOpening& opening) {
    using orvo::library::SongDatabaseFault;
    // Said of a file that opened: nothing was written to it.
    const std::string untouched = opening.opened ? "文件保持原样，未作任何改动。" : "";
    switch (opening.fault) {
        case SongDatabaseFault::kNone:
            return {};
        case SongDatabaseFault::kNoPermission:
            return "没有读写它的权限。" + untouched;
        case SongDatabaseFault::kNotAFile:
            return "它不是文件。";
        case SongDatabaseFault::kNotADatabase:
            return "无法读取：它不是歌曲数据库，或者数据库密钥（Setting.ini 中 [Setting] 的 DbKey）不对。" + untouched;
        case SongDatabaseFault::kDamaged:
            return "无法读取：文件已损坏。" + untouched;
        case SongDatabaseFault::kLocked:
            // The wait is kSqliteBusyTimeoutMs in whole seconds, truncated, so a 2500 ms timeout
            // would show as 2.
            return "它被另一个进程锁定超过 " + std::to_string(kSqliteBusyTimeoutMs / 1000) + " 秒。" + untouched;
        case SongDatabaseFault::kIoError:
            return "读写它时磁盘出错。" + untouched;
        case SongDatabaseFault::kOther:
            break;
    }
    const std::string code = opening.code != 0 ? "（错误码 " + std::to_string(opening.code) + "）" : "";
    // For example, a file that opened with code 11 gives "无法读取（错误码 11）。" followed by the note, and
    // a file that did not open with code 0 gives just "无法打开。".
    return (opening.opened ? "无法读取" : "无法打开") + code + "。" + untouched;
}
