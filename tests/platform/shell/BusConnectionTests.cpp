// The layer's bus connection waits on its socket with no time-out: messages from the bus are still
// handled, and messages other threads send still leave, also one far larger than the socket takes
// at once (its rest goes when the socket has room again).

#include "platform/shell/detail/BusConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Log.h"
#include "platform/testing/SilentBus.h"
#include "tests/platform/shell/ShellTestEnv.h"

namespace {

using orvo::shell::BusConnection;
using orvo::shelltest::Desktop;

constexpr char kInterface[] = "org.orvo.BusConnectionTest";
constexpr char kPath[] = "/org/orvo/BusConnectionTest";

// The sizes of the byte arrays of the "Bytes" signals that reach a connection, in order.
class Receiver {
  public:
    explicit Receiver(BusConnection& bus) {
        bus.AddHandler([this](DBusConnection*, DBusMessage* message) {
            if (!dbus_message_is_signal(message, kInterface, "Bytes")) return false;
            const std::uint8_t* bytes = nullptr;
            int count = -1;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, &count, DBUS_TYPE_INVALID);
            {
                std::lock_guard lock(m_mutex);
                m_sizes.push_back(count);
            }
            m_arrived.notify_all();
            return true;
        });
    }
    // Waits (bounded) until `count` signals came; their sizes then.
    std::vector<int> WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_sizes.size() >= count; });
        return m_sizes;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<int> m_sizes;
};

bool SendBytes(BusConnection& bus, int size) {
    DBusMessage* signal = dbus_message_new_signal(kPath, kInterface, "Bytes");
    const std::vector<std::uint8_t> bytes(static_cast<size_t>(size), 0x5A);
    const std::uint8_t* data = bytes.data();
    const bool sent =
        signal && dbus_message_append_args(signal, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &data, size, DBUS_TYPE_INVALID) &&
        orvo::shell::bus::Send(bus.Get(), signal);
    if (signal) dbus_message_unref(signal);
    return sent;
}

bool Listen(BusConnection& bus) {
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(bus.Get(), "type='signal',interface='org.orvo.BusConnectionTest'", &error);
    const bool ok = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    return ok;
}

TEST(BusConnection, SignalsSentFromOtherThreadsArriveWholeWithoutATimeOut) {
    BusConnection sender;
    BusConnection listener;
    ASSERT_TRUE(sender.Open(Desktop().Address()));
    ASSERT_TRUE(listener.Open(Desktop().Address()));
    Receiver receiver(listener);
    ASSERT_TRUE(Listen(listener));

    // From this thread, then from one that ends at once; 4 MB is far more than a socket's buffer.
    ASSERT_TRUE(SendBytes(sender, 16));
    EXPECT_EQ(receiver.WaitFor(1), (std::vector<int>{16}));
    constexpr int kLarge = 4 << 20;
    bool sent = false;
    std::thread([&] { sent = SendBytes(sender, kLarge); }).join();
    ASSERT_TRUE(sent);
    EXPECT_EQ(receiver.WaitFor(2), (std::vector<int>{16, kLarge}));
    ASSERT_TRUE(SendBytes(sender, 1));
    EXPECT_EQ(receiver.WaitFor(3), (std::vector<int>{16, kLarge, 1})) << "the connection goes on after it";
}

// A connection the bus does not take is logged as what happened: a daemon that lets the client in
// and says nothing more gets "no answer"; an address whose "guid=" names another daemon (the one it
// named was started again at the same address) ends during the authentication, which the log says,
// rather than blaming the daemon now there for a silence.
TEST(BusConnection, AConnectionNotTakenIsLoggedAsWhatHappened) {
    struct Case {
        const char* name;
        bool silent_daemon;  // a stand-in that falls silent after the authentication's OK
        const char* logged;  // part of the one line
        const char* not_logged;
    };
    const Case cases[] = {
        {"silent daemon", true, "no answer to Hello within 2000 ms", "ended"},
        {"another daemon's guid", false, "the connection ended during the authentication (the address names a daemon",
         "no answer"},
    };
    char folder_template[] = "/tmp/orvo-bus-connection-XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = folder + "/bus-connection.log";
        std::optional<orvo::testing::SilentBus> silent;
        std::string address;
        if (c.silent_daemon) {
            silent.emplace(folder + "/silent-bus");
            ASSERT_TRUE(silent->Listening());
            address = silent->Address();
        } else {
            address = Desktop().Address();
            address = address.substr(0, address.find(",guid=")) + ",guid=0123456789abcdef0123456789abcdef";
        }
        orvo::SetLogTarget(log);
        BusConnection bus;
        EXPECT_FALSE(bus.Open(address));
        orvo::SetLogTarget("");
        std::ifstream in(log);
        const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(log.c_str());
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
        EXPECT_EQ(lines.find(c.not_logged), std::string::npos) << lines;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
