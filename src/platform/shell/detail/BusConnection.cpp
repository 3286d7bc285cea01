#include "platform/shell/detail/BusConnection.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <shared_mutex>

#include "platform/kernel/Log.h"

namespace orvo::shell {

namespace {

// Held shared by every bus thread while it is inside libdbus (not while it waits in poll); bus threads
// never wait for each other on it. A fork takes it alone first, so that a child forked without exec
// (the tests run code in such children) does not inherit libdbus's own locks in the middle of a bus
// thread's call, which would stop the child's first bus call for ever. Bounded: a fork waits at most
// a second for it, then goes ahead as before.
std::shared_timed_mutex s_bus_calls;
bool s_fork_holds_bus_calls = false;

void BeforeFork() {
    s_fork_holds_bus_calls = s_bus_calls.try_lock_for(std::chrono::seconds(1));
}

void AfterFork() {
    if (s_fork_holds_bus_calls) s_bus_calls.unlock();
    s_fork_holds_bus_calls = false;
}

void GuardForks() {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(BeforeFork, AfterFork, AfterFork); });
}

constexpr int kRegisterWaitMs = 2000;

// How the bus's first request, Hello, ended.
enum class HelloOutcome {
    kRegistered,
    kNotSent,                 // no memory for the message or the pending call
    kRefused,                 // the bus answered, with an error or without a name
    kClosedInAuthentication,  // the connection ended before the authentication was over
    kClosed,                  // the connection ended after it, before the answer
    kSilent,                  // still connected, and no answer within kRegisterWaitMs
};

// Hello, waited for at most kRegisterWaitMs: dbus_bus_register waits without a bound while the daemon
// has not answered the authentication (a stopped daemon would hold the caller for ever). Messages
// that come before the answer are dropped (no handler is there yet).
HelloOutcome Register(DBusConnection* connection) {
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    DBusPendingCall* pending = nullptr;
    const bool sent = hello && dbus_connection_send_with_reply(connection, hello, &pending, kRegisterWaitMs) && pending;
    if (hello) dbus_message_unref(hello);
    if (!sent) return HelloOutcome::kNotSent;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRegisterWaitMs);
    while (!dbus_pending_call_get_completed(pending)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !dbus_connection_read_write_dispatch(connection, static_cast<int>(left.count())))
            break;
    }
    HelloOutcome outcome = HelloOutcome::kRefused;
    // The bus library completes the call with an error of its own when the connection ends, so the
    // connection's state says first whether the bus answered at all.
    if (!dbus_connection_get_is_connected(connection)) {
        outcome = dbus_connection_get_is_authenticated(connection) ? HelloOutcome::kClosed
                                                                   : HelloOutcome::kClosedInAuthentication;
        dbus_pending_call_cancel(pending);
    } else if (!dbus_pending_call_get_completed(pending)) {
        outcome = HelloOutcome::kSilent;
        dbus_pending_call_cancel(pending);
    } else if (DBusMessage* reply = dbus_pending_call_steal_reply(pending)) {
        const char* name = nullptr;
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) && name &&
            dbus_bus_set_unique_name(connection, name)) {
            outcome = HelloOutcome::kRegistered;
        }
        dbus_message_unref(reply);
    }
    dbus_pending_call_unref(pending);
    return outcome;
}

// The log line of a Hello that did not register, saying what happened.
void LogHelloFailure(const std::string& address, HelloOutcome outcome) {
    const char* address_text = address.c_str();
    switch (outcome) {
        case HelloOutcome::kSilent:
            OrvoLog("shell", "session bus %s: no answer to Hello within %d ms", address_text, kRegisterWaitMs);
            return;
        case HelloOutcome::kClosedInAuthentication:
            // The bus library ends the connection itself when the daemon's identity is not the one the
            // address names (its "guid="): a daemon started again at the same address has a new one.
            OrvoLog("shell", "session bus %s: the connection ended during the authentication%s", address_text,
                    address.find("guid=") != std::string::npos
                        ? " (the address names a daemon by its guid; one started again at that address has another)"
                        : "");
            return;
        case HelloOutcome::kClosed:
            OrvoLog("shell", "session bus %s: the connection ended before the answer to Hello", address_text);
            return;
        case HelloOutcome::kRefused:
            OrvoLog("shell", "session bus %s: Hello was answered without a name", address_text);
            return;
        case HelloOutcome::kNotSent:
            OrvoLog("shell", "session bus %s: Hello could not be sent", address_text);
            return;
        case HelloOutcome::kRegistered:
            return;
    }
}

}  // namespace

BusConnection::~BusConnection() {
    Close();
}

bool BusConnection::Open(const std::string& address) {
    Close();
    GuardForks();
    dbus_threads_init_default();
    // An "autolaunch:" address would start a bus of its own: never wanted here.
    if (address.empty() || address.rfind("autolaunch:", 0) == 0) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (!connection) {
        OrvoLog("shell", "session bus %s: %s", address.c_str(), error.message ? error.message : "no connection");
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (const HelloOutcome outcome = Register(connection); outcome != HelloOutcome::kRegistered) {
        LogHelloFailure(address, outcome);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return false;
    }
    m_wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake_fd < 0) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return false;
    }
    m_connection = connection;
    dbus_connection_add_filter(connection, &BusConnection::Filter, this, nullptr);
    dbus_connection_set_dispatch_status_function(connection, &BusConnection::DispatchStatusChanged, this, nullptr);
    dbus_connection_set_wakeup_main_function(connection, &BusConnection::WakeUp, this, nullptr);
    m_stop = false;
    m_connected = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void BusConnection::Close() {
    if (!m_connection) return;
    m_stop = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake_fd, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    dbus_connection_set_dispatch_status_function(m_connection, nullptr, nullptr, nullptr);
    dbus_connection_set_wakeup_main_function(m_connection, nullptr, nullptr, nullptr);
    dbus_connection_remove_filter(m_connection, &BusConnection::Filter, this);
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
    m_connection = nullptr;
    m_connected = false;
    ::close(m_wake_fd);
    m_wake_fd = -1;
}

DBusConnection* BusConnection::Get() const {
    return m_connected ? m_connection : nullptr;
}

bool BusConnection::IsConnected() const {
    return m_connected && m_connection && dbus_connection_get_is_connected(m_connection);
}

std::string BusConnection::UniqueName() const {
    const char* name = m_connection ? dbus_bus_get_unique_name(m_connection) : nullptr;
    return name ? name : "";
}

int BusConnection::AddHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    const int key = m_next_key++;
    m_handlers.emplace_back(key, std::make_shared<Handler>(std::move(handler)));
    return key;
}

void BusConnection::RemoveHandler(int key) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_handlers, [key](const auto& h) { return h.first == key; });
}

DBusHandlerResult BusConnection::Filter(DBusConnection* connection, DBusMessage* message, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(bus->m_mutex);
        for (const auto& h : bus->m_handlers) handlers.push_back(h.second);
    }
    for (const auto& h : handlers) {
        if ((*h)(connection, message)) return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void BusConnection::DispatchStatusChanged(DBusConnection*, DBusDispatchStatus status, void* self) {
    // Called with the connection locked: only wake the bus thread.
    if (status != DBUS_DISPATCH_DATA_REMAINS) return;
    WakeUp(self);
}

void BusConnection::WakeUp(void* self) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<BusConnection*>(self)->m_wake_fd, &one, sizeof one);
}

void BusConnection::Run() {
    int fd = -1;
    dbus_connection_get_unix_fd(m_connection, &fd);
    while (!m_stop) {
        bool writing = false;
        {
            std::shared_lock calls(s_bus_calls);
            while (dbus_connection_get_dispatch_status(m_connection) == DBUS_DISPATCH_DATA_REMAINS) {
                dbus_connection_dispatch(m_connection);
            }
            if (!dbus_connection_get_is_connected(m_connection)) break;
            writing = dbus_connection_has_messages_to_send(m_connection);
        }
        // No time-out: a message from the bus wakes the socket, a message queued by another thread (the
        // wake-up function), a dispatch that is due or Close wake the eventfd; the socket's room for
        // what is queued wakes it for writing.
        pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}, {m_wake_fd, POLLIN, 0}};
        if (fd >= 0) {
            ::poll(fds, 2, -1);
        } else {
            ::poll(fds + 1, 1, -1);
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t got = ::read(m_wake_fd, &count, sizeof count);
        }
        if (m_stop) break;
        std::shared_lock calls(s_bus_calls);
        if (!dbus_connection_read_write(m_connection, 0)) break;
    }
    if (!dbus_connection_get_is_connected(m_connection) && !m_stop) {
        OrvoLog("shell", "session bus: disconnected");
    }
    m_connected = false;
}

namespace bus {

DBusMessage* Call(DBusConnection* connection, DBusMessage* call, int timeout_ms, const char* what) {
    if (!connection || !call) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeout_ms, &error);
    if (!reply) {
        OrvoLog("shell", "%s: %s", what, error.message ? error.message : "no answer");
        dbus_error_free(&error);
    }
    return reply;
}

bool Send(DBusConnection* connection, DBusMessage* message) {
    if (!connection || !message) return false;
    return dbus_connection_send(connection, message, nullptr) != 0;
}

int RequestName(DBusConnection* connection, const std::string& name, const char* what) {
    DBusMessage* call =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName");
    if (!call) return -1;
    const char* text = name.c_str();
    const dbus_uint32_t flags = DBUS_NAME_FLAG_DO_NOT_QUEUE;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &text, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    DBusMessage* reply = Call(connection, call, 2000, what);
    dbus_message_unref(call);
    if (!reply) return -1;
    dbus_uint32_t code = 0;
    const bool read = dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &code, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
    return read ? static_cast<int>(code) : -1;
}

bool ReleaseName(DBusConnection* connection, const std::string& name) {
    DBusMessage* call =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ReleaseName");
    if (!call) return false;
    const char* text = name.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    dbus_message_set_no_reply(call, TRUE);
    const bool sent = Send(connection, call);
    dbus_message_unref(call);
    return sent;
}

std::string NameOwner(DBusConnection* connection, const char* name) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetNameOwner");
    if (!call) return {};
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        connection ? dbus_connection_send_with_reply_and_block(connection, call, 2000, &error) : nullptr;
    dbus_error_free(&error);
    dbus_message_unref(call);
    std::string owner;
    if (reply) {
        const char* text = nullptr;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text) owner = text;
        dbus_message_unref(reply);
    }
    return owner;
}

bool NameHasOwner(DBusConnection* connection, const char* name) {
    return !NameOwner(connection, name).empty();
}

void AppendString(DBusMessageIter* iter, const std::string& utf8) {
    const char* text = utf8.c_str();
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &text);
}

void AppendBool(DBusMessageIter* iter, bool value) {
    const dbus_bool_t v = value ? TRUE : FALSE;
    dbus_message_iter_append_basic(iter, DBUS_TYPE_BOOLEAN, &v);
}

void AppendInt32(DBusMessageIter* iter, int32_t value) {
    dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &value);
}

void AppendUint32(DBusMessageIter* iter, uint32_t value) {
    dbus_message_iter_append_basic(iter, DBUS_TYPE_UINT32, &value);
}

void AppendDouble(DBusMessageIter* iter, double value) {
    dbus_message_iter_append_basic(iter, DBUS_TYPE_DOUBLE, &value);
}

void AppendVariant(DBusMessageIter* iter, int type, const void* value) {
    const char signature[2] = {static_cast<char>(type), 0};
    DBusMessageIter variant;
    dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(iter, &variant);
}

void AppendVariantString(DBusMessageIter* iter, const std::string& utf8) {
    const char* text = utf8.c_str();
    AppendVariant(iter, DBUS_TYPE_STRING, &text);
}

void OpenDictEntry(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant, const char* key,
                   const char* signature) {
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
}

void CloseDictEntry(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant) {
    dbus_message_iter_close_container(entry, variant);
    dbus_message_iter_close_container(dict, entry);
}

std::string ReadString(DBusMessageIter* iter) {
    const int type = dbus_message_iter_get_arg_type(iter);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH && type != DBUS_TYPE_SIGNATURE) return {};
    const char* text = nullptr;
    dbus_message_iter_get_basic(iter, &text);
    return text ? text : "";
}

int32_t ReadInt32(DBusMessageIter* iter, int32_t fallback) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_INT32) return fallback;
    int32_t v;
    dbus_message_iter_get_basic(iter, &v);
    return v;
}

uint32_t ReadUint32(DBusMessageIter* iter, uint32_t fallback) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32) return fallback;
    uint32_t v;
    dbus_message_iter_get_basic(iter, &v);
    return v;
}

bool ReadBool(DBusMessageIter* iter, bool fallback) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_BOOLEAN) return fallback;
    dbus_bool_t v;
    dbus_message_iter_get_basic(iter, &v);
    return v != 0;
}

double ReadDouble(DBusMessageIter* iter, double fallback) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_DOUBLE) return fallback;
    double v;
    dbus_message_iter_get_basic(iter, &v);
    return v;
}

std::string ErrorName(DBusMessage* message) {
    if (!message || dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_ERROR) return {};
    const char* name = dbus_message_get_error_name(message);
    return name ? name : "";
}

}  // namespace bus

}  // namespace orvo::shell
