#pragma once
// One private libdbus connection with a thread of its own that reads the socket and dispatches
// incoming calls and signals to the handlers added with AddHandler. Used by the layer's session-bus
// connection and by the stand-in desktop of the tests (each with its own connection).
// Threads: any thread may send on the connection (libdbus locks it; dbus_threads_init_default is
// called before the first connection). Handlers run on the bus thread only; m_mutex guards the
// handler list, and is never held while a handler runs.

#include <dbus/dbus.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::shell {

class BusConnection {
  public:
    // Return true when the message was handled (no other handler sees it).
    using Handler = std::function<bool(DBusConnection*, DBusMessage*)>;

    BusConnection() = default;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    ~BusConnection();

    // Connects to `address` (never autolaunching), registers with the bus and starts the bus thread.
    // A disconnect never ends the process. False when nothing answers there.
    [[nodiscard]] bool Open(const std::string& address);
    // Stops the thread and closes the connection.
    void Close();
    // The connection while it is up; nullptr once closed or disconnected.
    DBusConnection* Get() const;
    bool IsConnected() const;
    std::string UniqueName() const;

    // Handlers added later see messages after those added before. The key removes it again.
    int AddHandler(Handler handler);
    void RemoveHandler(int key);

  private:
    void Run();
    static DBusHandlerResult Filter(DBusConnection* connection, DBusMessage* message, void* self);
    static void DispatchStatusChanged(DBusConnection* connection, DBusDispatchStatus status, void* self);
    // libdbus's call when something needs the bus thread (a message queued from another thread).
    static void WakeUp(void* self);

    DBusConnection* m_connection = nullptr;
    int m_wake_fd = -1;  // an eventfd: data to dispatch, a message to send or Close asked
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::shared_ptr<Handler>>> m_handlers;
    int m_next_key = 1;
};

// Message building and reading helpers (libdbus iterators).
namespace bus {

// A method call's reply with the message's serial; nullptr for no reply or an error (logged once
// under `what` when the log is on). timeout_ms -1 is libdbus's default (25 s): pass a real bound.
DBusMessage* Call(DBusConnection* connection, DBusMessage* call, int timeout_ms, const char* what);
// Sends without waiting for anything; false when the connection is down.
bool Send(DBusConnection* connection, DBusMessage* message);
// RequestName with DBUS_NAME_FLAG_DO_NOT_QUEUE, waited for at most 2 s (dbus_bus_request_name
// waits 25 s for a daemon that stopped): the reply's code, or -1 with no answer (logged under `what`).
int RequestName(DBusConnection* connection, const std::string& name, const char* what);
// ReleaseName without waiting for the answer; false when the connection is down.
bool ReleaseName(DBusConnection* connection, const std::string& name);
// True when the name has an owner (asked of the bus daemon, 2 s bound).
bool NameHasOwner(DBusConnection* connection, const char* name);
// The owner's unique name, empty when there is none.
std::string NameOwner(DBusConnection* connection, const char* name);

void AppendString(DBusMessageIter* iter, const std::string& utf8);
void AppendBool(DBusMessageIter* iter, bool value);
void AppendInt32(DBusMessageIter* iter, int32_t value);
void AppendUint32(DBusMessageIter* iter, uint32_t value);
void AppendDouble(DBusMessageIter* iter, double value);
// A variant holding one basic value (type is a DBUS_TYPE_* with its value's address).
void AppendVariant(DBusMessageIter* iter, int type, const void* value);
void AppendVariantString(DBusMessageIter* iter, const std::string& utf8);
// Starts a dictionary entry "{sv}" with its key and opens the variant of `signature`; close both
// with CloseDictEntry.
void OpenDictEntry(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant, const char* key,
                   const char* signature);
void CloseDictEntry(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant);

// Reading: the basic value at the iterator when its type matches, else the fallback.
std::string ReadString(DBusMessageIter* iter);
int32_t ReadInt32(DBusMessageIter* iter, int32_t fallback = 0);
uint32_t ReadUint32(DBusMessageIter* iter, uint32_t fallback = 0);
bool ReadBool(DBusMessageIter* iter, bool fallback = false);
double ReadDouble(DBusMessageIter* iter, double fallback = 0);

// The message's error name or "" when it is none.
std::string ErrorName(DBusMessage* message);

}  // namespace bus

}  // namespace orvo::shell
