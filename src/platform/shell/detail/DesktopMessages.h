#pragma once
// The messages the layer sends to the desktop's services, built in one place for the layer and for
// the bare client of the stand-in desktop (the benchmarks' yardstick), so both always send the same.
// Each returns a new message (the caller unrefs it), or nullptr when libdbus has no memory for it.
// Threads: any.

#include <dbus/dbus.h>

#include <cstdint>
#include <string>

#include "platform/kernel/WinTypes.h"

namespace orvo::shell {

// A balloon as org.freedesktop.Notifications.Notify: the program's name and desktop entry, the icon of
// the balloon's NIIF_* kind (none for another), normal urgency, no actions. `summary` and `body` are
// UTF-8 (the body escaped already for a server that reads markup); `replaces_id` 0 asks for a new
// notification; `timeout_ms` 0 leaves the time on screen to the server.
DBusMessage* NewNotifyCall(uint32_t replaces_id, DWORD kind, const std::string& summary, const std::string& body,
                           UINT timeout_ms);
// The launcher entry's Update signal with the progress (0 to 1) and whether a dock shows it.
DBusMessage* NewLauncherUpdate(double progress, bool visible);

}  // namespace orvo::shell
