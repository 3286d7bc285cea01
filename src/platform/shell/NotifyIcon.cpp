// Shell_NotifyIconA: each icon is a StatusNotifierItem on the layer's session-bus connection, its
// balloons desktop notifications.
// Threads: callers on any thread (the system's on the UI thread); the bus thread answers the
// host's property reads, turns its clicks into posted messages and reads the notification server's
// answers and follows who owns the watcher's and the notification server's names. s_mutex guards
// s_icons, s_balloons, s_owners and the capabilities; it is held across a send that expects an answer
// (so that the answer's serial is known before the bus thread reads the answer), and never across a
// bus call that waits. Nothing a balloon does waits for the bus: what the bus thread knows answers.

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Icon.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/shell/ShellApi.h"
#include "platform/shell/detail/BusText.h"
#include "platform/shell/detail/DesktopMessages.h"
#include "platform/shell/detail/SessionBus.h"
#include "platform/shell/detail/ShellHooks.h"
#include "platform/win/Input.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace orvo::shell {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kKdeWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kFdoWatcher = "org.freedesktop.StatusNotifierWatcher";
constexpr const char* kNotifications = "org.freedesktop.Notifications";

struct Icon {
    TrayIconState state;
    // The newest balloon's Notify while its answer is out (else 0), and the id it asked to replace.
    uint32_t latest_serial = 0;
    uint32_t latest_replaces = 0;
    // Notify calls of older balloons whose answers are still out: the notifications they name are
    // closed when they come, unless the newest balloon took their place.
    std::vector<uint32_t> older_serials;
    bool refused = false;  // the last NIM_ADD found no bus
    // Registered with every watcher name before the bus had said which one is there: the first answer
    // about the watchers does not register it again.
    bool registered_unseen = false;
};

// A name's owner as the bus thread last learnt it (the answer to GetNameOwner, then NameOwnerChanged):
// nullopt until the first answer, "" with no owner.
struct NameOwner {
    std::optional<std::string> unique;
    uint32_t serial = 0;  // GetNameOwner's while its answer is out
};

std::mutex s_mutex;
std::vector<Icon> s_icons;
std::vector<BalloonState> s_balloons;
std::map<std::string, NameOwner> s_owners;
// The notification server (its unique name) whose capabilities were asked, the serial of that
// question while its answer is out, and whether it reads markup (unknown until the answer).
std::string s_caps_owner;
uint32_t s_caps_serial = 0;
std::optional<bool> s_caps_markup;
bool s_setup_added = false;

Icon* FindLocked(HWND hwnd, UINT id) {
    for (auto& icon : s_icons) {
        if (icon.state.hwnd == hwnd && icon.state.id == id) return &icon;
    }
    return nullptr;
}

Icon* FindByBusNameLocked(const char* name) {
    for (auto& icon : s_icons) {
        if (icon.state.exported && name && icon.state.bus_name == name) return &icon;
    }
    return nullptr;
}

std::string ItemBusName(UINT id) {
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(id);
}

// The icon's pixels as a StatusNotifierItem pixmap: ARGB32, network byte order, straight alpha.
void TakeIconPixels(TrayIconState& state, HICON icon) {
    state.icon = icon;
    state.icon_width = state.icon_height = 0;
    state.icon_argb.clear();
    orvo::gdi::IconPixels pixels;
    if (!icon || !orvo::gdi::GetIconPixels(icon, &pixels) || pixels.width <= 0 || pixels.height <= 0) return;
    state.icon_width = pixels.width;
    state.icon_height = pixels.height;
    state.icon_argb.reserve(pixels.pixels.size() * 4);
    for (uint32_t p : pixels.pixels) {
        const uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 0 && a != 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        } else if (a == 0) {
            r = g = b = 0;
        }
        state.icon_argb.push_back(static_cast<uint8_t>(a));
        state.icon_argb.push_back(static_cast<uint8_t>(r));
        state.icon_argb.push_back(static_cast<uint8_t>(g));
        state.icon_argb.push_back(static_cast<uint8_t>(b));
    }
}

// ---- Properties

void AppendPixmaps(DBusMessageIter* iter, const TrayIconState* state) {
    DBusMessageIter array;
    dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(iiay)", &array);
    if (state && !state->icon_argb.empty()) {
        DBusMessageIter entry, bytes;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        bus::AppendInt32(&entry, state->icon_width);
        bus::AppendInt32(&entry, state->icon_height);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes);
        const uint8_t* data = state->icon_argb.data();
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(state->icon_argb.size()));
        dbus_message_iter_close_container(&entry, &bytes);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(iter, &array);
}

const char* const kPropertyNames[] = {"Category",
                                      "Id",
                                      "Title",
                                      "Status",
                                      "WindowId",
                                      "IconName",
                                      "IconPixmap",
                                      "OverlayIconName",
                                      "OverlayIconPixmap",
                                      "AttentionIconName",
                                      "AttentionIconPixmap",
                                      "AttentionMovieName",
                                      "ToolTip",
                                      "ItemIsMenu",
                                      "Menu"};

// Appends the property's variant; false for an unknown name.
bool AppendProperty(DBusMessageIter* iter, const std::string& name, const TrayIconState& state) {
    DBusMessageIter variant;
    const std::string tip = ValidUtf8(orvo::cp::AnsiToUtf8(state.tip));
    auto text = [&](const std::string& value) { bus::AppendVariantString(iter, value); };
    if (name == "Category") {
        text("ApplicationStatus");
    } else if (name == "Id") {
        text("orvoplayer");
    } else if (name == "Title") {
        text(tip);
    } else if (name == "Status") {
        text("Active");
    } else if (name == "WindowId") {
        const int32_t id = 0;  // the sdl backend does not name its native windows to the layer
        bus::AppendVariant(iter, DBUS_TYPE_INT32, &id);
    } else if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
               name == "AttentionMovieName") {
        text("");
    } else if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "a(iiay)", &variant);
        AppendPixmaps(&variant, name == "IconPixmap" ? &state : nullptr);
        dbus_message_iter_close_container(iter, &variant);
    } else if (name == "ToolTip") {
        DBusMessageIter tooltip;
        dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &tooltip);
        bus::AppendString(&tooltip, "");
        AppendPixmaps(&tooltip, nullptr);
        bus::AppendString(&tooltip, tip);
        bus::AppendString(&tooltip, "");
        dbus_message_iter_close_container(&variant, &tooltip);
        dbus_message_iter_close_container(iter, &variant);
    } else if (name == "ItemIsMenu") {
        const dbus_bool_t no = FALSE;
        bus::AppendVariant(iter, DBUS_TYPE_BOOLEAN, &no);
    } else if (name == "Menu") {
        const char* path = "/NO_DBUSMENU";
        bus::AppendVariant(iter, DBUS_TYPE_OBJECT_PATH, &path);
    } else {
        return false;
    }
    return true;
}

constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
    "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
    "  <signal name=\"NewTitle\"/>\n  <signal name=\"NewIcon\"/>\n  <signal name=\"NewToolTip\"/>\n"
    "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>\n"
    "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

void PostClick(HWND hwnd, UINT id, UINT callback, HostClick click, int x, int y) {
    if (!IsWindow(hwnd)) return;
    if (x != 0 || y != 0) orvo::win::SetHostPointer(POINT{x, y});
    UINT down = WM_LBUTTONDOWN, up = WM_LBUTTONUP;
    if (click == HostClick::ContextMenu) {
        down = WM_RBUTTONDOWN;
        up = WM_RBUTTONUP;
    } else if (click == HostClick::SecondaryActivate) {
        down = WM_MBUTTONDOWN;
        up = WM_MBUTTONUP;
    }
    PostMessageW(hwnd, callback, id, static_cast<LPARAM>(down));
    PostMessageW(hwnd, callback, id, static_cast<LPARAM>(up));
}

void ReplyError(DBusConnection* connection, DBusMessage* message, const char* name, const char* text) {
    DBusMessage* reply = dbus_message_new_error(message, name, text);
    if (reply) {
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
    }
}

// The host's calls on an item (bus thread).
bool HandleItemCall(DBusConnection* connection, DBusMessage* message) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
    const char* path = dbus_message_get_path(message);
    if (!path || std::strcmp(path, kItemPath) != 0) return false;
    const char* destination = dbus_message_get_destination(message);
    const char* interface = dbus_message_get_interface(message);
    const char* member = dbus_message_get_member(message);
    if (!member) return false;
    std::unique_lock lock(s_mutex);
    Icon* icon = FindByBusNameLocked(destination);
    if (!icon) {
        // Called through the unique name: the first exported item answers.
        for (auto& i : s_icons) {
            if (i.state.exported) {
                icon = &i;
                break;
            }
        }
    }
    if (!icon) {
        lock.unlock();
        ReplyError(connection, message, DBUS_ERROR_UNKNOWN_OBJECT, "no such item");
        return true;
    }
    const TrayIconState state = icon->state;
    lock.unlock();

    const std::string iface = interface ? interface : "";
    DBusMessage* reply = nullptr;
    if (iface == DBUS_INTERFACE_PROPERTIES && std::strcmp(member, "GetAll") == 0) {
        reply = dbus_message_new_method_return(message);
        DBusMessageIter iter, dict, entry, variant;
        dbus_message_iter_init_append(reply, &iter);
        dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const char* name : kPropertyNames) {
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
            AppendProperty(&entry, name, state);
            dbus_message_iter_close_container(&dict, &entry);
        }
        (void)variant;
        dbus_message_iter_close_container(&iter, &dict);
    } else if (iface == DBUS_INTERFACE_PROPERTIES && std::strcmp(member, "Get") == 0) {
        const char* which_interface = nullptr;
        const char* name = nullptr;
        if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &which_interface, DBUS_TYPE_STRING, &name,
                                   DBUS_TYPE_INVALID)) {
            ReplyError(connection, message, DBUS_ERROR_INVALID_ARGS, "Get(ss)");
            return true;
        }
        reply = dbus_message_new_method_return(message);
        DBusMessageIter iter;
        dbus_message_iter_init_append(reply, &iter);
        if (!AppendProperty(&iter, name, state)) {
            dbus_message_unref(reply);
            ReplyError(connection, message, DBUS_ERROR_UNKNOWN_PROPERTY, name);
            return true;
        }
    } else if (iface == DBUS_INTERFACE_INTROSPECTABLE && std::strcmp(member, "Introspect") == 0) {
        reply = dbus_message_new_method_return(message);
        const char* xml = kIntrospection;
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    } else if (iface.empty() || iface == kItemInterface) {
        std::optional<HostClick> click;
        if (std::strcmp(member, "Activate") == 0) click = HostClick::Activate;
        if (std::strcmp(member, "ContextMenu") == 0) click = HostClick::ContextMenu;
        if (std::strcmp(member, "SecondaryActivate") == 0) click = HostClick::SecondaryActivate;
        if (click) {
            int32_t x = 0, y = 0;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
            PostClick(state.hwnd, state.id, state.callback_message, *click, x, y);
            reply = dbus_message_new_method_return(message);
        } else if (std::strcmp(member, "Scroll") == 0) {
            reply = dbus_message_new_method_return(message);
        }
    }
    if (!reply) {
        ReplyError(connection, message, DBUS_ERROR_UNKNOWN_METHOD, member);
        return true;
    }
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
    return true;
}

// The known owner of `name`: nullopt while unknown, "" for none (caller holds s_mutex).
std::optional<std::string> OwnerLocked(const char* name) {
    const auto found = s_owners.find(name);
    return found == s_owners.end() ? std::nullopt : found->second.unique;
}

void RegisterWithWatcherAsync(DBusConnection* connection, const std::string& bus_name, const char* watcher_name);

// Asks the watcher that is there (KDE's before freedesktop's), as far as the bus thread knows, to
// show the item; while the bus has not said yet, every watcher name that may be there is asked (a
// watcher takes an item once, and a name without an owner answers with an error nobody reads). No
// wait: a watcher that appears later is asked then.
void RegisterWithWatcher(DBusConnection* connection, const std::string& bus_name) {
    std::vector<const char*> watchers;
    {
        std::lock_guard lock(s_mutex);
        const std::optional<std::string> kde = OwnerLocked(kKdeWatcher);
        const std::optional<std::string> fdo = OwnerLocked(kFdoWatcher);
        if (kde && !kde->empty()) {
            watchers = {kKdeWatcher};
        } else if (kde && fdo) {
            if (!fdo->empty()) watchers = {kFdoWatcher};
        } else {
            if (!kde) watchers.push_back(kKdeWatcher);
            if (!fdo || !fdo->empty()) watchers.push_back(kFdoWatcher);
            for (auto& icon : s_icons) {
                if (icon.state.bus_name == bus_name) icon.registered_unseen = true;
            }
        }
    }
    for (const char* watcher : watchers) RegisterWithWatcherAsync(connection, bus_name, watcher);
}

// Asks the bus who owns `name`; the bus thread reads the answer. Any thread; no waiting.
void AskOwner(DBusConnection* connection, const char* name) {
    DBusMessage* call =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner");
    if (!call) return;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    {
        std::lock_guard lock(s_mutex);
        NameOwner& owner = s_owners[name];
        owner.unique.reset();
        owner.serial = 0;
        if (!dbus_connection_send(connection, call, &owner.serial)) owner.serial = 0;
    }
    dbus_message_unref(call);
}

void RegisterWithWatcherAsync(DBusConnection* connection, const std::string& bus_name, const char* watcher_name) {
    DBusMessage* call = dbus_message_new_method_call(watcher_name, "/StatusNotifierWatcher", watcher_name,
                                                     "RegisterStatusNotifierItem");
    if (!call) return;
    const char* name = bus_name.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    bus::Send(connection, call);
    dbus_message_unref(call);
}

// ---- The notification server's answers, read on the bus thread; nothing waits for them.

// Asks `owner` (a unique name) for its capabilities once; until the answer comes, balloons are
// sent as plain text. Any thread; no waiting.
void AskCapabilities(DBusConnection* connection, const std::string& owner) {
    DBusMessage* call = dbus_message_new_method_call(owner.c_str(), "/org/freedesktop/Notifications", kNotifications,
                                                     "GetCapabilities");
    if (!call) return;
    {
        std::lock_guard lock(s_mutex);
        if (owner != s_caps_owner) {
            s_caps_owner = owner;
            s_caps_markup.reset();
            s_caps_serial = 0;
            if (!dbus_connection_send(connection, call, &s_caps_serial)) s_caps_serial = 0;
        }
    }
    dbus_message_unref(call);
}

// Whether a body must be escaped: unless the server `owner` (empty while not known) said that it
// reads no markup. A server that reads markup would drop or garble a plain "<" or "&"; one that does
// not shows an escaped body's entities, so the unknown case takes the first. Its capabilities are
// asked when they are not.
bool BodyNeedsEscape(DBusConnection* connection, const std::string& owner) {
    if (owner.empty()) return true;
    {
        std::lock_guard lock(s_mutex);
        if (owner == s_caps_owner) return s_caps_markup.value_or(true);
    }
    AskCapabilities(connection, owner);
    return true;
}

void CloseNotification(DBusConnection* connection, uint32_t id) {
    DBusMessage* call = dbus_message_new_method_call(kNotifications, "/org/freedesktop/Notifications", kNotifications,
                                                     "CloseNotification");
    if (!call) return;
    dbus_message_append_args(call, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    dbus_message_set_no_reply(call, TRUE);
    bus::Send(connection, call);
    dbus_message_unref(call);
}

// Exported items register with `watcher_name` (bus thread, no waiting); on the first answer about
// the watchers, those already registered with every name are left out.
void RegisterExportedItems(DBusConnection* connection, const char* watcher_name, bool first_answer) {
    std::vector<std::string> names;
    {
        std::lock_guard lock(s_mutex);
        for (auto& icon : s_icons) {
            if (icon.state.exported && !(first_answer && icon.registered_unseen)) names.push_back(icon.state.bus_name);
        }
    }
    for (const auto& bus_name : names) RegisterWithWatcherAsync(connection, bus_name, watcher_name);
}

// A name's owner became known from the bus's first answer (bus thread): the server is asked its
// capabilities; the watcher this answer decides on (KDE's when it is there, else freedesktop's) is
// asked to show the items.
void OwnerLearnt(DBusConnection* connection, const std::string& name, const std::string& owner) {
    if (name == kNotifications) {
        if (!owner.empty()) AskCapabilities(connection, owner);
        return;
    }
    const char* watcher = nullptr;
    {
        std::lock_guard lock(s_mutex);
        const std::optional<std::string> kde = OwnerLocked(kKdeWatcher);
        const std::optional<std::string> fdo = OwnerLocked(kFdoWatcher);
        if (name == kKdeWatcher && !owner.empty()) {
            watcher = kKdeWatcher;
        } else if (kde && kde->empty() && fdo && !fdo->empty()) {
            watcher = kFdoWatcher;
        }
    }
    if (watcher) RegisterExportedItems(connection, watcher, true);
}

bool CapabilitiesReadMarkup(DBusMessage* reply) {
    DBusMessageIter iter, array;
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || !dbus_message_iter_init(reply, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus_message_iter_recurse(&iter, &array);
    for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING; dbus_message_iter_next(&array)) {
        if (bus::ReadString(&array) == "body-markup") return true;
    }
    return false;
}

// The answers to GetNameOwner, GetCapabilities and Notify (an error answer leaves plain text, and
// no id to replace). A Notify answer for a balloon that a newer one replaced while the answer was out
// closes its notification, so that the newest balloon stands alone whatever the order of answers.
bool HandleServerAnswer(DBusConnection* connection, DBusMessage* message) {
    const int type = dbus_message_get_type(message);
    if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) return false;
    const uint32_t serial = dbus_message_get_reply_serial(message);
    if (serial == 0) return false;
    std::unique_lock lock(s_mutex);
    for (auto& [name, owner] : s_owners) {
        if (owner.serial != serial) continue;
        owner.serial = 0;
        const char* text = nullptr;
        owner.unique = type == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                               dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) &&
                               text
                           ? text
                           : "";
        const std::string which = name;
        const std::string unique = *owner.unique;
        lock.unlock();
        OwnerLearnt(connection, which, unique);
        return true;
    }
    if (serial == s_caps_serial) {
        s_caps_serial = 0;
        s_caps_markup = CapabilitiesReadMarkup(message);
        if (type == DBUS_MESSAGE_TYPE_ERROR) {
            OrvoLog("shell", "notifications: GetCapabilities: %s", bus::ErrorName(message).c_str());
        }
        return true;
    }
    uint32_t id = 0;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    } else {
        OrvoLog("shell", "notifications: Notify: %s", bus::ErrorName(message).c_str());
    }
    for (auto& icon : s_icons) {
        if (icon.latest_serial == serial) {
            icon.latest_serial = 0;
            if (id != 0) icon.state.notification = id;
            return true;
        }
        const auto older = std::find(icon.older_serials.begin(), icon.older_serials.end(), serial);
        if (older == icon.older_serials.end()) continue;
        icon.older_serials.erase(older);
        const bool replaced = id != 0 && id != icon.latest_replaces && id != icon.state.notification;
        lock.unlock();
        if (replaced) CloseNotification(connection, id);
        return true;
    }
    return false;
}

// A watcher (re)appeared: every exported item registers again (bus thread, no waiting).
bool HandleOwnerChanged(DBusConnection* connection, DBusMessage* message) {
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) return false;
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                               DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID)) {
        return false;
    }
    {
        std::lock_guard lock(s_mutex);
        const auto owner = s_owners.find(name);
        if (owner != s_owners.end()) owner->second.unique = new_owner ? new_owner : "";
    }
    if (std::strcmp(name, kNotifications) == 0) {
        if (new_owner && *new_owner) AskCapabilities(connection, new_owner);
        return false;
    }
    const bool watcher = std::strcmp(name, kKdeWatcher) == 0 || std::strcmp(name, kFdoWatcher) == 0;
    if (!watcher || !new_owner || !*new_owner) return false;
    RegisterExportedItems(connection, std::strcmp(name, kKdeWatcher) == 0 ? kKdeWatcher : kFdoWatcher, false);
    return false;  // others may watch names too
}

void Setup(BusConnection& bus) {
    bus.AddHandler(HandleItemCall);
    bus.AddHandler(HandleServerAnswer);
    bus.AddHandler(HandleOwnerChanged);
    for (const char* name : {kKdeWatcher, kFdoWatcher, kNotifications}) {
        const std::string rule = std::string("type='signal',sender='") + DBUS_SERVICE_DBUS + "',interface='" +
                                 DBUS_INTERFACE_DBUS + "',member='NameOwnerChanged',arg0='" + name + "'";
        dbus_bus_add_match(bus.Get(), rule.c_str(), nullptr);
    }
    // After the matches: a change the answer does not tell yet comes as a signal after it.
    for (const char* name : {kKdeWatcher, kFdoWatcher, kNotifications}) AskOwner(bus.Get(), name);
    // Items that were exported on a connection that went away come back on this one.
    std::vector<std::pair<std::string, bool>> names;
    {
        std::lock_guard lock(s_mutex);
        for (auto& icon : s_icons) {
            if (icon.state.exported) names.emplace_back(icon.state.bus_name, true);
        }
    }
    for (const auto& [name, _] : names) {
        if (bus::RequestName(bus.Get(), name, "tray: RequestName") == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            RegisterWithWatcher(bus.Get(), name);
        }
    }
}

BusConnection* Bus() {
    bool add = false;
    {
        std::lock_guard lock(s_mutex);
        add = !s_setup_added;
        s_setup_added = true;
    }
    // Outside the lock: with a connection up already, the set-up runs at once and takes it.
    if (add) AddSessionBusSetup(Setup);
    return SessionBus();
}

void EmitSignal(DBusConnection* connection, const std::string& bus_name, const char* member) {
    (void)bus_name;
    DBusMessage* signal = dbus_message_new_signal(kItemPath, kItemInterface, member);
    if (!signal) return;
    bus::Send(connection, signal);
    dbus_message_unref(signal);
}

void WriteBalloonToStderr(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

BOOL ShowBalloon(HWND hwnd, UINT id, const BalloonState& balloon, UINT timeout_ms) {
    const std::string title = ValidUtf8(orvo::cp::AnsiToUtf8(balloon.title));
    const std::string text = ValidUtf8(orvo::cp::AnsiToUtf8(balloon.text));
    BusConnection* bus = Bus();
    DBusConnection* connection = bus ? bus->Get() : nullptr;
    // What the bus thread knows: a daemon that stopped answering must not hold the caller. While the
    // owner is not known yet, the balloon goes to the name all the same.
    std::optional<std::string> owner;
    {
        std::lock_guard lock(s_mutex);
        owner = connection ? OwnerLocked(kNotifications) : std::optional<std::string>("");
    }
    if (owner && owner->empty()) {
        if (!title.empty() || !text.empty()) WriteBalloonToStderr(title, text);
        return FALSE;
    }
    // The last balloon's id when its answer has come; a new notification otherwise.
    uint32_t replaces = 0;
    {
        std::lock_guard lock(s_mutex);
        if (const Icon* icon = FindLocked(hwnd, id)) replaces = icon->state.notification;
    }
    if (title.empty() && text.empty()) {
        {
            // Balloons whose answers are still out are closed when they come.
            std::lock_guard lock(s_mutex);
            if (Icon* icon = FindLocked(hwnd, id)) {
                if (icon->latest_serial != 0) icon->older_serials.push_back(icon->latest_serial);
                icon->latest_serial = 0;
                icon->latest_replaces = 0;
                icon->state.notification = 0;
            }
        }
        if (replaces != 0) CloseNotification(connection, replaces);
        return TRUE;
    }
    const std::string body = BodyNeedsEscape(connection, owner.value_or("")) ? EscapeMarkup(text) : text;
    DBusMessage* call = NewNotifyCall(replaces, balloon.kind, title, body, timeout_ms);
    if (!call) return FALSE;
    bool sent;
    {
        std::lock_guard lock(s_mutex);
        uint32_t serial = 0;
        sent = dbus_connection_send(connection, call, &serial) != 0;
        if (Icon* icon = FindLocked(hwnd, id); icon && sent) {
            if (icon->latest_serial != 0) icon->older_serials.push_back(icon->latest_serial);
            icon->latest_serial = serial;
            icon->latest_replaces = replaces;
        }
    }
    dbus_message_unref(call);
    if (!sent) {
        WriteBalloonToStderr(title, text);
        return FALSE;
    }
    return TRUE;
}

void ReleaseItem(const std::string& bus_name) {
    BusConnection* bus = SessionBus();
    if (!bus || !bus->Get() || bus_name.empty()) return;
    bus::ReleaseName(bus->Get(), bus_name);
}

}  // namespace

std::vector<TrayIconState> TrayIcons() {
    std::lock_guard lock(s_mutex);
    std::vector<TrayIconState> out;
    for (const auto& icon : s_icons) out.push_back(icon.state);
    return out;
}

std::vector<BalloonState> Balloons() {
    std::lock_guard lock(s_mutex);
    return s_balloons;
}

std::optional<bool> NotificationServerReadsMarkup() {
    std::lock_guard lock(s_mutex);
    return s_caps_markup;
}

std::optional<std::string> NotificationServerOwner() {
    std::lock_guard lock(s_mutex);
    return OwnerLocked(kNotifications);
}

void ResetTray() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(s_mutex);
        for (auto& icon : s_icons) {
            if (icon.state.exported) names.push_back(icon.state.bus_name);
        }
        s_icons.clear();
        s_balloons.clear();
        s_caps_owner.clear();
        s_caps_serial = 0;
        s_caps_markup.reset();
    }
    for (const auto& name : names) ReleaseItem(name);
}

bool ClickTrayIcon(HWND hwnd, UINT id, HostClick click, int x, int y) {
    UINT callback;
    {
        std::lock_guard lock(s_mutex);
        Icon* icon = FindLocked(hwnd, id);
        if (!icon || !icon->state.added) return false;
        callback = icon->state.callback_message;
    }
    PostClick(hwnd, id, callback, click, x, y);
    return true;
}

}  // namespace orvo::shell

using namespace orvo::shell;

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAA)) return FALSE;
    if (message != NIM_ADD && message != NIM_MODIFY && message != NIM_DELETE) return FALSE;
    const HWND hwnd = data->hWnd;
    const UINT id = data->uID;
    const UINT flags = data->uFlags;

    if (message == NIM_ADD) {
        std::string bus_name;
        {
            std::lock_guard lock(s_mutex);
            Icon* icon = FindLocked(hwnd, id);
            if (icon && icon->state.added) return FALSE;
            if (!icon) {
                s_icons.emplace_back();
                icon = &s_icons.back();
                icon->state.hwnd = hwnd;
                icon->state.id = id;
            }
            TrayIconState& s = icon->state;
            s.last_flags = flags;
            if (flags & NIF_MESSAGE) s.callback_message = data->uCallbackMessage;
            if (flags & NIF_TIP)
                s.tip = CutAnsi(std::string_view(data->szTip, sizeof data->szTip), sizeof data->szTip - 1);
            if (flags & NIF_ICON) TakeIconPixels(s, data->hIcon);
            s.added = true;
            s.exported = false;
            icon->refused = false;
            s.bus_name = ItemBusName(id);
            bus_name = s.bus_name;
        }
        BusConnection* bus = Bus();
        if (!bus || !bus->Get()) {
            // Kept in the state, but not there for MODIFY and DELETE, as an icon Windows refused.
            std::lock_guard lock(s_mutex);
            if (Icon* icon = FindLocked(hwnd, id)) {
                icon->state.added = false;
                icon->refused = true;
            }
            return FALSE;
        }
        const int result = bus::RequestName(bus->Get(), bus_name, "tray: RequestName");
        if (result != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            if (result >= 0) OrvoLog("shell", "tray: bus name %s: taken (%d)", bus_name.c_str(), result);
            std::lock_guard lock(s_mutex);
            if (Icon* icon = FindLocked(hwnd, id)) icon->state.added = false;
            return FALSE;
        }
        {
            std::lock_guard lock(s_mutex);
            if (Icon* icon = FindLocked(hwnd, id)) icon->state.exported = true;
        }
        // The server's capabilities were asked when its owner became known on the connection's set-up,
        // so that the first balloon's body already reads as the server shows it.
        RegisterWithWatcher(bus->Get(), bus_name);
        return TRUE;
    }

    if (message == NIM_DELETE) {
        std::string bus_name;
        bool exported;
        {
            std::lock_guard lock(s_mutex);
            Icon* icon = FindLocked(hwnd, id);
            if (!icon || !icon->state.added) return FALSE;
            icon->state.added = false;
            icon->refused = false;
            exported = icon->state.exported;
            icon->state.exported = false;
            bus_name = icon->state.bus_name;
        }
        if (exported) ReleaseItem(bus_name);
        return TRUE;
    }

    // NIM_MODIFY
    bool exported;
    BalloonState balloon;
    {
        std::lock_guard lock(s_mutex);
        Icon* icon = FindLocked(hwnd, id);
        if (!icon) return FALSE;
        if (!icon->state.added) {
            // An icon refused for want of a bus: its reports still reach stderr.
            if ((flags & NIF_INFO) && icon->refused) {
                BalloonState lost;
                lost.hwnd = hwnd;
                lost.id = id;
                lost.title = CutAnsi(std::string_view(data->szInfoTitle, sizeof data->szInfoTitle),
                                     sizeof data->szInfoTitle - 1);
                lost.text = CutAnsi(std::string_view(data->szInfo, sizeof data->szInfo), sizeof data->szInfo - 1);
                lost.kind = data->dwInfoFlags & 0xF;
                s_balloons.push_back(lost);
                WriteBalloonToStderr(ValidUtf8(orvo::cp::AnsiToUtf8(lost.title)),
                                     ValidUtf8(orvo::cp::AnsiToUtf8(lost.text)));
            }
            return FALSE;
        }
        TrayIconState& s = icon->state;
        s.last_flags = flags;
        if (flags & NIF_MESSAGE) s.callback_message = data->uCallbackMessage;
        if (flags & NIF_TIP) s.tip = CutAnsi(std::string_view(data->szTip, sizeof data->szTip), sizeof data->szTip - 1);
        if (flags & NIF_ICON) TakeIconPixels(s, data->hIcon);
        exported = s.exported;
        if (flags & NIF_INFO) {
            balloon.hwnd = hwnd;
            balloon.id = id;
            balloon.title =
                CutAnsi(std::string_view(data->szInfoTitle, sizeof data->szInfoTitle), sizeof data->szInfoTitle - 1);
            balloon.text = CutAnsi(std::string_view(data->szInfo, sizeof data->szInfo), sizeof data->szInfo - 1);
            balloon.kind = data->dwInfoFlags & 0xF;
        }
    }
    BOOL result = TRUE;
    BusConnection* bus = exported ? SessionBus() : nullptr;
    DBusConnection* connection = bus ? bus->Get() : nullptr;
    if (exported && !connection) result = FALSE;
    if (connection && (flags & NIF_ICON)) EmitSignal(connection, {}, "NewIcon");
    if (connection && (flags & NIF_TIP)) {
        EmitSignal(connection, {}, "NewTitle");
        EmitSignal(connection, {}, "NewToolTip");
    }
    if (flags & NIF_INFO) {
        const BOOL shown = ShowBalloon(hwnd, id, balloon, data->uTimeout);
        balloon.delivered = shown != FALSE;
        {
            std::lock_guard lock(s_mutex);
            s_balloons.push_back(balloon);
        }
        if (!shown) result = FALSE;
    }
    return result;
}
