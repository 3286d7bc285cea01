/*
 * Builds the two libdbus messages that the desktop's services receive: a Notify method call on the
 * freedesktop notification service, and the launcher entry's Update signal. Each opens an append
 * iterator and adds the arguments in the order of the member's signature, nesting arrays and
 * dictionary entries through the bus helpers.
 */
#include "platform/shell/detail/DesktopMessages.h"

#include <algorithm>

#include "platform/shell/ShellApi.h"
#include "platform/shell/detail/BusConnection.h"

namespace orvo::shell {

DBusMessage* NewNotifyCall(uint32_t replaces_id, DWORD kind, const std::string& summary, const std::string& body,
                           UINT timeout_ms) {
    const char* icon_name = kind == NIIF_INFO      ? "dialog-information"
                            : kind == NIIF_WARNING ? "dialog-warning"
                            : kind == NIIF_ERROR   ? "dialog-error"
                                                   : "";
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
    if (!call) return nullptr;
    DBusMessageIter iter, actions, hints, entry, variant;
    dbus_message_iter_init_append(call, &iter);
    // Notify takes the application name, the id to replace, the icon, summary, body, actions,
    // hints and timeout in exactly this order; any other order would not match its signature.
    bus::AppendString(&iter, "Orvo player");
    bus::AppendUint32(&iter, replaces_id);
    bus::AppendString(&iter, icon_name);
    bus::AppendString(&iter, summary);
    bus::AppendString(&iter, body);
    // The actions array stays empty, but it must still be opened and closed so that the argument
    // is present.
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &actions);
    dbus_message_iter_close_container(&iter, &actions);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &hints);
    bus::OpenDictEntry(&hints, &entry, &variant, "desktop-entry", "s");
    bus::AppendString(&variant, "orvoplayer");
    bus::CloseDictEntry(&hints, &entry, &variant);
    bus::OpenDictEntry(&hints, &entry, &variant, "urgency", "y");
    const uint8_t urgency = 1;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BYTE, &urgency);
    bus::CloseDictEntry(&hints, &entry, &variant);
    dbus_message_iter_close_container(&iter, &hints);
    // A 0 becomes -1, which lets the server choose the time; larger values are clamped to the
    // int32 range, so 4000000000 is sent as 2147483647.
    bus::AppendInt32(&iter, timeout_ms == 0 ? -1 : static_cast<int32_t>(std::min<UINT>(timeout_ms, 0x7FFFFFFF)));
    return call;
}

DBusMessage* NewLauncherUpdate(double progress, bool visible) {
    DBusMessage* signal =
        dbus_message_new_signal("/org/orvoplayer/LauncherEntry", "com.canonical.Unity.LauncherEntry", "Update");
    if (!signal) return nullptr;
    DBusMessageIter iter, dict, entry, variant;
    dbus_message_iter_init_append(signal, &iter);
    // The first argument names the launcher entry by its desktop-file URI; the properties follow
    // as a dictionary of variants.
    bus::AppendString(&iter, "application://orvoplayer.desktop");
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
    bus::OpenDictEntry(&dict, &entry, &variant, "progress", "d");
    bus::AppendDouble(&variant, progress);
    bus::CloseDictEntry(&dict, &entry, &variant);
    bus::OpenDictEntry(&dict, &entry, &variant, "progress-visible", "b");
    bus::AppendBool(&variant, visible);
    bus::CloseDictEntry(&dict, &entry, &variant);
    dbus_message_iter_close_container(&iter, &dict);
    return signal;
}

}  // namespace orvo::shell
