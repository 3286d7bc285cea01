// The tray item as a desktop host sees it, its balloons as a notification server sees them, and
// the in-memory state without a bus.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/Icon.h"
#include "platform/kernel/CodePage.h"
#include "platform/shell/ShellApi.h"
#include "platform/testing/WaitUntil.h"
#include "platform/win/User.h"
#include "tests/platform/shell/ShellTestEnv.h"

// Passed to posix_spawnp so that the spawned daemon inherits this process's environment.
extern char** environ;

namespace {

using orvo::shelltest::Desktop;
using orvo::shelltest::ShellTest;

// The callback message put in every record. Each posted click must carry it.
constexpr UINT kCallback = 2258;

// A 3x1 icon: opaque red, half-transparent blue, transparent (straight alpha in the image).
HICON ThreePixelIcon() {
    std::vector<uint8_t> dib = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    // Zero-fills the rest of the 40-byte header before the pixels are appended.
    dib.resize(40, 0);
    // Each pixel is appended low byte first, so 0xFFFF0000 is stored as 00 00 FF FF.
    for (uint32_t p : {0xFFFF0000u, 0x800000FFu, 0x00000000u}) {
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<uint8_t>(p >> (8 * i)));
    }
    dib.resize(dib.size() + 4, 0);  // the AND mask row (padded to 32 bits)
    return CreateIconFromResource(dib.data(), static_cast<DWORD>(dib.size()), TRUE, 0x00030000);
}

// Built from this process's id and ending in -1, for the single icon these tests add.
std::string ItemName() {
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
}

// The session's bus daemon stopped (SIGSTOP) for the guard's life: `stopped` once the kernel shows it
// so; it goes on (SIGCONT) when the guard goes.
struct StoppedBusDaemon {
    // Takes the pid from the desktop and sends SIGSTOP, then waits until the process's stat line
    // shows state T. stopped stays false if the kill fails or the wait runs out. The destructor
    // sends SIGCONT in every case.
    StoppedBusDaemon() : pid(Desktop().DaemonPid()) {
        stopped = ::kill(pid, SIGSTOP) == 0 && orvo::testing::WaitUntil([&] {
                      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                      const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                      // The state letter follows the command name's closing parenthesis and one
                      // space. rfind is used because the name itself may contain ')'.
                      const size_t name_end = text.rfind(')');
                      return name_end != std::string::npos && text.compare(name_end + 2, 1, "T") == 0;
                  });
    }
    // Copying is deleted so that only one guard sends SIGCONT.
    StoppedBusDaemon(const StoppedBusDaemon&) = delete;
    StoppedBusDaemon& operator=(const StoppedBusDaemon&) = delete;
    ~StoppedBusDaemon() { ::kill(pid, SIGCONT); }

    pid_t pid;
    bool stopped = false;
};

class Tray : public ShellTest {
  protected:
    // Builds an A-form record for icon id 1 on the fixture's window, with the callback and the tip
    // set. flags selects which of the fields the call uses.
    NOTIFYICONDATAA Record(UINT flags) {
        NOTIFYICONDATAA nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = m_window;
        nid.uID = 1;
        nid.uFlags = flags;
        nid.uCallbackMessage = kCallback;
        std::strcpy(nid.szTip, "Orvo player");
        return nid;
    }
    BOOL Balloon(const std::string& title_utf8, const std::string& text_utf8, DWORD kind) {
        NOTIFYICONDATAA nid = Record(NIF_INFO);
        const std::string title = orvo::cp::Utf8ToAnsi(title_utf8);
        const std::string text = orvo::cp::Utf8ToAnsi(text_utf8);
        // strncpy leaves the last byte of each field as the zero from value-initialisation, so an
        // overlong text is cut short and still terminated.
        std::strncpy(nid.szInfoTitle, title.c_str(), sizeof nid.szInfoTitle - 1);
        std::strncpy(nid.szInfo, text.c_str(), sizeof nid.szInfo - 1);
        nid.dwInfoFlags = kind;
        // Showing a balloon is a modify with NIF_INFO, so it fails when no icon with this window
        // and id exists.
        return Shell_NotifyIconA(NIM_MODIFY, &nid);
    }
    // Waits (bounded) until the layer's bus thread knows who serves notifications.
    bool WaitForServer() {
        // The owner is unknown or empty until the layer's bus thread has learned a server's name.
        return orvo::testing::WaitUntil([] { return !orvo::testing::NotificationServerOwner().value_or("").empty(); });
    }
    // Waits (bounded) until the layer has read the server's id for the last balloon.
    bool WaitForNotificationId(uint32_t id) {
        return orvo::testing::WaitUntil([&] {
            const auto icons = orvo::testing::TrayIcons();
            return !icons.empty() && icons[0].notification == id;
        });
    }
};

TEST_F(Tray, ItemIsRegisteredAndShowsItsPropertiesAndPixels) {
    ASSERT_TRUE(Desktop().StartWatcher());
    HICON icon = ThreePixelIcon();
    ASSERT_NE(icon, nullptr);
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    nid.hIcon = icon;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // The watcher runs before the add, so exactly one registration comes, carrying the item's bus
    // name.
    ASSERT_TRUE(Desktop().WaitForRegistrations(1));
    EXPECT_EQ(Desktop().Registrations()[0], ItemName());

    const auto item = Desktop().ReadItem(ItemName());
    ASSERT_TRUE(item.ok);
    EXPECT_EQ(item.category, "ApplicationStatus");
    EXPECT_EQ(item.id, "orvoplayer");
    EXPECT_EQ(item.status, "Active");
    EXPECT_EQ(item.title, "Orvo player");
    EXPECT_EQ(item.tooltip_title, "Orvo player");
    EXPECT_EQ(item.menu, "/NO_DBUSMENU");
    EXPECT_FALSE(item.item_is_menu);
    // The item's pixmap gives each pixel alpha first. The alpha stays straight: the
    // half-transparent blue keeps 0xFF in its blue byte instead of being scaled by alpha.
    ASSERT_EQ(item.icon_width, 3);
    ASSERT_EQ(item.icon_height, 1);
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0x00, 0x00,   // opaque red
                                           0x80, 0x00, 0x00, 0xFF,   // half-transparent blue, straight
                                           0x00, 0x00, 0x00, 0x00};  // transparent
    EXPECT_EQ(item.icon_argb, expected);
    // When ORVO_LOOK_DIR is set, the pixmap is also written as a PNG there, to look at.
    if (const char* look = std::getenv("ORVO_LOOK_DIR")) {
        EXPECT_TRUE(orvo::testing::StandInDesktop::WritePixmapPng(item, std::string(look) + "/tray-pixmap.png"));
    }
    DestroyIcon(icon);

    // The same window and id cannot be added twice. After the delete, the item's bus name loses
    // its owner, and a second delete or a modify of the gone icon fails.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid) == FALSE) << "a key that exists";
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_TRUE(Desktop().WaitForNameOwner(ItemName(), false));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid)) << "deleted already";
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &nid));
}

TEST_F(Tray, TipCutInsideACharacterArrivesAsValidUtf8WithoutTheLoneByte) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // 63 two-byte characters and one more lead byte at the end of the 127-byte field.
    std::string tip;
    for (int i = 0; i < 63; ++i) tip += orvo::cp::Utf8ToAnsi("歌");
    tip += '\xB8';
    // 63 characters of two bytes each plus the lone byte make 127 bytes, the whole field before
    // its terminator.
    ASSERT_EQ(tip.size(), 127u);
    NOTIFYICONDATAA change = Record(NIF_TIP);
    std::memcpy(change.szTip, tip.data(), tip.size());
    change.szTip[127] = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &change));
    // The modify raises two item signals. The check looks for NewTitle and NewToolTip in any
    // order.
    ASSERT_TRUE(Desktop().WaitForItemSignals(2));
    const auto signals = Desktop().ItemSignals();
    EXPECT_NE(std::find(signals.begin(), signals.end(), "NewTitle"), signals.end());
    EXPECT_NE(std::find(signals.begin(), signals.end(), "NewToolTip"), signals.end());
    const auto item = Desktop().ReadItem(ItemName());
    std::string expected;
    for (int i = 0; i < 63; ++i) expected += "歌";
    // The host reads the 63 whole characters only: the trailing lead byte is dropped rather than
    // sent as an invalid sequence, which leaves the stored tip at 126 bytes.
    EXPECT_EQ(item.tooltip_title, expected);
    EXPECT_EQ(orvo::testing::TrayIcons()[0].tip.size(), 126u);
}

TEST_F(Tray, HostClicksArriveAsPostedCallbackMessagesAndSetTheCursor) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // Activate becomes a posted left button down and up, and ContextMenu a right button down and
    // up. Each carries the icon id 1 as wParam and the mouse message as lParam, and the cursor
    // ends at ContextMenu's coordinates.
    ASSERT_TRUE(Desktop().CallItem(ItemName(), "Activate", 10, 20));
    ASSERT_TRUE(Desktop().CallItem(ItemName(), "ContextMenu", 30, 40));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 40);
    const auto posted = TakePosted();
    ASSERT_EQ(posted.size(), 4u);
    const LPARAM mouse[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(posted[i].msg, kCallback);
        EXPECT_EQ(posted[i].wp, 1u);
        EXPECT_EQ(posted[i].lp, mouse[i]);
    }
    // The testing hook posts the same.
    EXPECT_TRUE(orvo::testing::ClickTrayIcon(m_window, 1, orvo::testing::HostClick::SecondaryActivate, 0, 0));
    const auto secondary = TakePosted();
    ASSERT_EQ(secondary.size(), 2u);
    // SecondaryActivate posts the middle button pair.
    EXPECT_EQ(secondary[0].lp, static_cast<LPARAM>(WM_MBUTTONDOWN));
}

TEST_F(Tray, WatcherThatComesLaterOrRestartsGetsTheRegistration) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    // The item is exported even with no watcher. A watcher that starts later registers it, and one
    // that is stopped and started again gets the registration a second time.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid)) << "exported even without a watcher";
    ASSERT_TRUE(Desktop().StartWatcher());
    ASSERT_TRUE(Desktop().WaitForRegistrations(1));
    Desktop().StopWatcher();
    ASSERT_TRUE(Desktop().StartWatcher(true));
    ASSERT_TRUE(Desktop().WaitForRegistrations(2));
    EXPECT_EQ(Desktop().Registrations()[1], ItemName());
}

struct KindCase {
    DWORD kind;
    const char* icon;
};

TEST_F(Tray, BalloonsBecomeNotificationsReplacingTheLastOne) {
    ASSERT_TRUE(Desktop().StartNotifications(false));
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    // Balloons need an added icon: before the add and after the delete they fail and send nothing.
    EXPECT_FALSE(Balloon("增加分组！", "before the icon", NIIF_INFO)) << "no icon yet";
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // Until the server's capability answer comes, bodies are escaped, so this test waits for it
    // before it expects a raw body.
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerReadsMarkup() == false; }))
        << "until the server has said that it reads no markup, bodies are escaped";
    const KindCase cases[] = {{NIIF_NONE, ""},
                              {NIIF_INFO, "dialog-information"},
                              {NIIF_WARNING, "dialog-warning"},
                              {NIIF_ERROR, "dialog-error"}};
    size_t n = 0;
    for (const auto& c : cases) {
        // NIIF_NONE sends an empty icon name, and each other kind sends its dialog-* icon name.
        ASSERT_TRUE(Balloon("添加歌曲！", "Rock & <Roll>", c.kind));
        ASSERT_TRUE(Desktop().WaitForNotifies(++n));
        const auto call = Desktop().Notifies().back();
        // Waiting until the layer holds the returned id makes the next balloon name it as the one
        // to replace.
        ASSERT_TRUE(WaitForNotificationId(call.id));
        EXPECT_EQ(call.icon, c.icon);
        EXPECT_EQ(call.app, "Orvo player");
        EXPECT_EQ(call.summary, "添加歌曲！");
        EXPECT_EQ(call.body, "Rock & <Roll>") << "the server reads no markup";
        EXPECT_EQ(call.desktop_entry, "orvoplayer");
        EXPECT_EQ(call.urgency, 1);
        EXPECT_EQ(call.timeout, -1);
        EXPECT_EQ(call.actions, 0);
    }
    const auto calls = Desktop().Notifies();
    // The first call replaces nothing (0), and every later call names the first call's id.
    EXPECT_EQ(calls[0].replaces_id, 0u);
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].replaces_id, calls[0].id);

    // An empty title and text sends no new notification but closes the current one.
    ASSERT_TRUE(Balloon("", "", NIIF_NONE));
    ASSERT_TRUE(Desktop().WaitForClosed(1));
    EXPECT_EQ(Desktop().ClosedNotifications()[0], calls[0].id);

    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_FALSE(Balloon("删除歌曲！", "after the icon", NIIF_INFO));
    EXPECT_EQ(Desktop().Notifies().size(), calls.size());
}

TEST_F(Tray, BodyIsEscapedForAServerThatReadsMarkup) {
    ASSERT_TRUE(Desktop().StartNotifications(true));
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerReadsMarkup() == true; }))
        << "the capabilities are asked when the icon is added";
    ASSERT_TRUE(Balloon("错误信息！", "A<b>&B", NIIF_ERROR));
    ASSERT_TRUE(Desktop().WaitForNotifies(1));
    // The server reads markup, so <, > and & arrive as &lt;, &gt; and &amp;.
    EXPECT_EQ(Desktop().Notifies()[0].body, "A&lt;b&gt;&amp;B");
}

TEST_F(Tray, AServerHoldingItsAnswerDoesNotStallTheBalloon) {
    ASSERT_TRUE(Desktop().StartNotifications(false));
    Desktop().HoldNotifyAnswers(true);
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    ASSERT_TRUE(WaitForServer());
    Balloon("修改分组！", "one", NIIF_INFO);  // capabilities asked, Notify sent, not answered
    ASSERT_TRUE(Desktop().WaitForNotifies(1));
    Desktop().ReleaseNotifyAnswers();
    ASSERT_TRUE(WaitForNotificationId(Desktop().Notifies()[0].id));
    ASSERT_TRUE(Balloon("修改分组！", "two", NIIF_INFO));
    ASSERT_TRUE(Desktop().WaitForNotifies(2));
    EXPECT_EQ(Desktop().Notifies()[1].replaces_id, Desktop().Notifies()[0].id);
}

// A server whose answers come late, in either order: the newest balloon stands alone, the older
// ones' notifications are closed as their ids come.
TEST_F(Tray, LateAnswersInAnyOrderLeaveOnlyTheNewestBalloon) {
    using Order = orvo::testing::StandInDesktop::AnswerOrder;
    // Runs once with the held answers released in sending order and once newest first. Each round
    // starts from reset services and a reset desktop.
    for (const Order order : {Order::kAsSent, Order::kNewestFirst}) {
        SCOPED_TRACE(order == Order::kAsSent ? "as sent" : "newest first");
        orvo::testing::ResetShellServices();
        Desktop().Reset();
        ASSERT_TRUE(Desktop().StartNotifications(false));
        NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
        ASSERT_TRUE(WaitForServer());
        Desktop().HoldNotifyAnswers(true);
        for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(Balloon("添加歌曲！", text, NIIF_INFO));
        ASSERT_TRUE(Desktop().WaitForNotifies(3));
        Desktop().ReleaseNotifyAnswers(order);
        const auto calls = Desktop().Notifies();
        // Whatever order the ids come in, the layer keeps the newest balloon's id and closes the
        // two older notifications as their ids arrive. Sorting makes the comparison independent of
        // that order.
        ASSERT_TRUE(WaitForNotificationId(calls[2].id));
        ASSERT_TRUE(Desktop().WaitForClosed(2));
        auto closed = Desktop().ClosedNotifications();
        std::sort(closed.begin(), closed.end());
        EXPECT_EQ(closed, (std::vector<uint32_t>{calls[0].id, calls[1].id}));
        ASSERT_TRUE(Balloon("添加歌曲！", "four", NIIF_INFO));
        ASSERT_TRUE(Desktop().WaitForNotifies(4));
        // The fourth balloon replaces the newest of the three, not the first.
        EXPECT_EQ(Desktop().Notifies()[3].replaces_id, calls[2].id);
        ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
        // The next round's server is this one gone and back: it starts once the layer knows of the end.
        ASSERT_TRUE(StopNotificationServer());
    }
}

// A server that reads markup but has not yet said so gets the body escaped all the same.
TEST_F(Tray, BodyIsEscapedBeforeTheServerSaysWhatItReads) {
    // The capability question is never answered, so whether the server reads markup stays unknown
    // (no value), and the body is escaped anyway.
    Desktop().NeverAnswer(true);
    ASSERT_TRUE(Desktop().StartNotifications(true));
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    ASSERT_TRUE(WaitForServer());
    ASSERT_TRUE(Balloon("错误信息！", "A<b>&B", NIIF_ERROR));
    ASSERT_TRUE(Desktop().WaitForNotifies(1));
    EXPECT_FALSE(orvo::testing::NotificationServerReadsMarkup().has_value());
    EXPECT_EQ(Desktop().Notifies()[0].body, "A&lt;b&gt;&amp;B");
    Desktop().NeverAnswer(false);
}

// The bus daemon stops after the start: a balloon asks the daemon nothing and returns at once, where
// asking who serves notifications held the caller for the bus call's 2 s bound each time.
TEST_F(Tray, ABusDaemonThatStopsAfterTheAddDoesNotHoldTheBalloons) {
    ASSERT_TRUE(Desktop().StartNotifications(false));
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerReadsMarkup() == false; }));
    // The daemon stays stopped for the rest of the test and continues when the guard goes at the
    // end of the scope.
    const StoppedBusDaemon daemon;
    ASSERT_TRUE(daemon.stopped);
    const auto start = std::chrono::steady_clock::now();
    for (const char* text : {"one", "two", "three", "four", "five"})
        EXPECT_TRUE(Balloon("添加歌曲！", text, NIIF_INFO));
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("five balloons with a stopped bus daemon: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // Five balloons in under 2 s shows that none of them waited on the stopped daemon.
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST_F(Tray, WithoutANotificationServerTheBalloonGoesToStderr) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // With no server started, the owner becomes known as the empty string, which differs from no
    // value (not known yet).
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerOwner() == std::string(); }));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Balloon("注意:", "song【解码错误!!!】", NIIF_NONE));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The stderr line joins title and text with ": ", hence the double colon. The balloon returns
    // FALSE and is kept as not delivered.
    EXPECT_NE(err.find("注意:: song【解码错误!!!】"), std::string::npos) << err;
    ASSERT_EQ(orvo::testing::Balloons().size(), 1u);
    EXPECT_FALSE(orvo::testing::Balloons()[0].delivered);
}

TEST_F(Tray, WrongSizesAndOtherMessagesAreRefused) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    // A size other than sizeof the A record is refused, and so are NIM_SETVERSION and a null
    // record.
    nid.cbSize = 488;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid));
    nid.cbSize = sizeof nid;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_SETVERSION, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
}

// The bus daemon stops while the item is exported: removing the item waits for no answer (the exit
// removes it first), where the bus library's release waited 25 s.
TEST_F(Tray, ABusDaemonThatStopsAfterTheAddDoesNotHoldTheDelete) {
    NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    const StoppedBusDaemon daemon;
    ASSERT_TRUE(daemon.stopped);
    const auto start = std::chrono::steady_clock::now();
    // The delete returns in under 2 s although the daemon cannot answer.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A bus daemon of the test's own on `socket`, stopped once it listens: it accepts connections and
// never answers. The process id, or -1.
pid_t StartStoppedBusDaemon(const std::string& socket) {
    const std::string address = "--address=unix:path=" + socket;
    // --nofork keeps the daemon as the spawned process itself, so the pid that is returned is the
    // one stopped and later killed.
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", address.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "dbus-daemon", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    struct stat st {};
    // The socket file's appearance is taken as the daemon listening. If it never appears, the pid
    // is still returned so that the caller kills it.
    if (!orvo::testing::WaitUntil([&] { return ::stat(socket.c_str(), &st) == 0; })) return pid;
    ::kill(pid, SIGSTOP);
    return pid;
}

// Without a bus, and with a bus whose daemon never answers: the add fails within the connection's
// bound (2 s), the state is kept, balloons go to stderr. Restores the bus itself.
TEST_F(Tray, WithoutABusTheStateIsKeptAndNothingHangs) {
    // The desktop's address is saved so the real bus can be restored after both rounds.
    const std::string address = Desktop().Address();
    for (const bool stopped_daemon : {false, true}) {
        SCOPED_TRACE(stopped_daemon ? "stopped daemon" : "no bus");
        orvo::testing::ResetShellServices();
        const std::string socket = TempFolder() + "/bus";
        // Kills and reaps the spawned daemon at the end of each round, also after a failed ASSERT.
        // The pid of -1 in the no-bus round does nothing.
        struct Daemon {
            pid_t pid;
            ~Daemon() {
                if (pid <= 0) return;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } daemon{stopped_daemon ? StartStoppedBusDaemon(socket) : -1};
        if (stopped_daemon) {
            ASSERT_GT(daemon.pid, 0);
        }
        // The no-bus round points at a socket path that is never created.
        const std::string bus = stopped_daemon ? "unix:path=" + socket : "unix:path=/tmp/orvo-no-such-bus-socket";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        // Makes the layer connect again, using the address just set.
        orvo::testing::ReconnectSessionBus();
        NOTIFYICONDATAA nid = Record(NIF_MESSAGE | NIF_TIP);
        // The add fails, but the icon stays in the state with its tip and callback, marked as not
        // exported.
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid));
        const auto icons = orvo::testing::TrayIcons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].tip, "Orvo player");
        EXPECT_EQ(icons[0].callback_message, kCallback);
        EXPECT_FALSE(icons[0].exported);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Balloon("OK！", "已经删除歌曲目录的歌词文件...", NIIF_INFO));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("OK！"), std::string::npos);
        EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid)) << "the add failed";
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // Reconnects to the desktop's bus so later tests have one again.
    orvo::testing::ReconnectSessionBus();
}

}  // namespace
