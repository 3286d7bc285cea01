/*
 * RecordingProc appends every message of the test classes to the process-wide Log before an
 * optional Handler may answer it, and tests read the log back through Messages and Count. SetUp
 * pumps pending messages and then clears the log, so each test starts from an empty log. TearDown
 * drops the handler and the capture before destroying every window Make recorded. MakeShown clears
 * the log after showing, so its callers see only what they do next.
 */
#pragma once
// A recording window class and a fixture for the window layer's tests: headless display, manual
// clock, a pointer parked off every window, windows destroyed after each test.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace orvo::wintest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// A function-local static shared by every window and test; it only grows until SetUp, TearDown or
// a test clears it.
inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

// Optional per-test handling: return a value to answer the message without DefWindowProcW.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>& Handler() {
    static std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
    return handler;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back({hwnd, msg, wp, lp});
    // An empty std::function tests false, so with no handler every message goes to DefWindowProcW,
    // as it does when the handler returns nullopt.
    if (Handler()) {
        if (auto r = Handler()(hwnd, msg, wp, lp)) return *r;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

inline const char16_t* kDblClass = u"Test.DoubleClicks";
inline const char16_t* kPlainClass = u"Test.Plain";

inline void RegisterTestClasses() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kDblClass;
    // Results are ignored: on a later SetUp a repeated registration fails because the class
    // exists, and the first registration stays in use.
    RegisterClassExW(&wc);
    // Same procedure, but without CS_DBLCLKS, so windows of this class get no double-click
    // messages.
    wc.style = 0;
    wc.lpszClassName = kPlainClass;
    RegisterClassExW(&wc);
}

// Messages of interest in the log, in order, for one window (nullptr: any).
inline std::vector<UINT> Messages(HWND hwnd, std::initializer_list<UINT> of) {
    std::vector<UINT> out;
    for (const auto& e : Log()) {
        if (hwnd && e.hwnd != hwnd) continue;
        // The output keeps the log's order, not the order of `of`; a message listed twice in `of`
        // is pushed twice per entry.
        for (UINT m : of) {
            if (e.msg == m) out.push_back(m);
        }
    }
    return out;
}

inline int Count(HWND hwnd, UINT msg) {
    return static_cast<int>(Messages(hwnd, {msg}).size());
}

class WinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::testing::UseHeadlessDisplay());
        orvo::clock::UseManual(1000);
        RegisterTestClasses();
        orvo::testing::ResetDesktop();
        orvo::testing::SetPointer(-10000, -10000);
        Handler() = nullptr;
        // Pumping before the clear lets messages queued by the reset arrive and then be discarded.
        orvo::testing::PumpMessages();
        Log().clear();
    }
    void TearDown() override {
        Handler() = nullptr;
        ReleaseCapture();
        for (HWND h : m_windows) {
            if (IsWindow(h)) DestroyWindow(h);
        }
        orvo::testing::PumpMessages();
        Log().clear();
    }
    HWND Make(int x = 100, int y = 100, int w = 200, int h = 150, const char16_t* cls = kDblClass, DWORD ex = 0) {
        // The handle is recorded even when creation returns nullptr; TearDown's IsWindow check
        // skips such entries.
        HWND h1 = CreateWindowExW(ex, cls, u"", WS_POPUP | WS_SYSMENU, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(h1);
        return h1;
    }
    HWND MakeShown(int x = 100, int y = 100, int w = 200, int h = 150, const char16_t* cls = kDblClass) {
        HWND h1 = Make(x, y, w, h, cls);
        ShowWindow(h1, SW_SHOW);
        orvo::testing::PumpMessages();
        Log().clear();
        return h1;
    }
    std::vector<HWND> m_windows;
};

}  // namespace orvo::wintest
