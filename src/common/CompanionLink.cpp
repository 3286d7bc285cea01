/*
 * Sends link codes as message 521 to a window found by class and title part, looked up afresh on
 * every call. A command is first offered to a handler kept in an atomic, which may queue it or
 * drop it. Only when the handler declines does this code post the command itself.
 */
#include "common/CompanionLink.h"

#include <atomic>

#include "common/WindowSearch.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"

namespace {

// Null means there is no handler, so every command is posted straight to its window or dropped.
std::atomic<CompanionCommandHandler> s_command_handler{nullptr};

// Posting to handle 0 would put a stray message into the sender's own queue, so a missing receiver
// means the message is not posted. False when it was not.
bool PostTo(HWND receiver, const char* window_class, uint32_t code) {
    if (!receiver) return false;
    // PostMessageA returns at once, so only a failure to queue the message is logged.
    if (PostMessageA(receiver, CompanionCommandMessage, code, 0)) return true;
    OrvoLog("link", "post of %u to \"%s\" failed (error %u)", static_cast<unsigned>(code), window_class,
            static_cast<unsigned>(GetLastError()));
    return false;
}

}  // namespace

void SetCompanionCommandHandler(CompanionCommandHandler handler) {
    s_command_handler = handler;
}

void SendCompanionCommand(CompanionCommand code) {
    const auto number = static_cast<uint32_t>(code);
    HWND receiver = FindWindowByTitlePart(kCommandWindowTitle, kCommandWindowClass);
    // The window is looked up first so that the handler can be told whether it exists.
    if (const CompanionCommandHandler handler = s_command_handler.load();
        handler && handler(code, receiver != nullptr)) {
        return;
    }
    if (!receiver) {
        OrvoLog("link", "command %u dropped: the companion's command window is not there",
                static_cast<unsigned>(number));
        return;
    }
    PostTo(receiver, kCommandWindowClass, number);
}

void PostMainNotification(MainNotification code) {
    const auto number = static_cast<uint32_t>(code);
    HWND receiver = FindWindowByTitlePart(kMainWindowTitlePart, kMainWindowClass);
    if (!receiver) {
        OrvoLog("link", "notification %u dropped: the main window is not there", static_cast<unsigned>(number));
        return;
    }
    PostTo(receiver, kMainWindowClass, number);
}
