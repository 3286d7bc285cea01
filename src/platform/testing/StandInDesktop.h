#pragma once
// A stand-in desktop for tests: a private session bus (a dbus-daemon of the test's own, with a
// socket in a temporary folder and no service activation, so nothing real is ever started) that
// the layer's connection is pointed at, and stand-ins of the desktop's services on a connection of
// their own: a StatusNotifierWatcher, a notification server, the desktop portal's file chooser, a
// file manager and a listener of the launcher-entry signal. One per test process (ctest runs test
// processes side by side; each has its own bus).
// Threads: the test's thread calls in; the stand-ins answer on their connection's bus thread;
// the mutex of their shared State guards what they record.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::shell {
class BusConnection;
}

namespace orvo::testing {

class StandInDesktop {
  public:
    StandInDesktop();
    StandInDesktop(const StandInDesktop&) = delete;
    StandInDesktop& operator=(const StandInDesktop&) = delete;
    ~StandInDesktop();

    // Starts the bus, sets DBUS_SESSION_BUS_ADDRESS for this process (the layer connects anew at its
    // next use) and connects the stand-ins. False when dbus-daemon is missing or does not start.
    bool Start();
    // Ends the bus (the layer's connection breaks, as when a desktop session goes away).
    void Stop();
    const std::string& Address() const { return m_address; }
    // The bus daemon's process (to stop it as a hung desktop session would).
    int DaemonPid() const { return m_pid; }
    // Forgets what was recorded and ends every stand-in's name.
    void Reset();

    // ---- Watcher (org.kde.StatusNotifierWatcher, or org.freedesktop's)
    bool StartWatcher(bool freedesktop_name = false);
    void StopWatcher();
    std::vector<std::string> Registrations();
    bool WaitForRegistrations(size_t count, int timeout_ms = 5000);
    bool NameHasOwner(const std::string& name);
    bool WaitForNameOwner(const std::string& name, bool owned, int timeout_ms = 5000);
    struct ItemProperties {
        bool ok = false;
        std::string category, id, title, status, icon_name, menu;
        int32_t window_id = -1;
        bool item_is_menu = true;
        std::string tooltip_title, tooltip_text;
        int icon_width = 0, icon_height = 0;
        std::vector<uint8_t> icon_argb;  // as received: ARGB32 in network byte order
        int icon_count = 0;
    };
    // GetAll on the item's "/StatusNotifierItem", as a host reads it.
    ItemProperties ReadItem(const std::string& item_name);
    // Activate, ContextMenu or SecondaryActivate at (x, y); false when the call failed.
    bool CallItem(const std::string& item_name, const std::string& method, int x, int y);
    // The item signals seen ("NewTitle", "NewToolTip", "NewIcon").
    std::vector<std::string> ItemSignals();
    bool WaitForItemSignals(size_t count, int timeout_ms = 5000);
    // Writes the received pixmap as a PNG (for looking at it).
    static bool WritePixmapPng(const ItemProperties& item, const std::string& path);

    // ---- Notification server (org.freedesktop.Notifications)
    struct NotifyCall {
        std::string app, icon, summary, body, desktop_entry;
        uint32_t replaces_id = 0;
        int32_t timeout = 0;
        int urgency = -1;
        int actions = 0;
        uint32_t id = 0;  // the id answered
    };
    bool StartNotifications(bool body_markup);
    void StopNotifications();
    // While on, the server hangs: Notify calls are recorded, but neither they nor GetCapabilities
    // are ever answered.
    void NeverAnswer(bool on);
    // While on, Notify answers wait until ReleaseNotifyAnswers, which answers them in the order given
    // (a slow server's answers may come in any order) and stops holding.
    void HoldNotifyAnswers(bool on);
    enum class AnswerOrder { kAsSent, kNewestFirst };
    void ReleaseNotifyAnswers(AnswerOrder order = AnswerOrder::kAsSent);
    std::vector<NotifyCall> Notifies();
    std::vector<uint32_t> ClosedNotifications();
    bool WaitForNotifies(size_t count, int timeout_ms = 5000);
    bool WaitForClosed(size_t count, int timeout_ms = 5000);

    // ---- Portal (org.freedesktop.portal.Desktop, FileChooser)
    struct Filter {
        std::string name;
        std::vector<std::pair<uint32_t, std::string>> rules;
    };
    struct OpenFileCall {
        std::string parent, title, token, current_folder;
        bool multiple = false, directory = false, modal = false;
        std::vector<Filter> filters;
        Filter current_filter;
    };
    bool StartPortal(uint32_t version = 4);
    void StopPortal();
    // How the next OpenFile calls are answered (Response's code and uris).
    void SetPortalAnswer(uint32_t response, std::vector<std::string> uris);
    std::vector<OpenFileCall> OpenFiles();

    // ---- File manager (org.freedesktop.FileManager1)
    bool StartFileManager();
    void StopFileManager();
    std::vector<std::vector<std::string>> ShowItems();

    // ---- Launcher-entry listener
    struct LauncherUpdate {
        std::string app_uri;
        bool has_progress = false;
        double progress = 0;
        bool has_visible = false;
        bool visible = false;
    };
    std::vector<LauncherUpdate> LauncherUpdates();
    bool WaitForLauncherUpdates(size_t count, int timeout_ms = 5000);

  private:
    struct State;
    // Makes the folder and its configuration and starts dbus-daemon there, reading its address.
    // False when any of it fails (a daemon started without an address is stopped again).
    bool StartDaemon();
    bool Own(const char* name, bool own);

    int m_pid = 0;
    std::string m_address;
    std::string m_folder;
    std::unique_ptr<orvo::shell::BusConnection> m_bus;
    std::shared_ptr<State> m_state;
};

// The same messages sent with the bus library directly, on a connection of its own: the yardstick of
// the benchmarks (what the layer adds to a bare send).
class BareBusClient {
  public:
    BareBusClient();
    BareBusClient(const BareBusClient&) = delete;
    BareBusClient& operator=(const BareBusClient&) = delete;
    ~BareBusClient();
    bool Open(const std::string& address);
    // The layer's Notify of an information balloon (UTF-8), built by the layer's own builder, waiting for
    // the id; 0 on failure.
    uint32_t Notify(const std::string& summary, const std::string& body, uint32_t replaces_id);
    // The layer's launcher-entry Update signal, from the same builder (no reply).
    bool SendLauncherUpdate(double progress, bool visible);
    // The item's NewTitle and NewToolTip signals, as a tip change sends them (no reply).
    bool SendTipSignals();

  private:
    std::unique_ptr<orvo::shell::BusConnection> m_bus;
};

}  // namespace orvo::testing
