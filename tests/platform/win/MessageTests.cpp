/*
 * Checks the window message layer against Windows behaviour: the order in which GetMessage returns
 * sent, posted, input, paint and timer messages, when WM_PAINT is made, same-thread and
 * cross-thread SendMessage with reentry and a waiting sender that handles sends to itself, pumps
 * nested inside a handler, registered messages, TranslateMessage's control characters, WM_QUIT,
 * and how each call treats bad or destroyed handles. Every test runs in the MessageTest fixture,
 * reads what windows received through Log, Count and Messages, and some swap the window
 * procedure's behaviour through Handler().
 */
#include <atomic>
#include <thread>

#include "WinTestSupport.h"
#include "platform/win/detail/State.h"

namespace orvo::wintest {
namespace {

using namespace orvo::testing;

class MessageTest : public WinTest {};

// Takes the queue's mutex because the sender thread pushes onto incoming at the same time; call it
// only for a live window.
bool HasIncomingSend(HWND hwnd) {
    auto w = orvo::win::Find(hwnd);
    std::lock_guard lock(w->queue->mutex);
    return !w->queue->incoming.empty();
}

TEST_F(MessageTest, RetrievalFollowsWindowsOrder) {
    HWND hwnd = MakeShown();
    SetTimer(hwnd, 7, 10, nullptr);
    // The 10 ms timer becomes due, so a WM_TIMER is pending before any message is retrieved.
    orvo::clock::Advance(10);
    InvalidateRect(hwnd, nullptr, FALSE);
    MouseMove(hwnd, 5, 5);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);
    std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER + 9, 0, 0); });
    while (!HasIncomingSend(hwnd)) std::this_thread::yield();

    MSG m;
    // The cross-thread send is handled inside the first call; five messages are returned.
    for (int i = 0; i < 5 && GetMessageW(&m, nullptr, 0, 0); ++i) DispatchMessageW(&m);
    // Joined only after the loop, because the sender's SendMessageW returns only once the owner
    // has handled WM_USER+9.
    sender.join();
    EXPECT_EQ(Messages(hwnd, {WM_USER + 9, WM_USER + 1, WM_USER + 2, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}),
              (std::vector<UINT>{WM_USER + 9, WM_USER + 1, WM_USER + 2, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageTest, PaintIsSynthesisedOnceUntilValidated) {
    HWND hwnd = MakeShown();
    InvalidateRect(hwnd, nullptr, FALSE);
    RECT part{10, 10, 20, 20};
    // The second rectangle lies inside the first invalidation, so one update region and one
    // WM_PAINT result.
    InvalidateRect(hwnd, &part, FALSE);
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1);  // DefWindowProc validated it

    // A window that does not validate keeps getting WM_PAINT; a hidden one gets none.
    Handler() = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Returning 0 without BeginPaint leaves the region invalid.
        if (msg == WM_PAINT) return 0;
        return std::nullopt;
    };
    InvalidateRect(hwnd, nullptr, FALSE);
    // A paint is made again on every retrieval while the region stays invalid, so all five pumps
    // find one.
    EXPECT_EQ(PumpMessages(5), 5);
    ShowWindow(hwnd, SW_HIDE);
    Log().clear();
    PumpMessages();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0);

    // Shown again, the window gets its paint once, as does a window invalidated after it; a window
    // destroyed with a paint owed gets none, and leaves the others theirs.
    Handler() = nullptr;
    HWND later = MakeShown(320, 100);
    HWND doomed = MakeShown(540, 100);
    InvalidateRect(later, nullptr, FALSE);
    InvalidateRect(doomed, nullptr, FALSE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    Log().clear();
    // Destroyed after being invalidated and before any pump, so its owed paint must vanish without
    // taking the other windows' paints.
    DestroyWindow(doomed);
    PumpMessages();
    EXPECT_EQ(Messages(hwnd, {WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(Messages(later, {WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(Count(doomed, WM_PAINT), 0);
}

TEST_F(MessageTest, SameThreadSendCallsTheProcedureDirectlyAndReenters) {
    HWND hwnd = Make();
    Handler() = [](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // Sent with wp 4: the inner WM_USER+1 returns 5, and the outer returns 5 * 10 = 50.
        if (msg == WM_USER) return SendMessageW(h, WM_USER + 1, wp + 1, 0) * 10;
        if (msg == WM_USER + 1) return static_cast<LRESULT>(wp);
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 4, 0), 50);
    EXPECT_EQ(Messages(hwnd, {WM_USER, WM_USER + 1}), (std::vector<UINT>{WM_USER, WM_USER + 1}));
}

TEST_F(MessageTest, CrossThreadSendWaitsForTheOwnerAndReturnsItsResult) {
    HWND hwnd = Make();
    const auto owner = std::this_thread::get_id();
    std::thread::id ran_on;
    Handler() = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_USER) return std::nullopt;
        // Recorded to prove the handler runs on the window's owner thread, not on the sending
        // worker.
        ran_on = std::this_thread::get_id();
        return static_cast<LRESULT>(wp * 2);
    };
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        result = SendMessageW(hwnd, WM_USER, 21, 0);
        // Posted after the send returns, so the owner's loop has a message telling it the worker
        // is done; the send itself is handled inside GetMessageW and never returned.
        PostMessageW(hwnd, WM_USER + 5, 0, 0);
    });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) {
        DispatchMessageW(&m);
        if (m.message == WM_USER + 5) break;
    }
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(ran_on, owner);
}

LRESULT WorkerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The value the worker's window answers to the main window's send-back; the main handler adds
    // 1, giving 42.
    if (msg == WM_USER + 1) return 41;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(MessageTest, AThreadWaitingInASendHandlesSendsToItself) {
    HWND main_window = Make();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WorkerProc;
    wc.lpszClassName = u"Test.Worker";
    RegisterClassExW(&wc);
    std::atomic<HWND> worker_window{nullptr};
    std::atomic<bool> done{false};
    std::atomic<LRESULT> worker_got{0};
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Sends back to the worker's window while the worker waits in its own send to this one.
        if (msg == WM_USER && h == main_window) return SendMessageW(worker_window, WM_USER + 1, 0, 0) + 1;
        return std::nullopt;
    };
    std::thread worker([&] {
        // Created on the worker thread, so that thread owns it and must handle the send-back
        // itself while waiting in its own SendMessageW.
        HWND own = CreateWindowExW(0, u"Test.Worker", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        worker_window = own;
        worker_got = SendMessageW(main_window, WM_USER, 0, 0);
        done = true;
        DestroyWindow(own);
    });
    MSG m;
    // Polls instead of blocking in GetMessageW, because done changes without any message reaching
    // this thread.
    while (!done) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(worker_got.load(), 42);
}

TEST_F(MessageTest, NestedPumpInsideAHandlerProducesTimersAndPostedMessages) {
    HWND hwnd = Make();
    int ticks = 0;
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_TIMER) ++ticks;
        if (msg == WM_CLOSE) {
            // The close animation's wait: handle messages until three ticks have passed.
            SetTimer(h, 103, 16, nullptr);
            PostMessageW(h, WM_USER, 0, 0);
            // Each round moves the manual clock one 16 ms period, so the nested pump finds a fresh
            // WM_TIMER and dispatches it back into this same handler, which counts the tick.
            while (ticks < 3) {
                orvo::clock::Advance(16);
                MSG m;
                while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessageW(&m);
                }
            }
            KillTimer(h, 103);
        }
        return std::nullopt;
    };
    // A same-thread send calls the handler directly, so the whole nested pump runs before this
    // returns.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(ticks, 3);
    // The WM_USER posted inside the handler is retrieved by the nested pump, exactly once.
    EXPECT_EQ(Count(hwnd, WM_USER), 1);
    EXPECT_FALSE(IsWindow(hwnd));  // DefWindowProc's WM_CLOSE destroyed it afterwards
}

TEST_F(MessageTest, RegisteredMessagesAreStablePerNameInTheRegisteredRange) {
    const UINT a = RegisterWindowMessageA("Msg_WM_UPDATERECT");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names match regardless of case, and the A and W forms give the same value.
    EXPECT_EQ(RegisterWindowMessageA("msg_wm_updaterect"), a);
    EXPECT_EQ(RegisterWindowMessageW(u"Msg_WM_UPDATERECT"), a);
    EXPECT_NE(RegisterWindowMessageA("Another name"), a);
    // An empty or null name registers nothing and gives 0.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(MessageTest, TranslateMessagePostsControlCharactersBetweenKeyDownAndUp) {
    MakeShown();
    struct Case {
        int vk;
        bool ctrl;
        WPARAM ch;  // 0: no WM_CHAR
    };
    // Ctrl with a letter gives its place in the alphabet (Ctrl+Z is 26), Ctrl+Backspace gives 127,
    // and ch 0 marks keys expected to post no WM_CHAR.
    for (const Case c : {Case{VK_BACK, false, 8}, Case{VK_TAB, false, 9}, Case{VK_RETURN, false, 13},
                         Case{VK_ESCAPE, false, 27}, Case{'A', true, 1}, Case{'Z', true, 26}, Case{VK_BACK, true, 127},
                         Case{'A', false, 0}, Case{VK_LEFT, false, 0}}) {
        Log().clear();
        if (c.ctrl) KeyDown(VK_CONTROL);
        KeyDown(c.vk);
        KeyUp(c.vk);
        if (c.ctrl) KeyUp(VK_CONTROL);
        PumpMessages();
        std::vector<UINT> order;
        WPARAM ch = 0;
        for (const auto& e : Log()) {
            // Only key messages for c.vk are kept, so the VK_CONTROL down and up do not enter the
            // order.
            if ((e.msg == WM_KEYDOWN || e.msg == WM_KEYUP) && e.wp == static_cast<WPARAM>(c.vk)) order.push_back(e.msg);
            if (e.msg == WM_CHAR) {
                order.push_back(e.msg);
                ch = e.wp;
            }
        }
        const std::vector<UINT> expected =
            c.ch ? std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP} : std::vector<UINT>{WM_KEYDOWN, WM_KEYUP};
        EXPECT_EQ(order, expected) << "vk " << c.vk;
        EXPECT_EQ(ch, c.ch) << "vk " << c.vk;
    }
}

TEST_F(MessageTest, QuitEndsGetMessage) {
    // The exit code 3 travels in the WM_QUIT message's wParam.
    PostQuitMessage(3);
    MSG m;
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageTest, PointerMessagesCannotBePosted) {
    HWND hwnd = Make();
    SetLastError(0);
    // WM_SETTEXT carries a string pointer in lParam, so it may only be sent; a plain WM_USER posts
    // fine.
    EXPECT_FALSE(PostMessageW(hwnd, WM_SETTEXT, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_TRUE(PostMessageW(hwnd, WM_USER, 1, 2));
}

TEST_F(MessageTest, BadAndDestroyedHandlesFailSafely) {
    HWND dead = Make();
    ASSERT_TRUE(DestroyWindow(dead));
    HWND reused = Make();  // may take the same table slot: the old handle must stay dead
    EXPECT_NE(reused, dead);
    // A null handle, a destroyed one and a value never issued as a handle.
    for (HWND h : {static_cast<HWND>(nullptr), dead, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345))}) {
        RECT r;
        MSG m;
        EXPECT_FALSE(IsWindow(h));
        // A null handle would post to the thread's own queue, so the destroyed handle is used in
        // its place.
        EXPECT_FALSE(PostMessageW(h ? h : dead, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(SetPropW(h, MAKEINTATOM(103), reinterpret_cast<HANDLE>(1)));
        EXPECT_EQ(GetPropW(h, MAKEINTATOM(103)), nullptr);
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(h));
        // A null window makes a thread timer that succeeds, so only real bad handles are checked.
        if (h) {
            EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
        }
        EXPECT_FALSE(MoveWindow(h, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        EXPECT_EQ(GetDC(h), nullptr);
        EXPECT_EQ(SetCapture(h), nullptr);
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
        EXPECT_FALSE(SetWindowTextW(h, u"x"));
        EXPECT_EQ(GetWindowTextLengthW(h), 0);
        EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), 0);
        EXPECT_EQ(SetWindowLongPtrW(h, GWLP_WNDPROC, 0), 0);
        EXPECT_FALSE(EnableWindow(h, FALSE));
        EXPECT_FALSE(IsWindowVisible(h));
        EXPECT_FALSE(UpdateLayeredWindow(h, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ULW_ALPHA));
        EXPECT_EQ(SetWindowRgn(h, nullptr, TRUE), 0);
        EXPECT_EQ(ImmGetContext(h), nullptr);
        // A null window filter means any window of the thread, so these failures are checked only
        // for bad handles.
        if (h) {
            EXPECT_EQ(GetMessageW(&m, h, 0, 0), -1);
            EXPECT_FALSE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
        }
    }
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    // A message still naming the destroyed window must dispatch to nothing and return 0.
    MSG stale{dead, WM_USER, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageW(&stale), 0);
}

}  // namespace
}  // namespace orvo::wintest
