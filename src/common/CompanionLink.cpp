#include "common/CompanionLink.h"

#include "platform/kernel/Log.h"
#include "platform/win/User.h"
#include "common/WindowSearch.h"

namespace {

// Posting to handle 0 would put a stray message into the sender's own queue, so a missing receiver
// means the message is lost, as it is meant to be.
void PostTo(const char* title_part, const char* window_class, uint32_t code) {
    HWND receiver = FindWindowByTitlePart(title_part, window_class);
    if (!receiver) return;
    if (!PostMessageA(receiver, CompanionCommandMessage, code, 0)) {
        OrvoLog("link", "post of %u to \"%s\" failed (error %u)", static_cast<unsigned>(code), window_class,
                static_cast<unsigned>(GetLastError()));
    }
}

}  // namespace

void SendCompanionCommand(CompanionCommand code) {
    PostTo(kCommandWindowTitle, kCommandWindowClass, static_cast<uint32_t>(code));
}

void PostMainNotification(MainNotification code) {
    PostTo(kMainWindowTitlePart, kMainWindowClass, static_cast<uint32_t>(code));
}
