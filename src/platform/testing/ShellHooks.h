#pragma once
// Testing hooks for the shell services: the tray model and host clicks, the taskbar model, the
// dialog answerer and the ShellExecuteA recording switch. Usable with or without a session bus
// (see StandInDesktop.h for a private bus with stand-ins of the desktop's services).
// Threads: any.

#include "platform/shell/detail/ShellHooks.h"

namespace orvo::testing {

using orvo::shell::BalloonState;
using orvo::shell::DialogAnswer;
using orvo::shell::DialogAnswerer;
using orvo::shell::DialogRequest;
using orvo::shell::HostClick;
using orvo::shell::ShellExecuteRecord;
using orvo::shell::TaskbarWindowState;
using orvo::shell::TrayIconState;

using orvo::shell::Balloons;
using orvo::shell::ClearDialogRequests;
using orvo::shell::ClickTrayIcon;
using orvo::shell::DialogRequests;
using orvo::shell::NotificationServerOwner;
using orvo::shell::NotificationServerReadsMarkup;
using orvo::shell::ReconnectSessionBus;
using orvo::shell::RecordShellExecute;
using orvo::shell::ResetTaskbar;
using orvo::shell::ResetTray;
using orvo::shell::SetDialogAnswerer;
using orvo::shell::SetTaskbarAvailable;
using orvo::shell::ShellExecuteRecords;
using orvo::shell::TaskbarObjects;
using orvo::shell::TaskbarWindows;
using orvo::shell::TrayIcons;

// Everything above back to its start: no icons, balloons, taskbar state, answerer or records.
void ResetShellServices();

}  // namespace orvo::testing
