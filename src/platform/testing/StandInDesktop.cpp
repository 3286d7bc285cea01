/*
 * Starts a private dbus-daemon in a temporary folder and points this process's session bus at it.
 * One connection then acts as tray watcher, notification server, file-chooser portal and file
 * manager, each enabled by owning its well-known name. Every message reaches State::Handle from
 * that connection's handler. Handle records the call under the mutex and replies after unlocking.
 * The test thread reads copies of the records, or polls them with WaitUntil. Start must succeed
 * before the Start* services can own names. BareBusClient is a separate, plain connection for
 * sending calls and signals by hand.
 */
#include "platform/testing/StandInDesktop.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/shell/ShellApi.h"
#include "platform/shell/detail/BusConnection.h"
#include "platform/shell/detail/DesktopMessages.h"
#include "platform/shell/detail/SessionBus.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WaitUntil.h"

namespace orvo::testing {

using orvo::shell::BusConnection;
namespace bus = orvo::shell::bus;

namespace {
// Each name is both the bus name owned and what Handle matches. kNotifications and kFileManager
// are compared with the interface, kPortal with the destination.
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
}  // namespace

// What the stand-ins record, and each stand-in's answers. The handlers run on the bus thread and
// take `mutex`; they let it go before they send anything.
struct StandInDesktop::State {
    std::mutex mutex;
    // The RegisterStatusNotifierItem call must also arrive on an interface equal to this name.
    std::string watcher_name;  // owned watcher name, empty when none
    std::vector<std::string> registrations;
    std::vector<std::string> item_signals;
    bool notifications = false;
    bool markup = false;
    // When set, a Notify call is recorded and its message parked in `held` instead of being
    // answered, until ReleaseNotifyAnswers.
    bool hold_notify = false;
    bool silent = false;             // GetCapabilities and Notify are never answered
    // Each message here carries a reference taken in AnswerNotifications. ReleaseNotifyAnswers or
    // Stop drops it.
    std::vector<DBusMessage*> held;  // Notify calls whose answers wait
    // This is the id for the next Notify that replaces nothing, starting at 1. A call with a
    // non-zero replaces_id keeps that id and leaves this counter alone.
    uint32_t next_id = 1;
    std::vector<NotifyCall> notifies;
    std::vector<uint32_t> closed;
    bool portal = false;
    uint32_t portal_version = 4;
    // This code goes out in the Response signal; only 0 carries `portal_uris`.
    uint32_t portal_response = 1;
    std::vector<std::string> portal_uris;
    std::vector<OpenFileCall> open_files;
    bool file_manager = false;
    std::vector<std::vector<std::string>> show_items;
    std::vector<LauncherUpdate> updates;

    // Every message the stand-ins' connection receives; true when a stand-in answered it.
    bool Handle(DBusConnection* connection, DBusMessage* message);
    // The signals heard: the launcher entry's Update and the tray item's own.
    void HearLauncherUpdate(DBusMessage* message);
    void HearItemSignal(const std::string& member);
    // The method calls answered, each with `lock` held on entry; false (the lock still held) for a
    // call the stand-in does not answer.
    bool AnswerWatcher(DBusConnection* connection, DBusMessage* message, std::unique_lock<std::mutex>& lock);
    bool AnswerNotifications(DBusConnection* connection, DBusMessage* message, const std::string& member,
                             std::unique_lock<std::mutex>& lock);
    bool AnswerPortal(DBusConnection* connection, DBusMessage* message, const std::string& iface,
                      const std::string& member, std::unique_lock<std::mutex>& lock);
    bool AnswerFileManager(DBusConnection* connection, DBusMessage* message, std::unique_lock<std::mutex>& lock);
};

namespace {

// Reply owns the reply: it sends it and drops its reference. A null reply, as dbus_message_new_*
// returns when out of memory, is skipped.
void Reply(DBusConnection* connection, DBusMessage* reply) {
    if (!reply) return;
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
}

void ReplyNotifyId(DBusConnection* connection, DBusMessage* call, uint32_t id) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    Reply(connection, reply);
}

// Calls `read` with the key and the value's variant of each entry of the a{sv} dictionary that
// `array` stands at.
template <typename Read>
void ForEachEntry(DBusMessageIter* array, Read read) {
    DBusMessageIter dict, entry, variant;
    // Recursing leaves the caller's iterator on the array itself; the caller advances past it.
    dbus_message_iter_recurse(array, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        dbus_message_iter_recurse(&dict, &entry);
        const std::string key = bus::ReadString(&entry);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        // The reader gets an iterator already inside the variant, positioned on its value.
        read(key, &variant);
        dbus_message_iter_next(&dict);
    }
}

StandInDesktop::Filter ReadFilter(DBusMessageIter* it) {
    StandInDesktop::Filter f;
    // A Filter is (name, [(kind, pattern)]). Parsing stops at the first unexpected type, keeping
    // whatever was read, and a non-struct gives an empty Filter.
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT) return f;
    DBusMessageIter s, rules, rule;
    dbus_message_iter_recurse(it, &s);
    f.name = bus::ReadString(&s);
    dbus_message_iter_next(&s);
    if (dbus_message_iter_get_arg_type(&s) != DBUS_TYPE_ARRAY) return f;
    dbus_message_iter_recurse(&s, &rules);
    while (dbus_message_iter_get_arg_type(&rules) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&rules, &rule);
        const uint32_t kind = bus::ReadUint32(&rule);
        dbus_message_iter_next(&rule);
        // The kind is kept as the raw number the caller sent.
        f.rules.emplace_back(kind, bus::ReadString(&rule));
        dbus_message_iter_next(&rules);
    }
    return f;
}

StandInDesktop::LauncherUpdate ReadLauncherUpdate(DBusMessage* message) {
    StandInDesktop::LauncherUpdate u;
    DBusMessageIter iter;
    // A message with no arguments returns the update with only its defaults.
    if (!dbus_message_iter_init(message, &iter)) return u;
    u.app_uri = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return u;
    ForEachEntry(&iter, [&u](const std::string& key, DBusMessageIter* variant) {
        // Keys other than these two are skipped; has_progress and has_visible tell a test which
        // keys came.
        if (key == "progress") {
            u.has_progress = true;
            u.progress = bus::ReadDouble(variant);
        } else if (key == "progress-visible") {
            u.has_visible = true;
            u.visible = bus::ReadBool(variant);
        }
    });
    return u;
}

// Notify's arguments: app, replaces id, icon, summary, body, actions, hints, time-out. The id to
// answer is left to the server.
StandInDesktop::NotifyCall ReadNotifyCall(DBusMessage* message) {
    StandInDesktop::NotifyCall call;
    DBusMessageIter iter, sub;
    // Arguments are read in a fixed order without checking their types, and what a mismatch yields
    // is left to the bus readers.
    dbus_message_iter_init(message, &iter);
    call.app = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    call.replaces_id = bus::ReadUint32(&iter);
    dbus_message_iter_next(&iter);
    call.icon = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    call.summary = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    call.body = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    dbus_message_iter_recurse(&iter, &sub);
    // Every string in the actions array is counted; none is kept.
    while (dbus_message_iter_get_arg_type(&sub) == DBUS_TYPE_STRING) {
        ++call.actions;
        dbus_message_iter_next(&sub);
    }
    dbus_message_iter_next(&iter);
    ForEachEntry(&iter, [&call](const std::string& key, DBusMessageIter* variant) {
        if (key == "desktop-entry") call.desktop_entry = bus::ReadString(variant);
        // Urgency is read only when the variant holds a byte; any other type leaves the field as
        // it was.
        if (key == "urgency" && dbus_message_iter_get_arg_type(variant) == DBUS_TYPE_BYTE) {
            uint8_t u = 0;
            dbus_message_iter_get_basic(variant, &u);
            call.urgency = u;
        }
    });
    dbus_message_iter_next(&iter);
    // The last argument, the expiry time-out, is read as int32.
    call.timeout = bus::ReadInt32(&iter);
    return call;
}

// The capabilities GetCapabilities answers: the body, and its markup when the server takes it.
void ReplyCapabilities(DBusConnection* connection, DBusMessage* call, bool markup) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter iter, array;
    dbus_message_iter_init_append(reply, &iter);
    // The list always holds "body"; "body-markup" is added only when StartNotifications asked for
    // markup.
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &array);
    bus::AppendString(&array, "body");
    if (markup) bus::AppendString(&array, "body-markup");
    dbus_message_iter_close_container(&iter, &array);
    Reply(connection, reply);
}

// OpenFile's arguments: parent window, title, options.
StandInDesktop::OpenFileCall ReadOpenFileCall(DBusMessage* message) {
    StandInDesktop::OpenFileCall call;
    DBusMessageIter iter;
    dbus_message_iter_init(message, &iter);
    call.parent = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    call.title = bus::ReadString(&iter);
    dbus_message_iter_next(&iter);
    ForEachEntry(&iter, [&call](const std::string& key, DBusMessageIter* variant) {
        DBusMessageIter array;
        // This token names the request object whose path AnswerOpenFile builds.
        if (key == "handle_token") call.token = bus::ReadString(variant);
        if (key == "multiple") call.multiple = bus::ReadBool(variant);
        if (key == "directory") call.directory = bus::ReadBool(variant);
        if (key == "modal") call.modal = bus::ReadBool(variant);
        if (key == "current_filter") call.current_filter = ReadFilter(variant);
        if (key == "filters" && dbus_message_iter_get_arg_type(variant) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(variant, &array);
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
                call.filters.push_back(ReadFilter(&array));
                dbus_message_iter_next(&array);
            }
        }
        if (key == "current_folder" && dbus_message_iter_get_arg_type(variant) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(variant, &array);
            const char* bytes = nullptr;
            int count = 0;
            // current_folder comes as a byte array. It is cut at the first nul within its length,
            // so a terminating nul is not kept.
            dbus_message_iter_get_fixed_array(&array, &bytes, &count);
            if (bytes && count > 0) call.current_folder.assign(bytes, ::strnlen(bytes, static_cast<size_t>(count)));
        }
    });
    return call;
}

// Answers OpenFile with its request's path, then sends that request's Response as the portal does:
// the code, and the uris when the code is 0.
void AnswerOpenFile(DBusConnection* connection, DBusMessage* message, const std::string& token, uint32_t response,
                    const std::vector<std::string>& uris) {
    // The request path takes the sender's unique name without the ':' and with '.' as '_', then
    // the token. E.g. sender ":1.42" with token "t1" gives .../request/1_42/t1.
    std::string sender = dbus_message_get_sender(message);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(message);
    const char* handle = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    // The method return goes out before the Response signal on the same connection, so the caller
    // learns the request path first.
    Reply(connection, reply);
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out, results, rentry, rvariant, list;
    dbus_message_iter_init_append(signal, &out);
    bus::AppendUint32(&out, response);
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    // Any non-zero code sends an empty results dictionary.
    if (response == 0) {
        bus::OpenDictEntry(&results, &rentry, &rvariant, "uris", "as");
        dbus_message_iter_open_container(&rvariant, DBUS_TYPE_ARRAY, "s", &list);
        for (const auto& uri : uris) bus::AppendString(&list, uri);
        dbus_message_iter_close_container(&rvariant, &list);
        bus::CloseDictEntry(&results, &rentry, &rvariant);
    }
    dbus_message_iter_close_container(&out, &results);
    Reply(connection, signal);
}

// ShowItems' first argument: the uris to show.
std::vector<std::string> ReadShowItems(DBusMessage* message) {
    std::vector<std::string> uris;
    DBusMessageIter iter, array;
    dbus_message_iter_init(message, &iter);
    // A first argument that is not an array yields no uris.
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&iter, &array);
        while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING) {
            uris.push_back(bus::ReadString(&array));
            dbus_message_iter_next(&array);
        }
    }
    return uris;
}

// A session bus of the folder's own: its socket in the folder, no service activation, everything
// allowed.
void WriteBusConfig(const std::string& folder, const std::string& config) {
    // The config uses unix:dir, so the daemon picks its own socket name inside the folder and
    // prints the full address.
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n"
           "  <listen>unix:dir="
        << folder
        << "</listen>\n  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
           "  </policy>\n</busconfig>\n";
}

// The address the daemon prints on `fd`, its first line; none when no whole line comes within 10 s.
std::optional<std::string> ReadDaemonAddress(int fd) {
    std::string address;
    pollfd p{fd, POLLIN, 0};
    // Only idle 100 ms polls count toward the 10 s limit. End of stream or a read error stops the
    // wait at once, and a partial line then gives no address.
    for (int waited = 0; waited < 10000 && address.find('\n') == std::string::npos;) {
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        address.append(buffer, static_cast<size_t>(n));
    }
    if (address.find('\n') == std::string::npos) return std::nullopt;
    return address.substr(0, address.find('\n'));
}

}  // namespace

bool StandInDesktop::State::Handle(DBusConnection* connection, DBusMessage* message) {
    const int type = dbus_message_get_type(message);
    const char* interface = dbus_message_get_interface(message);
    const char* member = dbus_message_get_member(message);
    const std::string iface = interface ? interface : "";
    const std::string name = member ? member : "";
    // Signals are recorded but reported as not answered, so anything else handling the connection
    // still sees them.
    if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
        if (iface == "com.canonical.Unity.LauncherEntry" && name == "Update") {
            HearLauncherUpdate(message);
        } else if (iface == "org.kde.StatusNotifierItem") {
            HearItemSignal(name);
        }
        return false;
    }
    // Method returns and errors are left alone.
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
    const char* destination_text = dbus_message_get_destination(message);
    const std::string destination = destination_text ? destination_text : "";
    // The lock is taken once here and passed down. An Answer* that replies unlocks before sending;
    // one that returns false leaves it held for the next check.
    std::unique_lock lock(mutex);
    // The watcher is matched by interface equal to the owned name, not by destination, and it
    // answers whatever it is sent.
    if (!watcher_name.empty() && iface == watcher_name && name == "RegisterStatusNotifierItem")
        return AnswerWatcher(connection, message, lock);
    // A call that one service does not answer falls through to the checks after it.
    if (notifications && iface == kNotifications && AnswerNotifications(connection, message, name, lock)) return true;
    // The portal is matched by destination because its calls come on two interfaces:
    // Properties.Get and FileChooser.OpenFile.
    if (portal && destination == kPortal && AnswerPortal(connection, message, iface, name, lock)) return true;
    if (file_manager && iface == kFileManager && name == "ShowItems")
        return AnswerFileManager(connection, message, lock);
    return false;
}

void StandInDesktop::State::HearLauncherUpdate(DBusMessage* message) {
    // The message is parsed before locking, so the mutex is held only for the push.
    LauncherUpdate update = ReadLauncherUpdate(message);
    std::lock_guard lock(mutex);
    updates.push_back(std::move(update));
}

void StandInDesktop::State::HearItemSignal(const std::string& member) {
    std::lock_guard lock(mutex);
    item_signals.push_back(member);
}

bool StandInDesktop::State::AnswerWatcher(DBusConnection* connection, DBusMessage* message,
                                          std::unique_lock<std::mutex>& lock) {
    const char* item = nullptr;
    // A call without a string argument records an empty registration, and the return is sent
    // anyway.
    dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &item, DBUS_TYPE_INVALID);
    registrations.push_back(item ? item : "");
    lock.unlock();
    Reply(connection, dbus_message_new_method_return(message));
    return true;
}

bool StandInDesktop::State::AnswerNotifications(DBusConnection* connection, DBusMessage* message,
                                                const std::string& member, std::unique_lock<std::mutex>& lock) {
    if (member == "GetCapabilities") {
        // A silent server sends nothing but still returns true, so the call counts as answered and
        // reaches no later check.
        if (silent) return true;
        // The flag is copied while locked, because the reply is built after unlocking.
        const bool with_markup = markup;
        lock.unlock();
        ReplyCapabilities(connection, message, with_markup);
        return true;
    }
    if (member == "Notify") {
        NotifyCall call = ReadNotifyCall(message);
        // E.g. the first call replaces 0 and gets id 1, and next_id becomes 2. A later call
        // replacing 5 gets 5, and next_id stays 2.
        call.id = call.replaces_id ? call.replaces_id : next_id++;
        // The call is recorded before the silent and held checks, so Notifies lists calls that
        // never get an answer.
        notifies.push_back(call);
        if (silent) return true;
        if (hold_notify) {
            // The extra reference keeps the call alive after the handler returns, since a later
            // reply is built from it.
            dbus_message_ref(message);
            held.push_back(message);
            return true;
        }
        lock.unlock();
        ReplyNotifyId(connection, message, call.id);
        return true;
    }
    if (member == "CloseNotification") {
        uint32_t id = 0;
        dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        // The id is recorded whether or not it was ever handed out.
        closed.push_back(id);
        lock.unlock();
        Reply(connection, dbus_message_new_method_return(message));
        return true;
    }
    return false;
}

bool StandInDesktop::State::AnswerPortal(DBusConnection* connection, DBusMessage* message, const std::string& iface,
                                         const std::string& member, std::unique_lock<std::mutex>& lock) {
    if (iface == DBUS_INTERFACE_PROPERTIES && member == "Get") {
        // Any Properties.Get sent to the portal's destination gets the version as a uint32
        // variant, whichever property was named.
        const uint32_t version = portal_version;
        lock.unlock();
        DBusMessage* reply = dbus_message_new_method_return(message);
        DBusMessageIter iter;
        dbus_message_iter_init_append(reply, &iter);
        bus::AppendVariant(&iter, DBUS_TYPE_UINT32, &version);
        Reply(connection, reply);
        return true;
    }
    if (iface == "org.freedesktop.portal.FileChooser" && member == "OpenFile") {
        OpenFileCall call = ReadOpenFileCall(message);
        open_files.push_back(call);
        const uint32_t response = portal_response;
        // The code and uris are copied under the lock, so a SetPortalAnswer made during the reply
        // cannot change them halfway.
        const std::vector<std::string> uris = portal_uris;
        lock.unlock();
        AnswerOpenFile(connection, message, call.token, response, uris);
        return true;
    }
    return false;
}

bool StandInDesktop::State::AnswerFileManager(DBusConnection* connection, DBusMessage* message,
                                              std::unique_lock<std::mutex>& lock) {
    // ShowItems is parsed while the lock is held.
    show_items.push_back(ReadShowItems(message));
    lock.unlock();
    Reply(connection, dbus_message_new_method_return(message));
    return true;
}

// State is shared, so the handler lambda added in Start keeps its own pointer to it.
StandInDesktop::StandInDesktop() : m_state(std::make_shared<State>()) {}

StandInDesktop::~StandInDesktop() {
    // Stop is built to run more than once: each step checks its own guard and clears it.
    Stop();
}

bool StandInDesktop::StartDaemon() {
    // mkdtemp rewrites the X's in place and creates a fresh folder for this bus.
    char folder[] = "/tmp/orvo-bus-XXXXXX";
    if (!::mkdtemp(folder)) return false;
    m_folder = folder;
    const std::string config = m_folder + "/bus.conf";
    WriteBusConfig(m_folder, config);
    int fds[2];
    // O_CLOEXEC keeps both ends out of other children. The forked child clears the flag on the
    // write end only, so dbus-daemon inherits just that end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::string config_arg = "--config-file=" + config;
    // The daemon prints its address to this descriptor number, which stays open across exec in the
    // child.
    const std::string fd_arg = "--print-address=" + std::to_string(fds[1]);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    // In the child the read end is closed, stderr goes to /dev/null and the daemon runs in the
    // foreground. If exec fails, the child exits with 127.
    if (pid == 0) {
        // A test process that is killed (a time-out) takes its bus with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::execlp("dbus-daemon", "dbus-daemon", config_arg.c_str(), "--nofork", fd_arg.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    // The pid is stored before the address is read, so Stop can kill and reap the child when no
    // address comes.
    m_pid = pid;
    // The parent closed its write end just before, so a daemon that exits gives end of stream here
    // instead of a 10 s wait.
    const std::optional<std::string> address = ReadDaemonAddress(fds[0]);
    ::close(fds[0]);
    if (!address) {
        Stop();
        return false;
    }
    m_address = *address;
    return true;
}

bool StandInDesktop::Start() {
    // The address is exported before CloseSessionBus, so a session bus opened from the environment
    // afterwards finds the private daemon.
    if (!StartDaemon()) return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    orvo::shell::CloseSessionBus();
    m_bus = std::make_unique<BusConnection>();
    if (!m_bus->Open(m_address)) {
        Stop();
        return false;
    }
    // Broadcast signals are delivered only to connections with a matching rule. These rules let
    // the launcher Update and the tray item's signals reach Handle.
    dbus_bus_add_match(m_bus->Get(), "type='signal',interface='com.canonical.Unity.LauncherEntry'", nullptr);
    dbus_bus_add_match(m_bus->Get(), "type='signal',interface='org.kde.StatusNotifierItem'", nullptr);
    // The lambda captures its own shared_ptr to State rather than `this`.
    std::shared_ptr<State> state = m_state;
    m_bus->AddHandler(
        [state](DBusConnection* connection, DBusMessage* message) { return state->Handle(connection, message); });
    return true;
}

void StandInDesktop::Stop() {
    {
        std::lock_guard lock(m_state->mutex);
        // Held Notify calls are dropped unanswered before the connection closes.
        for (DBusMessage* m : m_state->held) dbus_message_unref(m);
        m_state->held.clear();
    }
    if (m_bus) {
        m_bus->Close();
        m_bus.reset();
    }
    // SIGTERM followed by waitpid ends and reaps the daemon. m_pid is zeroed so that a second
    // Stop, such as the destructor's, skips this step.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    if (!m_folder.empty()) {
        // The daemon removed its socket; the configuration and the folder remain.
        ::unlink((m_folder + "/bus.conf").c_str());
        ::rmdir(m_folder.c_str());
        m_folder.clear();
    }
}

bool StandInDesktop::Own(const char* name, bool own) {
    if (!m_bus || !m_bus->Get()) return false;
    if (own) {
        // With DO_NOT_QUEUE, a name owned elsewhere fails at once and Own returns false, instead
        // of the request waiting in line.
        return dbus_bus_request_name(m_bus->Get(), name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    // A release always returns true, because its reply is not examined.
    dbus_bus_release_name(m_bus->Get(), name, nullptr);
    return true;
}

void StandInDesktop::Reset() {
    // Every service is stopped first; stopping notifications sends any held Notify answers. Then
    // the records are cleared. portal_version and markup keep their values until the next
    // StartPortal or StartNotifications sets them.
    StopWatcher();
    StopNotifications();
    StopPortal();
    StopFileManager();
    std::lock_guard lock(m_state->mutex);
    m_state->registrations.clear();
    m_state->item_signals.clear();
    m_state->notifies.clear();
    m_state->closed.clear();
    m_state->open_files.clear();
    m_state->show_items.clear();
    m_state->updates.clear();
    m_state->hold_notify = m_state->silent = false;
    m_state->next_id = 1;
    m_state->portal_response = 1;
    m_state->portal_uris.clear();
}

bool StandInDesktop::StartWatcher(bool freedesktop_name) {
    const char* name = freedesktop_name ? "org.freedesktop.StatusNotifierWatcher" : "org.kde.StatusNotifierWatcher";
    {
        std::lock_guard lock(m_state->mutex);
        // The name is stored before it is owned, so a register call arriving right after the
        // ownership change is already matched.
        m_state->watcher_name = name;
    }
    return Own(name, true);
}

void StandInDesktop::StopWatcher() {
    std::string name;
    {
        std::lock_guard lock(m_state->mutex);
        // The swap empties watcher_name, so Handle stops answering before the name is released.
        name.swap(m_state->watcher_name);
    }
    if (!name.empty()) Own(name.c_str(), false);
}

std::vector<std::string> StandInDesktop::Registrations() {
    std::lock_guard lock(m_state->mutex);
    return m_state->registrations;
}

bool StandInDesktop::WaitForRegistrations(size_t count, int timeout_ms) {
    // The count is a minimum: more records than asked for also succeed. WaitUntil polls a fresh
    // copy each time.
    return WaitUntil([&] { return Registrations().size() >= count; }, std::chrono::milliseconds(timeout_ms));
}

bool StandInDesktop::NameHasOwner(const std::string& name) {
    // Without a connection the answer is false.
    return m_bus && bus::NameHasOwner(m_bus->Get(), name.c_str());
}

bool StandInDesktop::WaitForNameOwner(const std::string& name, bool owned, int timeout_ms) {
    return WaitUntil([&] { return NameHasOwner(name) == owned; }, std::chrono::milliseconds(timeout_ms));
}

namespace {

void ReadPixmaps(DBusMessageIter* variant, StandInDesktop::ItemProperties& item) {
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter array, entry, bytes;
    dbus_message_iter_recurse(variant, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        // Every pixmap is counted, but only the last one's size and bytes are kept.
        ++item.icon_count;
        dbus_message_iter_recurse(&array, &entry);
        item.icon_width = bus::ReadInt32(&entry);
        dbus_message_iter_next(&entry);
        item.icon_height = bus::ReadInt32(&entry);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &bytes);
        const uint8_t* data = nullptr;
        int count = 0;
        dbus_message_iter_get_fixed_array(&bytes, &data, &count);
        // The bytes are kept exactly as sent: four per pixel, which WritePixmapPng reads in A, R,
        // G, B order.
        item.icon_argb.assign(data, data + count);
        dbus_message_iter_next(&array);
    }
}

}  // namespace

StandInDesktop::ItemProperties StandInDesktop::ReadItem(const std::string& item_name) {
    ItemProperties item;
    if (!m_bus) return item;
    // The properties are fetched from the item itself with Properties.GetAll at the fixed item
    // path. The call waits up to 5 s.
    DBusMessage* call =
        dbus_message_new_method_call(item_name.c_str(), "/StatusNotifierItem", DBUS_INTERFACE_PROPERTIES, "GetAll");
    const char* iface = "org.kde.StatusNotifierItem";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID);
    DBusMessage* reply = bus::Call(m_bus->Get(), call, 5000, "stand-in watcher: GetAll");
    dbus_message_unref(call);
    // No reply leaves `ok` false. An error reply or a non-array body does the same, below.
    if (!reply) return item;
    DBusMessageIter iter;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(reply, &iter) &&
        dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        item.ok = true;
        ForEachEntry(&iter, [&item](const std::string& key, DBusMessageIter* variant) {
            DBusMessageIter tip;
            if (key == "Category") item.category = bus::ReadString(variant);
            if (key == "Id") item.id = bus::ReadString(variant);
            if (key == "Title") item.title = bus::ReadString(variant);
            if (key == "Status") item.status = bus::ReadString(variant);
            if (key == "IconName") item.icon_name = bus::ReadString(variant);
            if (key == "Menu") item.menu = bus::ReadString(variant);
            if (key == "WindowId") item.window_id = bus::ReadInt32(variant, -1);
            if (key == "ItemIsMenu") item.item_is_menu = bus::ReadBool(variant, true);
            if (key == "IconPixmap") ReadPixmaps(variant, item);
            if (key == "ToolTip" && dbus_message_iter_get_arg_type(variant) == DBUS_TYPE_STRUCT) {
                dbus_message_iter_recurse(variant, &tip);
                dbus_message_iter_next(&tip);  // icon name
                dbus_message_iter_next(&tip);  // pixmaps
                // Only the third and fourth fields of the tooltip struct, title and text, are
                // kept.
                item.tooltip_title = bus::ReadString(&tip);
                dbus_message_iter_next(&tip);
                item.tooltip_text = bus::ReadString(&tip);
            }
        });
    }
    dbus_message_unref(reply);
    return item;
}

bool StandInDesktop::CallItem(const std::string& item_name, const std::string& method, int x, int y) {
    if (!m_bus) return false;
    DBusMessage* call = dbus_message_new_method_call(item_name.c_str(), "/StatusNotifierItem",
                                                     "org.kde.StatusNotifierItem", method.c_str());
    int32_t px = x, py = y;
    // The two coordinates go as int32 arguments. Success means any method return; an error reply
    // or no reply within 5 s gives false.
    dbus_message_append_args(call, DBUS_TYPE_INT32, &px, DBUS_TYPE_INT32, &py, DBUS_TYPE_INVALID);
    DBusMessage* reply = bus::Call(m_bus->Get(), call, 5000, "stand-in watcher: click");
    dbus_message_unref(call);
    if (!reply) return false;
    const bool ok = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    dbus_message_unref(reply);
    return ok;
}

std::vector<std::string> StandInDesktop::ItemSignals() {
    std::lock_guard lock(m_state->mutex);
    return m_state->item_signals;
}

bool StandInDesktop::WaitForItemSignals(size_t count, int timeout_ms) {
    return WaitUntil([&] { return ItemSignals().size() >= count; }, std::chrono::milliseconds(timeout_ms));
}

bool StandInDesktop::WritePixmapPng(const ItemProperties& item, const std::string& path) {
    Pixels pixels;
    pixels.width = item.icon_width;
    pixels.height = item.icon_height;
    const size_t count = static_cast<size_t>(item.icon_width) * static_cast<size_t>(item.icon_height);
    // Too few bytes for width*height pixels returns false before anything is written.
    if (item.icon_argb.size() < count * 4) return false;
    for (size_t i = 0; i < count; ++i) {
        // E.g. a=128 with r=255 stores red as 255*128/255 = 128; the product truncates.
        const uint32_t a = item.icon_argb[i * 4], r = item.icon_argb[i * 4 + 1], g = item.icon_argb[i * 4 + 2],
                       b = item.icon_argb[i * 4 + 3];
        // Pixels holds premultiplied words.
        pixels.data.push_back((a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255));
    }
    return WritePng(pixels, path);
}

bool StandInDesktop::StartNotifications(bool body_markup) {
    {
        // The flags are set before the name is owned, so the first GetCapabilities already sees
        // the markup choice.
        std::lock_guard lock(m_state->mutex);
        m_state->notifications = true;
        m_state->markup = body_markup;
    }
    return Own(kNotifications, true);
}

void StandInDesktop::StopNotifications() {
    bool was;
    {
        std::lock_guard lock(m_state->mutex);
        was = m_state->notifications;
        m_state->notifications = false;
    }
    // Held answers go out before the name is released, so callers still waiting get their ids.
    ReleaseNotifyAnswers();
    if (was) Own(kNotifications, false);
}

void StandInDesktop::NeverAnswer(bool on) {
    std::lock_guard lock(m_state->mutex);
    // This affects GetCapabilities and Notify only; CloseNotification is still answered.
    m_state->silent = on;
}

void StandInDesktop::HoldNotifyAnswers(bool on) {
    std::lock_guard lock(m_state->mutex);
    m_state->hold_notify = on;
}

void StandInDesktop::ReleaseNotifyAnswers(AnswerOrder order) {
    std::vector<DBusMessage*> held;
    std::vector<uint32_t> ids;
    {
        std::lock_guard lock(m_state->mutex);
        held.swap(m_state->held);
        // Holding ends as well, so Notify calls that come later are answered at once.
        m_state->hold_notify = false;
        // The ids were given in order to the calls still held.
        size_t index = m_state->notifies.size() - held.size();
        for (size_t i = 0; i < held.size(); ++i) ids.push_back(m_state->notifies[index + i].id);
    }
    if (order == AnswerOrder::kNewestFirst) {
        // Both vectors are reversed together, so each call keeps its own id.
        std::reverse(held.begin(), held.end());
        std::reverse(ids.begin(), ids.end());
    }
    for (size_t i = 0; i < held.size(); ++i) {
        // Without a connection the call is released unanswered.
        if (m_bus && m_bus->Get()) ReplyNotifyId(m_bus->Get(), held[i], ids[i]);
        dbus_message_unref(held[i]);
    }
}

std::vector<StandInDesktop::NotifyCall> StandInDesktop::Notifies() {
    std::lock_guard lock(m_state->mutex);
    return m_state->notifies;
}

std::vector<uint32_t> StandInDesktop::ClosedNotifications() {
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

bool StandInDesktop::WaitForNotifies(size_t count, int timeout_ms) {
    return WaitUntil([&] { return Notifies().size() >= count; }, std::chrono::milliseconds(timeout_ms));
}

bool StandInDesktop::WaitForClosed(size_t count, int timeout_ms) {
    return WaitUntil([&] { return ClosedNotifications().size() >= count; }, std::chrono::milliseconds(timeout_ms));
}

bool StandInDesktop::StartPortal(uint32_t version) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->portal = true;
        m_state->portal_version = version;
    }
    return Own(kPortal, true);
}

void StandInDesktop::StopPortal() {
    bool was;
    {
        std::lock_guard lock(m_state->mutex);
        was = m_state->portal;
        m_state->portal = false;
    }
    if (was) Own(kPortal, false);
}

void StandInDesktop::SetPortalAnswer(uint32_t response, std::vector<std::string> uris) {
    std::lock_guard lock(m_state->mutex);
    // These values apply to OpenFile calls that arrive afterwards; Reset restores code 1 with no
    // uris.
    m_state->portal_response = response;
    m_state->portal_uris = std::move(uris);
}

std::vector<StandInDesktop::OpenFileCall> StandInDesktop::OpenFiles() {
    std::lock_guard lock(m_state->mutex);
    return m_state->open_files;
}

bool StandInDesktop::StartFileManager() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->file_manager = true;
    }
    return Own(kFileManager, true);
}

void StandInDesktop::StopFileManager() {
    bool was;
    {
        std::lock_guard lock(m_state->mutex);
        was = m_state->file_manager;
        m_state->file_manager = false;
    }
    if (was) Own(kFileManager, false);
}

std::vector<std::vector<std::string>> StandInDesktop::ShowItems() {
    std::lock_guard lock(m_state->mutex);
    return m_state->show_items;
}

std::vector<StandInDesktop::LauncherUpdate> StandInDesktop::LauncherUpdates() {
    std::lock_guard lock(m_state->mutex);
    return m_state->updates;
}

bool StandInDesktop::WaitForLauncherUpdates(size_t count, int timeout_ms) {
    return WaitUntil([&] { return LauncherUpdates().size() >= count; }, std::chrono::milliseconds(timeout_ms));
}

BareBusClient::BareBusClient() = default;

BareBusClient::~BareBusClient() {
    if (m_bus) m_bus->Close();
}

bool BareBusClient::Open(const std::string& address) {
    m_bus = std::make_unique<BusConnection>();
    return m_bus->Open(address);
}

// The result is the id from the reply. It is 0 when there is no connection, the call cannot be
// built, no reply comes within 2 s, or the reply holds no uint32.
uint32_t BareBusClient::Notify(const std::string& summary, const std::string& body, uint32_t replaces_id) {
    if (!m_bus || !m_bus->Get()) return 0;
    DBusMessage* call = orvo::shell::NewNotifyCall(replaces_id, NIIF_INFO, summary, body, 0);
    if (!call) return 0;
    DBusMessage* reply = bus::Call(m_bus->Get(), call, 2000, "bare Notify");
    dbus_message_unref(call);
    uint32_t id = 0;
    if (reply) {
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        dbus_message_unref(reply);
    }
    return id;
}

bool BareBusClient::SendLauncherUpdate(double progress, bool visible) {
    if (!m_bus || !m_bus->Get()) return false;
    DBusMessage* signal = orvo::shell::NewLauncherUpdate(progress, visible);
    if (!signal) return false;
    const bool sent = bus::Send(m_bus->Get(), signal);
    dbus_message_unref(signal);
    return sent;
}

bool BareBusClient::SendTipSignals() {
    if (!m_bus || !m_bus->Get()) return false;
    bool sent = true;
    // Both signals are sent even when the first fails; the result is true only when both went out.
    for (const char* member : {"NewTitle", "NewToolTip"}) {
        DBusMessage* signal = dbus_message_new_signal("/StatusNotifierItem", "org.kde.StatusNotifierItem", member);
        sent = bus::Send(m_bus->Get(), signal) && sent;
        dbus_message_unref(signal);
    }
    return sent;
}

void ResetShellServices() {
    orvo::shell::ResetTray();
    orvo::shell::ResetTaskbar();
    orvo::shell::SetDialogAnswerer(nullptr);
    orvo::shell::ClearDialogRequests();
    orvo::shell::RecordShellExecute(false);
}

}  // namespace orvo::testing
