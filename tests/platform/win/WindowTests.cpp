/*
 * Tests the window layer against the Win32 behaviour its callers rely on: which messages creation,
 * showing, moving, focus changes and destruction send and in what order, the z-order of topmost,
 * bottom and owned windows, desktop and taskbar geometry, properties, texts, icons, FindWindow and
 * style changes. Each test builds its windows through the WinTest fixture and then checks either
 * the recorded message log or the state that later platform calls report.
 */
#include "WinTestSupport.h"

#include <algorithm>
#include <functional>

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

// An empty subclass that gives these tests their own suite name while sharing WinTest's setup and
// teardown.
class WindowTest : public WinTest {};

// Messages SubclassProc passed on to the procedure it replaced; reset by the test that installs
// it.
LRESULT s_prev_calls = 0;
WNDPROC s_prev = nullptr;
// Answers WM_USER itself with 7, so the previous procedure never sees it; every other message is
// counted and chained through CallWindowProcW.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) return 7;
    ++s_prev_calls;
    return CallWindowProcW(s_prev, hwnd, msg, wp, lp);
}

TEST_F(WindowTest, CreationSendsItsMessagesToTheClassProcedureAndLeavesTheWindowHidden) {
    HWND hwnd = Make(10, 20, 300, 200);
    ASSERT_NE(hwnd, nullptr);
    // Messages keeps only the listed kinds, so other messages sent during creation do not matter;
    // only these four and their order are checked.
    EXPECT_EQ(Messages(hwnd, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    // GetWindowRect gives edges, not sizes: 10 + 300 = 310 and 20 + 200 = 220.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    POINT p{5, 6};
    ClientToScreen(hwnd, &p);
    // The expected 15,26 is 10 + 5, 20 + 6, so the client area starts at the window's top-left
    // corner.
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), WS_POPUP | WS_SYSMENU);
    EXPECT_EQ(CreateWindowExW(0, u"No.Such.Class", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A WS_CHILD window with no parent is refused.
    EXPECT_EQ(CreateWindowExW(0, kPlainClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

    WNDCLASSEXW again{};
    again.cbSize = sizeof(again);
    again.lpfnWndProc = DefWindowProcW;
    again.lpszClassName = u"test.doubleclicks";  // names compare without case
    // 0 means the registration failed; GetLastError is read straight away, before another call can
    // change it.
    EXPECT_EQ(RegisterClassExW(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(WindowTest, SubclassingRoutesEveryMessageThroughTheNewProcedure) {
    HWND hwnd = Make();
    s_prev_calls = 0;
    // SetWindowLongPtrW returns the procedure it replaced, which must be the class's
    // RecordingProc.
    s_prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(s_prev, RecordingProc);
    // A sent message reaches the current procedure directly, and 7 shows SubclassProc answered it
    // without chaining.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 7);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    // The posted message is not WM_USER, so SubclassProc chains it, which gives one call counted
    // and one log entry from RecordingProc.
    PumpMessages();
    EXPECT_EQ(s_prev_calls, 1);
    EXPECT_EQ(Count(hwnd, WM_USER + 1), 1);               // chained to the previous procedure
    EXPECT_EQ(SetWindowLongW(hwnd, GWLP_WNDPROC, 0), 0);  // the 32-bit form cannot carry a procedure
    // Restores RecordingProc so later messages, including those of destruction in TearDown, no
    // longer pass through SubclassProc.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_prev));
}

TEST_F(WindowTest, ShowWindowSendsShowWindowFirstThenActivatesAndFocuses) {
    HWND hwnd = Make();
    // Starts true, so the check below also fails if WM_SHOWWINDOW never arrives.
    bool visible_during = true;
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_SHOWWINDOW) visible_during = IsWindowVisible(h);
        return std::nullopt;
    };
    // ShowWindow returns the previous visibility, false for a window just created.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    // WM_SHOWWINDOW arrives while the window is still hidden.
    EXPECT_FALSE(visible_during);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(Messages(hwnd, {WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_EQ(GetActiveWindow(), hwnd);
    Log().clear();
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));  // no change: nothing sent
    EXPECT_EQ(Count(hwnd, WM_SHOWWINDOW), 0);

    // A second window takes the focus: WM_KILLFOCUS to the old one, then WM_SETFOCUS to the new.
    HWND other = Make();
    Log().clear();
    ShowWindow(other, SW_SHOW);
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& e : Log()) {
        if (e.msg == WM_KILLFOCUS || e.msg == WM_SETFOCUS) order.push_back({e.hwnd, e.msg});
    }
    // Each pair keeps the receiving window, so both the order and the targets are compared.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_KILLFOCUS}, {other, WM_SETFOCUS}}));

    // Hiding the focus window moves the focus away.
    Log().clear();
    ShowWindow(other, SW_HIDE);
    // The window is told of its hiding before it loses the focus.
    EXPECT_EQ(Messages(other, {WM_SHOWWINDOW, WM_KILLFOCUS}), (std::vector<UINT>{WM_SHOWWINDOW, WM_KILLFOCUS}));
    EXPECT_NE(GetFocus(), other);
    EXPECT_EQ(SetFocus(other), GetFocus());
}

TEST_F(WindowTest, SetFocusIsSynchronousAndSilentWhenUnchanged) {
    HWND a = MakeShown();
    HWND b = MakeShown();
    // b was shown last and holds the focus, so SetFocus returns it as the previous focus window.
    EXPECT_EQ(SetFocus(a), b);
    EXPECT_EQ(GetFocus(), a);
    Log().clear();
    EXPECT_EQ(SetFocus(a), a);
    // Not even the window that has the focus gets a message when the focus stays where it is.
    EXPECT_TRUE(Log().empty());
}

TEST_F(WindowTest, MoveWindowSendsMoveAndSizeOnlyForWhatChanged) {
    HWND hwnd = Make(0, 0, 100, 100);
    struct Case {
        RECT to;
        std::vector<UINT> sent;
    };
    // Each case starts where the last one left the window: a move to 10,10 with the size kept, a
    // shrink to 50 by 60 in place, a move back to 0,0 at 50 by 50, then the same rectangle again,
    // which sends nothing.
    for (const Case& c : {Case{{10, 10, 110, 110}, {WM_MOVE}}, Case{{10, 10, 60, 70}, {WM_SIZE}},
                          Case{{0, 0, 50, 50}, {WM_MOVE, WM_SIZE}}, Case{{0, 0, 50, 50}, {}}}) {
        Log().clear();
        // MoveWindow takes width and height, hence the differences of the edges; FALSE asks for no
        // repaint.
        ASSERT_TRUE(MoveWindow(hwnd, c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top, FALSE));
        EXPECT_EQ(Messages(hwnd, {WM_MOVE, WM_SIZE}), c.sent);
    }
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right, 50);
}

TEST_F(WindowTest, TopmostAndBottomChangeFlagsAndZOrderWithoutMovingOrActivating) {
    HWND a = MakeShown();
    HWND b = MakeShown();
    Log().clear();
    // SWP_NOMOVE and SWP_NOSIZE make the zero coordinates and sizes ignored.
    ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(IsTopmost(a));
    EXPECT_EQ(Count(a, WM_MOVE) + Count(a, WM_SIZE), 0);
    // The test reads the first element of ZOrder as the top of the stack and the last as the
    // bottom.
    ASSERT_GE(ZOrder().size(), 2u);
    EXPECT_EQ(ZOrder().front(), a);
    // A later activation of b does not put it above the topmost window.
    SetFocus(b);
    EXPECT_EQ(ZOrder().front(), a);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(IsTopmost(a));
    // b goes to the bottom without being activated, so a stays active.
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(ZOrder().back(), b);
    EXPECT_EQ(GetActiveWindow(), a);  // SetWindowPos with flags 0 on `a` activated it
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwnerWhateverRaisesIt) {
    HWND owner = MakeShown();
    HWND other = MakeShown();
    // For a WS_POPUP window the hWndParent argument names its owner.
    HWND owned = CreateWindowExW(0, kDblClass, u"", WS_POPUP, 120, 120, 100, 80, owner, nullptr, nullptr, nullptr);
    m_windows.push_back(owned);
    HWND grand = CreateWindowExW(0, kDblClass, u"", WS_POPUP, 130, 130, 50, 40, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(grand);
    // Setting GWLP_HWNDPARENT on a top-level window sets its owner, which gives the chain grand,
    // owned, owner.
    SetWindowLongPtrW(grand, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owned));
    ShowWindow(owned, SW_SHOW);
    ShowWindow(grand, SW_SHOW);
    SetFocus(other);  // the unrelated window on top
    // True when a comes before b in ZOrder; a window missing from the list gets the end iterator
    // and counts as lowest.
    const auto above = [](HWND a, HWND b) {
        const std::vector<HWND> z = ZOrder();
        return std::find(z.begin(), z.end(), a) < std::find(z.begin(), z.end(), b);
    };
    struct Raise {
        const char* name;
        std::function<void(HWND)> raise;
    };
    const Raise raises[] = {
        {"activation", [](HWND h) { SetActiveWindow(h); }},
        {"click",
         [](HWND h) {
             Click(h, 5, 5);
             // Pumped inside the raise so the click's messages are handled before the z-order is
             // checked.
             PumpMessages();
         }},
        {"bring to top", [](HWND h) { BringWindowToTop(h); }},
        {"activation while active", [](HWND h) { SetActiveWindow(h); }},
    };
    for (const Raise& r : raises) {
        SCOPED_TRACE(r.name);
        // Each case starts with other above the whole chain, so a pass means the raise of owner
        // lifted all three levels together.
        BringWindowToTop(other);
        r.raise(owner);
        EXPECT_TRUE(above(grand, owned));
        EXPECT_TRUE(above(owned, owner));
        EXPECT_TRUE(above(owner, other));
    }
    // A window that names itself or a destroyed window as its owner has none.
    HWND gone = Make();
    DestroyWindow(gone);
    SetWindowLongPtrW(other, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(gone));
    // A destroyed window is refused as owner, and the owner reads back as 0.
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_HWNDPARENT), 0);
    SetWindowLongPtrW(other, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(other));
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_HWNDPARENT), 0);
    // Windows that own each other: a raised one stays raised.
    SetWindowLongPtrW(owner, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(grand));
    BringWindowToTop(other);
    BringWindowToTop(owner);
    EXPECT_TRUE(above(owner, other));
    EXPECT_TRUE(above(owned, owner));
    // Clears the loop so that owner has no owner again before its destruction below.
    SetWindowLongPtrW(owner, GWLP_HWNDPARENT, 0);
    // The owner's destruction takes its owned windows with it.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    // Destruction goes down the chain: grand, owned by owned, goes too.
    EXPECT_FALSE(IsWindow(grand));
}

// A press on a window that waits for its box (disabled, owning the box) brings both forward, the box
// above, and activates the box; the window itself gets no press. Topmost or not, as the companion's
// settings window is topmost.
TEST_F(WindowTest, APressOnAWindowWaitingForItsBoxBringsTheBoxForward) {
    // One pass in the normal band and one with owner and other topmost; the box is topmost in
    // both.
    for (const DWORD band : {DWORD{0}, DWORD{WS_EX_TOPMOST}}) {
        SCOPED_TRACE(band ? "topmost" : "normal");
        HWND owner = Make(100, 100, 300, 200, kDblClass, band);
        ShowWindow(owner, SW_SHOW);
        HWND box = CreateWindowExW(WS_EX_TOPMOST, kDblClass, u"", WS_POPUP, 150, 150, 100, 60, owner, nullptr, nullptr,
                                   nullptr);
        m_windows.push_back(box);
        ShowWindow(box, SW_SHOW);
        EnableWindow(owner, FALSE);
        HWND other = Make(0, 0, 600, 400, kDblClass, band);
        ShowWindow(other, SW_SHOW);
        // other is activated last and, as the assertion below requires, lies above owner before
        // the click.
        SetActiveWindow(other);
        PumpMessages();
        Log().clear();
        const auto above = [](HWND a, HWND b) {
            const std::vector<HWND> z = ZOrder();
            return std::find(z.begin(), z.end(), a) < std::find(z.begin(), z.end(), b);
        };
        ASSERT_TRUE(above(other, owner));
        Click(owner, 290, 190);  // beside the box
        PumpMessages();
        EXPECT_EQ(GetActiveWindow(), box);
        EXPECT_EQ(GetFocus(), box);
        EXPECT_TRUE(above(box, owner));
        EXPECT_TRUE(above(owner, other));
        // The disabled owner gets no button press; instead the box is raised, activated and given
        // the focus.
        EXPECT_EQ(Count(owner, WM_LBUTTONDOWN), 0);
        // Destroyed inside the loop so the second pass starts without the first pass's windows;
        // the box goes with its owner.
        DestroyWindow(other);
        DestroyWindow(owner);
    }
}

TEST_F(WindowTest, MaximiseFillsTheWorkAreaInsideTheCallAndRestoreComesBack) {
    // A 1600 by 900 screen with a 40-pixel taskbar along the bottom leaves a work area of 1600 by
    // 860.
    SetDesktop(RECT{0, 0, 1600, 900}, RECT{0, 860, 1600, 900});
    HWND hwnd = Make(100, 100, 400, 300);
    ShowWindow(hwnd, SW_SHOW);
    Log().clear();
    ShowWindow(hwnd, SW_MAXIMIZE);
    // Both messages are logged before ShowWindow returns, which is what "inside the call" checks.
    EXPECT_EQ(Messages(hwnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 1600);
    EXPECT_EQ(r.bottom - r.top, 860);
    Log().clear();
    // Restoring brings back the rectangle from before the maximise: left 100, right 100 + 400 =
    // 500.
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(Messages(hwnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 500);

    // Minimising keeps the rectangle (the window's buffers are not rebuilt at a tiny size).
    EXPECT_TRUE(CloseWindow(hwnd));
    EXPECT_TRUE(IsIconic(hwnd));
    // CloseWindow minimises the window and does not destroy it.
    EXPECT_TRUE(IsWindow(hwnd));
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right, 500);
}

TEST_F(WindowTest, DesktopGeometryFollowsTheScreenAndTaskbar) {
    struct Case {
        RECT taskbar;
        UINT edge;
        RECT work;
    };
    const RECT screen{0, 0, 1920, 1080};
    // Each case puts a taskbar on one edge of the 1920 by 1080 screen with the edge to report and
    // the work area left over, such as a 40-pixel bottom bar leaving 0,0 to 1920,1040.
    for (const Case& c :
         {Case{{0, 1040, 1920, 1080}, ABE_BOTTOM, {0, 0, 1920, 1040}},
          Case{{0, 0, 1920, 40}, ABE_TOP, {0, 40, 1920, 1080}}, Case{{0, 0, 60, 1080}, ABE_LEFT, {60, 0, 1920, 1080}},
          Case{{1860, 0, 1920, 1080}, ABE_RIGHT, {0, 0, 1860, 1080}}}) {
        SetDesktop(screen, c.taskbar);
        APPBARDATA abd{};
        abd.cbSize = sizeof(abd);
        EXPECT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &abd));
        EXPECT_EQ(abd.rc.left, c.taskbar.left);
        EXPECT_EQ(abd.rc.top, c.taskbar.top);
        EXPECT_EQ(abd.rc.right, c.taskbar.right);
        EXPECT_EQ(abd.rc.bottom, c.taskbar.bottom);
        EXPECT_EQ(abd.uEdge, c.edge);
        RECT work;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
        EXPECT_EQ(work.left, c.work.left);
        EXPECT_EQ(work.bottom, c.work.bottom);
    }
    // An empty taskbar rectangle means none: the query fails and leaves the structure zeroed.
    SetDesktop(screen, RECT{0, 0, 0, 0});
    APPBARDATA none{};
    none.cbSize = sizeof(none);
    EXPECT_FALSE(SHAppBarMessage(ABM_GETTASKBARPOS, &none));
    EXPECT_EQ(none.rc.right, 0);
    RECT d;
    // The desktop window spans the screen given to SetDesktop.
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &d));
    EXPECT_EQ(d.right, 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST_F(WindowTest, DestroySendsDestroyToTheCurrentProcedureOnceAndDropsState) {
    HWND hwnd = MakeShown();
    SetPropW(hwnd, MAKEINTATOM(203), reinterpret_cast<HANDLE>(0x1234));
    int destroys = 0;
    BOOL nested = FALSE;
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DESTROY) {
            ++destroys;
            nested = DestroyWindow(h);  // SkinWindow.Destroy does this from WM_DESTROY
            EXPECT_TRUE(IsWindow(h));
        }
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(hwnd));
    // Exactly one WM_DESTROY although DestroyWindow is called again from inside it.
    EXPECT_EQ(destroys, 1);
    EXPECT_TRUE(nested);
    // WM_KILLFOCUS comes first because the shown window held the focus; WM_NCDESTROY comes last.
    EXPECT_EQ(Messages(hwnd, {WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
    // Reading the property through the dead handle gives nullptr, so properties do not outlive
    // their window.
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOM(203)), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, PropertiesArePerWindowPointerSizedAndAbsentReadsZero) {
    HWND a = Make();
    HWND b = Make();
    // 0x123456789ABC needs more than 32 bits, so reading it back intact shows the value is kept at
    // pointer width.
    const auto big = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x123456789ABCull));
    EXPECT_TRUE(SetPropW(a, MAKEINTATOM(402), big));
    EXPECT_EQ(GetPropW(a, MAKEINTATOM(402)), big);
    EXPECT_EQ(GetPropW(b, MAKEINTATOM(402)), nullptr);
    EXPECT_EQ(GetPropW(a, MAKEINTATOM(403)), nullptr);
    // Setting nullptr reads back the same as a property never set.
    SetPropW(a, MAKEINTATOM(402), nullptr);
    EXPECT_EQ(GetPropW(a, MAKEINTATOM(402)), nullptr);
    SetPropW(a, u"Named", big);
    // String names compare without case, as the three spellings show.
    EXPECT_EQ(GetPropW(a, u"NAMED"), big);
    EXPECT_EQ(RemovePropW(a, u"named"), big);
    EXPECT_EQ(GetPropW(a, u"Named"), nullptr);

    // Many atoms set in any order, one set again and one removed: each reads its own last value.
    const WORD atoms[] = {607, 103, 604, 201, 506, 301, 405, 203, 305, 603, 401};
    // Each value is the atom times 16, so the expected value can be worked out from the atom
    // alone.
    for (const WORD atom : atoms) SetPropW(b, MAKEINTATOM(atom), reinterpret_cast<HANDLE>(uintptr_t{atom} * 16));
    EXPECT_TRUE(SetPropW(b, MAKEINTATOM(506), big));
    EXPECT_EQ(RemovePropW(b, MAKEINTATOM(201)), reinterpret_cast<HANDLE>(uintptr_t{201} * 16));
    // The second removal finds nothing and returns nullptr.
    EXPECT_EQ(RemovePropW(b, MAKEINTATOM(201)), nullptr);
    for (const WORD atom : atoms) {
        const HANDLE expected = atom == 506   ? big
                                : atom == 201 ? nullptr
                                              : reinterpret_cast<HANDLE>(uintptr_t{atom} * 16);
        EXPECT_EQ(GetPropW(b, MAKEINTATOM(atom)), expected) << atom;
    }
    // 402 lies between atoms set on b but was never set there.
    EXPECT_EQ(GetPropW(b, MAKEINTATOM(402)), nullptr);
    EXPECT_EQ(GetPropW(b, MAKEINTATOM(102)), nullptr) << "below every atom set";
    EXPECT_EQ(GetPropW(b, MAKEINTATOM(700)), nullptr) << "above every atom set";
}

TEST_F(WindowTest, TextsAndIconsGoThroughTheirMessages) {
    HWND hwnd = Make();
    ASSERT_TRUE(SetWindowTextW(hwnd, u"播放器"));
    EXPECT_EQ(Count(hwnd, WM_SETTEXT), 1);
    // The length counts UTF-16 units, one per character here.
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 3);
    char16_t buffer[8];
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer), u"播放器");
    // Room for two units holds one character and the terminator, so one is copied.
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 2), 1);  // truncated to the buffer
    char ansi[16];
    EXPECT_EQ(GetWindowTextA(hwnd, ansi, 16), 6);  // two bytes per character in code page 936
    SetWindowTextA(hwnd, "\xb8\xe8\xb4\xca");      // "歌词" in code page 936
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer), u"歌词");

    const auto icon = reinterpret_cast<HICON>(static_cast<uintptr_t>(0xABCDEF));
    // WM_SETICON returns the previous icon of that kind, none yet.
    EXPECT_EQ(SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
    // Small and big icons are kept apart; no big icon was set.
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(WindowTest, FindWindowReadsTitlesAtTheTimeOfTheCall) {
    HWND hwnd = Make();
    // The window's class is the double-click one, so a search by the plain class finds nothing.
    EXPECT_EQ(FindWindowA("Test.Plain", nullptr), nullptr);
    SetWindowTextW(hwnd, u"Lyrics");
    // Class names compare without case.
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "test.doubleclicks", "Lyrics"), hwnd);
    // Titles compare without case as well.
    EXPECT_EQ(FindWindowA(nullptr, "lyrics"), hwnd);
    SetWindowTextW(hwnd, u"Other");
    EXPECT_EQ(FindWindowA(nullptr, "Lyrics"), nullptr);
    // The search starts after hwnd, and with no later match it returns nullptr.
    EXPECT_EQ(FindWindowExA(nullptr, hwnd, "Test.DoubleClicks", "Other"), nullptr);
}

TEST_F(WindowTest, StyleChangesKeepTheWindowState) {
    HWND hwnd = MakeShown();
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU));
    // The new style lacks WS_VISIBLE, yet writing it does not hide the window.
    EXPECT_TRUE(IsWindowVisible(hwnd));
    const LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(hwnd, GWL_EXSTYLE, ex | static_cast<LONG>(WS_EX_TOPMOST));
    EXPECT_FALSE(IsTopmost(hwnd));  // only SetWindowPos changes it
    SetWindowLongA(hwnd, GWL_EXSTYLE, ex | static_cast<LONG>(WS_EX_LAYERED));
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(IsShownByBackend(hwnd));  // layered: nothing shows until UpdateLayeredWindow
    SetWindowLongA(hwnd, GWL_EXSTYLE, ex);
    // Clearing WS_EX_LAYERED shows the window again without UpdateLayeredWindow.
    EXPECT_TRUE(IsShownByBackend(hwnd));
}

}  // namespace
}  // namespace orvo::wintest
