#include "common/SettingsWriteFailure.h"

#include <unistd.h>

#include <mutex>
#include <utility>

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
std::string Why(unsigned error) {
    switch (error) {
        case ERROR_DISK_FULL:
            return "磁盘已满";
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return "没有写入它的权限";
        case ERROR_PATH_NOT_FOUND:
            return "它所在的文件夹不存在";
        default:
            return "错误码 " + std::to_string(error);
    }
}

}  // namespace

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
    return "无法写入设置文件（" + Why(failure.error) + "），更改的设置没有保存。\n" + failure.native_path;
}
