// TrayIcon as a desktop sees it: the item read from the stand-in watcher's side of a private bus,
// balloons as the stand-in notification server got them, host clicks as the window's queue got them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "TrayTestEnv.h"
#include "framework/IconBytes.h"
#include "framework/SkinResources.h"
#include "platform/gdi/Icon.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/ShellHooks.h"
#include "platform/testing/WaitUntil.h"
#include "platform/win/User.h"
#include "shell/TrayIcon.h"

namespace {

using orvo::cp::Utf8ToAnsi;
using orvo::test::TrayDesktop;
using orvo::test::TrayItemName;

// m_tray is built fresh for each test. TearDown resets the services and the desktop before the
// window goes away.
class TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::test::StartTrayTests();
        TrayDesktop().Reset();
        orvo::testing::ResetShellServices();
        m_window = orvo::test::CreateRecordingWindow();
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override {
        orvo::testing::ResetShellServices();
        TrayDesktop().Reset();
        DestroyWindow(m_window);
    }
    HWND m_window = nullptr;
    TrayIcon m_tray;
};

// The icon's pixels as the item sends them: ARGB bytes, straight alpha.
std::vector<uint8_t> StraightArgb(HICON icon, int* width) {
    orvo::gdi::IconPixels px;
    if (!orvo::gdi::GetIconPixels(icon, &px)) return {};
    *width = px.width;
    std::vector<uint8_t> out;
    for (uint32_t p : px.pixels) {
        const uint32_t a = p >> 24;
        auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        out.push_back(static_cast<uint8_t>(a));
        out.push_back(static_cast<uint8_t>(un((p >> 16) & 0xFF)));
        out.push_back(static_cast<uint8_t>(un((p >> 8) & 0xFF)));
        out.push_back(static_cast<uint8_t>(un(p & 0xFF)));
    }
    return out;
}

TEST_F(TrayIconTest, AddShowsTheSkinIconAndTipToTheWatcherAndDeleteRemovesIt) {
    ASSERT_TRUE(TrayDesktop().StartWatcher());
    const orvo::Bytes ico = GetSkinFile("\\icons\\icon_32.ico");
    ASSERT_FALSE(ico.empty());
    // Adding with icon bytes and a tip leaves a record with flags 7, callback message 2258 and the
    // ANSI structure size.
    ASSERT_TRUE(m_tray.Add(m_window, ico, Utf8ToAnsi("Orvo player")));
    EXPECT_EQ(m_tray.Record().uFlags, 7u);
    EXPECT_EQ(m_tray.Record().uCallbackMessage, 2258u);
    EXPECT_EQ(m_tray.Record().cbSize, sizeof(NOTIFYICONDATAA));
    // The watcher must see exactly one registration, under this process's item name.
    ASSERT_TRUE(TrayDesktop().WaitForRegistrations(1));
    EXPECT_EQ(TrayDesktop().Registrations()[0], TrayItemName());
    const auto item = TrayDesktop().ReadItem(TrayItemName());
    ASSERT_TRUE(item.ok);
    EXPECT_EQ(item.status, "Active");
    EXPECT_EQ(item.tooltip_title, "Orvo player");
    EXPECT_EQ(item.menu, "/NO_DBUSMENU");
    EXPECT_FALSE(item.item_is_menu);
    // The 32-pixel ico still yields a 16×16 pixmap. Its bytes must equal those of the icon loaded
    // from the same bytes.
    ASSERT_EQ(item.icon_width, 16);
    ASSERT_EQ(item.icon_height, 16);
    int width = 0;
    EXPECT_EQ(item.icon_argb, StraightArgb(IconFromIcoBytes(ico), &width));
    EXPECT_EQ(width, 16);
    // Only when the variable is set, the pixmap is written as a PNG for inspection by eye.
    if (const char* look = std::getenv("ORVO_LOOK_DIR")) {
        orvo::testing::StandInDesktop::WritePixmapPng(item, std::string(look) + "/tray-icon.png");
    }

    // SetTip alone leaves flags 4 in the record. The item's second signal follows the Add.
    ASSERT_TRUE(m_tray.SetTip(Utf8ToAnsi("晴天")));
    EXPECT_EQ(m_tray.Record().uFlags, 4u);
    ASSERT_TRUE(TrayDesktop().WaitForItemSignals(2));
    EXPECT_EQ(TrayDesktop().ReadItem(TrayItemName()).tooltip_title, "晴天");
    // SetTip with no argument clears the title.
    ASSERT_TRUE(m_tray.SetTip());
    EXPECT_EQ(TrayDesktop().ReadItem(TrayItemName()).tooltip_title, "");

    // Delete releases the item's bus name. After that, balloons fail because there is no icon.
    ASSERT_TRUE(m_tray.Delete());
    EXPECT_TRUE(TrayDesktop().WaitForNameOwner(TrayItemName(), false));
    EXPECT_FALSE(m_tray.ShowBalloon("x", "y")) << "no icon any more";
}

// The window icon is set only around Add. With no icon bytes and no tip, Add takes the window's
// small icon and the tip "Orvo player".
TEST_F(TrayIconTest, AddWithoutIconBytesTakesTheWindowsSmallIcon) {
    const orvo::Bytes ico = GetSkinFile("\\icons\\icon_32.ico");
    HICON small = IconFromIcoBytes(ico);
    orvo::test::SetRecordingWindowIcon(small);
    ASSERT_TRUE(m_tray.Add(m_window));
    orvo::test::SetRecordingWindowIcon(nullptr);
    EXPECT_EQ(m_tray.Record().hIcon, small);
    EXPECT_STREQ(m_tray.Record().szTip, "Orvo player");
    const auto item = TrayDesktop().ReadItem(TrayItemName());
    EXPECT_EQ(item.icon_width, 16);
    EXPECT_FALSE(item.icon_argb.empty());
}

// One cut case: ANSI text, the size of the field in bytes, and how many bytes should remain.
struct CutCase {
    std::string text;  // ANSI
    size_t field;      // bytes of the field
    size_t kept;       // bytes that stay
};

// At most field − 1 bytes stay, and the cut never splits a multibyte character. Traced: "A" plus
// pairs fits 127 bytes. Pairs alone stop at 126. 125 × 'x' plus a four-byte character would need
// 129, so the cut is 125. Empty text keeps 0.
TEST(TrayText, CutsEndOnAWholeCharacter) {
    const std::string han = Utf8ToAnsi("歌");                 // two bytes
    const std::string four = Utf8ToAnsi("\xF0\x9F\x8E\xB5");  // U+1F3B5, four bytes in GB18030
    ASSERT_EQ(han.size(), 2u);
    ASSERT_EQ(four.size(), 4u);
    std::string a_then_han = "A";
    while (a_then_han.size() < 200) a_then_han += han;
    std::string only_han;
    while (only_han.size() < 200) only_han += han;
    std::string long_text;
    while (long_text.size() < 300) long_text += han;
    const CutCase cases[] = {
        {a_then_han, 128, 127},
        {only_han, 128, 126},
        {std::string(127, 'x'), 128, 127},
        {std::string(300, 'x'), 256, 255},
        {long_text, 256, 254},
        {std::string(70, 'x'), 64, 63},
        {std::string(125, 'x') + four, 128, 125},
        {"", 128, 0},
    };
    for (const auto& c : cases) {
        char field[256];
        // Filling the buffer with 'Z' makes any byte left unwritten past the cut show up in strlen
        // and the comparison.
        std::memset(field, 'Z', sizeof field);
        CopyTrayText(field, c.field, c.text);
        EXPECT_EQ(std::strlen(field), c.kept) << c.text.size() << " into " << c.field;
        EXPECT_EQ(std::string(field), c.text.substr(0, c.kept));
    }
}

// The cut happens on the ANSI bytes before conversion, so the bus sees AnsiToUtf8 of the first 126
// bytes.
TEST_F(TrayIconTest, ACutTipReachesTheBusAsTheConversionOfTheCutBytes) {
    std::string only_han;
    while (only_han.size() < 200) only_han += Utf8ToAnsi("歌");
    ASSERT_TRUE(m_tray.Add(m_window, {}, only_han));
    EXPECT_EQ(TrayDesktop().ReadItem(TrayItemName()).tooltip_title, orvo::cp::AnsiToUtf8(only_han.substr(0, 126)));
}

// icon is the icon name the notification server should receive for the kind.
struct KindCase {
    BalloonKind kind;
    const char* icon;
};

// A balloon fails before Add. After Add, each balloon leaves flags 16 and becomes a Notify call
// whose id is kept in the icon's state.
TEST_F(TrayIconTest, BalloonsReachTheServerAndReplaceEachOther) {
    ASSERT_TRUE(TrayDesktop().StartNotifications(true));
    EXPECT_FALSE(m_tray.ShowBalloon("before", "add", BalloonKind::kInformation));
    ASSERT_TRUE(m_tray.Add(m_window, {}, std::nullopt));
    // The test waits for the capability answer, so the body's escaping is settled before the first
    // balloon.
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerReadsMarkup() == true; }));
    const KindCase kinds[] = {{BalloonKind::kNone, ""},
                              {BalloonKind::kInformation, "dialog-information"},
                              {BalloonKind::kWarning, "dialog-warning"},
                              {BalloonKind::kError, "dialog-error"}};
    size_t n = 0;
    for (const auto& k : kinds) {
        // Because this server reads markup, the body "A<b>&B" must arrive with its markup
        // characters as entities, so it shows as written.
        ASSERT_TRUE(m_tray.ShowBalloon(Utf8ToAnsi("修改分组！"), "A<b>&B", k.kind));
        EXPECT_EQ(m_tray.Record().uFlags, 16u);
        ASSERT_TRUE(TrayDesktop().WaitForNotifies(++n));
        const auto call = TrayDesktop().Notifies().back();
        ASSERT_TRUE(orvo::testing::WaitUntil([&] { return orvo::testing::TrayIcons()[0].notification == call.id; }));
        EXPECT_EQ(call.app, "Orvo player");
        EXPECT_EQ(call.summary, "修改分组！");
        EXPECT_EQ(call.body, "A&lt;b&gt;&amp;B") << "shown as written by a markup server";
        EXPECT_EQ(call.icon, k.icon);
    }
    // The second balloon replaces the first by its id.
    EXPECT_EQ(TrayDesktop().Notifies()[1].replaces_id, TrayDesktop().Notifies()[0].id);
    // A balloon with no kind sends no icon.
    ASSERT_TRUE(m_tray.ShowBalloon("t", "no kind"));
    ASSERT_TRUE(TrayDesktop().WaitForNotifies(++n));
    EXPECT_EQ(TrayDesktop().Notifies().back().icon, "");
}

TEST_F(TrayIconTest, AServerThatHoldsItsAnswerDoesNotStallTheBalloon) {
    // This server reads no markup, so bodies go out as written once its answer has come.
    ASSERT_TRUE(TrayDesktop().StartNotifications(false));
    ASSERT_TRUE(m_tray.Add(m_window, {}, std::nullopt));
    // The capabilities are asked once and answered; until then bodies are escaped.
    ASSERT_TRUE(orvo::testing::WaitUntil([] { return orvo::testing::NotificationServerReadsMarkup() == false; }));
    ASSERT_TRUE(m_tray.ShowBalloon("first", "A<b>&B"));
    ASSERT_TRUE(TrayDesktop().WaitForNotifies(1));
    EXPECT_EQ(TrayDesktop().Notifies()[0].body, "A<b>&B") << "the server reads no markup";
    // With Notify answers held, ShowBalloon must return within 1.5 s, and the call must still
    // reach the server.
    TrayDesktop().HoldNotifyAnswers(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_tray.ShowBalloon("held", "text"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_TRUE(TrayDesktop().WaitForNotifies(2));
    TrayDesktop().ReleaseNotifyAnswers();
}

TEST_F(TrayIconTest, AServerThatNeverAnswersLeavesTheWindowPrompt) {
    ASSERT_TRUE(TrayDesktop().StartNotifications(true));
    // Capabilities and Notify calls get no answer at all.
    TrayDesktop().NeverAnswer(true);
    ASSERT_TRUE(m_tray.Add(m_window, {}, std::nullopt));  // asks the capabilities: no answer comes
    ASSERT_TRUE(
        orvo::testing::WaitUntil([] { return !orvo::testing::NotificationServerOwner().value_or("").empty(); }));
    // Two balloons, then a click on the icon: its effect must show within 1.5 s of the first
    // balloon, where balloons that waited for the server (2 s for each unanswered call) take 4 s.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_tray.ShowBalloon("first", "A<b>&B"));
    ASSERT_TRUE(m_tray.ShowBalloon("second", "text"));
    // The Activate click must reach the window while both balloons are still unanswered.
    ASSERT_TRUE(TrayDesktop().CallItem(TrayItemName(), "Activate", 10, 20));
    std::vector<orvo::test::Received> got;
    ASSERT_TRUE(orvo::testing::WaitUntil([&] {
        got = orvo::test::TakeReceived();
        return !got.empty();
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(got[0].lp, static_cast<LPARAM>(WM_LBUTTONDOWN));
    ASSERT_TRUE(TrayDesktop().WaitForNotifies(2));
    const auto calls = TrayDesktop().Notifies();
    // With no capability answer, the first body is escaped.
    EXPECT_EQ(calls[0].body, "A&lt;b&gt;&amp;B") << "escaped until the server says it reads no markup";
    // The second call replaces nothing, because the first call never returned an id.
    EXPECT_EQ(calls[1].replaces_id, 0u) << "no id came to replace";
    EXPECT_FALSE(orvo::testing::NotificationServerReadsMarkup().has_value());
}

// Activate delivers two messages to the window; the first carries callback message 2258, wParam 1
// and WM_LBUTTONDOWN. ContextMenu first moves the cursor to the host's point, and its second
// message is WM_RBUTTONUP.
TEST_F(TrayIconTest, HostClicksReachTheWindowAndTheCursorIsTheHostsPosition) {
    ASSERT_TRUE(m_tray.Add(m_window, {}, std::nullopt));
    ASSERT_TRUE(TrayDesktop().CallItem(TrayItemName(), "Activate", 10, 20));
    auto got = orvo::test::TakeReceived();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, 2258u);
    EXPECT_EQ(got[0].wp, 1u);
    EXPECT_EQ(got[0].lp, static_cast<LPARAM>(WM_LBUTTONDOWN));
    ASSERT_TRUE(TrayDesktop().CallItem(TrayItemName(), "ContextMenu", 700, 500));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 700);
    EXPECT_EQ(cursor.y, 500);
    got = orvo::test::TakeReceived();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].lp, static_cast<LPARAM>(WM_RBUTTONUP));
}

// The bus address points at a path with nothing there. Add and Delete then fail, yet the icon's
// state keeps one record with the tip and flags 7. The real address is restored afterwards.
TEST_F(TrayIconTest, WithoutASessionBusAddFailsAndTheStateKeepsTheRecord) {
    const std::string address = TrayDesktop().Address();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/orvo-no-bus-here", 1);
    orvo::testing::ReconnectSessionBus();
    EXPECT_FALSE(m_tray.Add(m_window, {}, Utf8ToAnsi("晴天")));
    const auto icons = orvo::testing::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, Utf8ToAnsi("晴天"));
    EXPECT_EQ(icons[0].last_flags, 7u);
    EXPECT_FALSE(m_tray.Delete());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    orvo::testing::ReconnectSessionBus();
}

}  // namespace
