#include "common/SettingsWriteFailure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "platform/kernel/Paths.h"
#include "platform/kernel/WinTypes.h"

namespace {

std::mutex s_mutex;
SettingsWriteFailureNotice s_notice;
// The process whose run has reported (a child forked from it starts a run of its own), 0 for none.
pid_t s_reported_by = 0;
// Met before the notice was set, by s_reported_by, and not told yet.
bool s_has_untold = false;
SettingsWriteFailure s_untold;

// Why, in the user's words (UTF-8).
std::string Why(const SettingsWriteFailure& failure) {
    // Whatever the write's error: the user must move the entry away before any write can succeed.
    if (failure.not_a_file) return "它不是一个文件";
    switch (failure.error) {
        case ERROR_DISK_FULL:
            return "磁盘已满";
        case ERROR_ACCESS_DENIED:
            return "没有写入它的权限";
        case ERROR_WRITE_PROTECT:
            return "它所在的磁盘是只读的";
        case ERROR_PATH_NOT_FOUND:
            return "它所在的文件夹不存在";
        default:
            return "错误码 " + std::to_string(failure.error);
    }
}

// When the held change can be written, in the user's words (UTF-8): it goes with the program's next
// write of the file or its end.
std::string WrittenWhen(const SettingsWriteFailure& failure) {
    if (failure.not_a_file) return "它被移走后";
    switch (failure.error) {
        case ERROR_DISK_FULL:
            return "磁盘有空间后";
        case ERROR_ACCESS_DENIED:
            return "有写入权限后";
        case ERROR_WRITE_PROTECT:
            return "磁盘可写后";
        case ERROR_PATH_NOT_FOUND:
            return "文件夹恢复后";
        default:
            return "能写入后";
    }
}

}  // namespace

SettingsWriteFailure SettingsWriteFailureOf(const std::string& path, unsigned error) {
    SettingsWriteFailure failure;
    failure.native_path = orvo::path::ToNativePath(path);
    failure.error = error;
    struct stat st {};
    failure.not_a_file = ::stat(failure.native_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    return failure;
}

void SetSettingsWriteFailureNotice(SettingsWriteFailureNotice notice) {
    bool tell = false;
    SettingsWriteFailure untold;
    {
        std::lock_guard lock(s_mutex);
        s_notice = std::move(notice);
        tell = s_notice && s_has_untold && s_reported_by == ::getpid();
        if (tell) untold = std::move(s_untold);
        if (s_notice) s_has_untold = false;
        notice = s_notice;
    }
    if (tell) notice(untold);
}

bool ReportSettingsWriteFailure(SettingsWriteFailure failure) {
    SettingsWriteFailureNotice notice;
    {
        std::lock_guard lock(s_mutex);
        if (s_reported_by == ::getpid()) return false;
        s_reported_by = ::getpid();
        s_has_untold = !s_notice;
        if (s_has_untold) {
            s_untold = std::move(failure);
            return true;
        }
        notice = s_notice;
    }
    notice(failure);
    return true;
}

std::string SettingsWriteFailureTitle() {
    return "保存设置！";
}

std::string SettingsWriteFailureText(const SettingsWriteFailure& failure) {
    return "无法写入设置文件（" + Why(failure) + "），更改的设置已暂存，将在" + WrittenWhen(failure) + "写入。\n" +
           failure.native_path;
}
