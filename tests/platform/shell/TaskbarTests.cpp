// The taskbar object: COM creation, and the progress as the launcher-entry listener sees it.

#include <string>
#include <thread>

#include "platform/kernel/CodePage.h"
#include "platform/shell/ShObjIdl.h"
#include "tests/platform/shell/ShellTestEnv.h"

namespace {

// An interface id the taskbar object does not implement, used to get E_NOINTERFACE.
constexpr IID kOtherIid{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

using orvo::shelltest::Desktop;
using orvo::shelltest::ShellTest;

struct ClsidCase {
    const char* text;
    bool ok;
};

// Accepted forms are braced, with 8-4-4-4-12 hex digit groups in either case. A missing brace, one
// digit too few or too many, text after the brace, a non-hex digit, a cut-off string or an empty
// one fail, and null gives CO_E_CLASSSTRING.
TEST(Com, ClsidFromStringTakesTheBracedFormOnly) {
    const ClsidCase cases[] = {
        {"{56FDF344-FD6D-11d0-958A-006097C9A090}", true},
        {"{56fdf344-fd6d-11D0-958a-006097c9a090}", true},
        {"{C43DC798-95D1-4BEA-9030-BB99E2983A1A}", true},
        {"{EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}", true},
        {"56FDF344-FD6D-11d0-958A-006097C9A090", false},
        {"{56FDF344-FD6D-11d0-958A-006097C9A09}", false},
        {"{56FDF344-FD6D-11d0-958A-006097C9A0900}", false},
        {"{56FDF344-FD6D-11d0-958A-006097C9A090}x", false},
        {"{56FDF34G-FD6D-11d0-958A-006097C9A090}", false},
        {"{56FDF344", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::u16string text = orvo::cp::Utf8ToWide(c.text);
        CLSID id{};
        EXPECT_EQ(CLSIDFromString(text.c_str(), &id) == S_OK, c.ok) << c.text;
    }
    CLSID id{};
    ASSERT_EQ(CLSIDFromString(u"{C43DC798-95D1-4BEA-9030-BB99E2983A1A}", &id), S_OK);
    // Parsing fills the CLSID as well as succeeding: the known string must compare equal to
    // IID_ITaskbarList4.
    EXPECT_TRUE(id == IID_ITaskbarList4);
    EXPECT_EQ(CLSIDFromString(nullptr, &id), CO_E_CLASSSTRING);
}

TEST(Com, CreateInstanceNeedsInitialisationAndKnowsOneClass) {
    // Starts as a non-null dummy, so the later check that a failed creation writes null into the
    // out pointer means something.
    void* object = reinterpret_cast<void*>(1);
    // A fresh thread starts with COM uninitialised, whatever the main test thread did, so the
    // first creation must fail with CO_E_NOTINITIALIZED.
    std::thread([&] {
        EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // A second CoInitialize on the same thread returns S_FALSE but still needs its own
        // CoUninitialize, hence the two calls at the end.
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        // Each of the five interfaces yields an object with one reference: AddRef gives 2, and the
        // two Releases give 1 and then 0. After the loop no taskbar object is left alive.
        for (const IID* iid :
             {&IID_ITaskbarList, &IID_ITaskbarList2, &IID_ITaskbarList3, &IID_ITaskbarList4, &IID_IUnknown}) {
            void* p = nullptr;
            ASSERT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, *iid, &p), S_OK);
            auto* unknown = static_cast<IUnknown*>(p);
            EXPECT_EQ(unknown->AddRef(), 2u);
            EXPECT_EQ(unknown->Release(), 1u);
            EXPECT_EQ(unknown->Release(), 0u);
        }
        EXPECT_EQ(orvo::testing::TaskbarObjects(), 0);
        void* p = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, kOtherIid, &p), E_NOINTERFACE);
        // An interface id passed as the class id is an unknown class, and a null out pointer gives
        // E_POINTER.
        EXPECT_EQ(CoCreateInstance(IID_ITaskbarList4, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4, &p),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4, nullptr),
                  E_POINTER);
        // With the taskbar marked unavailable, the class counts as unregistered and the out
        // pointer is set to null. It is switched back on so later tests can create the object.
        orvo::testing::SetTaskbarAvailable(false);
        EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4, &p),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(p, nullptr);
        orvo::testing::SetTaskbarAvailable(true);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

// Each test gets one ITaskbarList4 created on its own thread. TearDown releases it before
// CoUninitialize and before the base TearDown destroys the window.
class Taskbar : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        CoInitialize(nullptr);
        void* p = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4, &p), S_OK);
        m_list = static_cast<ITaskbarList4*>(p);
    }
    void TearDown() override {
        if (m_list) m_list->Release();
        CoUninitialize();
        ShellTest::TearDown();
    }
    ITaskbarList4* m_list = nullptr;
};

// Seven calls give four launcher updates. NORMAL shows 0.0, and 500 of 1000 gives 0.5. The repeat
// and PAUSED send nothing. 1500 of 1000 is sent as 1.0, NOPROGRESS hides the bar while keeping
// 1.0, and a total of 0 is rejected without an update.
TEST_F(Taskbar, ProgressReachesTheLauncherEntryOnlyWhenItChanges) {
    ASSERT_EQ(m_list->SetProgressState(m_window, TBPF_NORMAL), S_OK);
    ASSERT_EQ(m_list->SetProgressValue(m_window, 500, 1000), S_OK);
    ASSERT_EQ(m_list->SetProgressValue(m_window, 500, 1000), S_OK);    // nothing visible changes
    ASSERT_EQ(m_list->SetProgressState(m_window, TBPF_PAUSED), S_OK);  // the entry has no paused look
    ASSERT_EQ(m_list->SetProgressValue(m_window, 1500, 1000), S_OK);
    ASSERT_EQ(m_list->SetProgressState(m_window, TBPF_NOPROGRESS), S_OK);
    EXPECT_EQ(m_list->SetProgressValue(m_window, 5, 0), E_INVALIDARG);
    ASSERT_TRUE(Desktop().WaitForLauncherUpdates(4));
    const auto updates = Desktop().LauncherUpdates();
    ASSERT_EQ(updates.size(), 4u);
    struct Seen {
        bool visible;
        double progress;
    };
    const Seen expected[] = {{true, 0.0}, {true, 0.5}, {true, 1.0}, {false, 1.0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(updates[i].app_uri, "application://orvoplayer.desktop");
        EXPECT_TRUE(updates[i].has_progress && updates[i].has_visible);
        EXPECT_EQ(updates[i].visible, expected[i].visible) << i;
        EXPECT_DOUBLE_EQ(updates[i].progress, expected[i].progress) << i;
    }
    // The per-window state keeps the values as given, 1500 of 1000 without clamping, together with
    // the last state set.
    const auto state = orvo::testing::TaskbarWindows().at(m_window);
    EXPECT_EQ(state.state, TBPF_NOPROGRESS);
    EXPECT_EQ(state.done, 1500u);
    EXPECT_EQ(state.total, 1000u);
}

// The tooltip, clip and thumb buttons are stored per window, and none of them sends a launcher
// update.
TEST_F(Taskbar, ThumbnailPartsAreKeptInTheStateOnly) {
    EXPECT_EQ(m_list->SetThumbnailTooltip(m_window, u"歌 - Orvo player"), S_OK);
    RECT clip{1, 2, 3, 4};
    EXPECT_EQ(m_list->SetThumbnailClip(m_window, &clip), S_OK);
    THUMBBUTTON buttons[3]{};
    for (UINT i = 0; i < 3; ++i) {
        buttons[i].dwMask = THB_ICON | THB_TOOLTIP | THB_FLAGS;
        buttons[i].iId = i + 1;
        // Each button's tip is one letter, 'A' for the first, so the third reads 'C'.
        buttons[i].szTip[0] = u'A' + static_cast<char16_t>(i);
    }
    EXPECT_EQ(m_list->ThumbBarAddButtons(m_window, 3, buttons), S_OK);
    // Buttons can be added once per window, while updating changes the matching button in place. A
    // null window is rejected with E_INVALIDARG.
    EXPECT_EQ(m_list->ThumbBarAddButtons(m_window, 3, buttons), E_INVALIDARG) << "added once";
    buttons[1].dwFlags = THBF_DISABLED;
    EXPECT_EQ(m_list->ThumbBarUpdateButtons(m_window, 1, &buttons[1]), S_OK);
    EXPECT_EQ(m_list->SetProgressState(nullptr, TBPF_NORMAL), E_INVALIDARG);
    const auto state = orvo::testing::TaskbarWindows().at(m_window);
    EXPECT_EQ(state.tooltip, u"歌 - Orvo player");
    ASSERT_TRUE(state.clip.has_value());
    EXPECT_EQ(state.clip->right, 3);
    ASSERT_EQ(state.buttons.size(), 3u);
    EXPECT_EQ(state.buttons[1].dwFlags, THBF_DISABLED);
    EXPECT_EQ(state.buttons[2].szTip[0], u'C');
    EXPECT_TRUE(Desktop().LauncherUpdates().empty());
}

}  // namespace
