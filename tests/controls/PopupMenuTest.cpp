// PopupMenu: row sizes and the window's layout, the greyed header, the rows' event procedure, popping
// up at the pointer inside the work area, and the owner's hook hiding it when it loses the focus (also
// at a press outside it).
#include "controls/PopupMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsTestEnv.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace {

using orvo::test::Near;
using orvo::test::Over;

// Converts UTF-8 captions to the WideText that AddItem and SetItemText take.
WideText Text(const char* utf8) {
    return orvo::text::WideTextFromUtf8(utf8);
}

// The list is a static local so that RecordClick, a free function with no test object, can reach
// it. SetUp clears it so each test starts empty.
std::vector<ObjectHandle>& Clicked() {
    static std::vector<ObjectHandle> senders;
    return senders;
}

// Has the menu's event-procedure signature. Only Click events are kept, by the sending row's
// handle, so a test can check which rows fired and in what order.
std::int32_t RecordClick(HWND, ObjectHandle sender, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (AsViewEvent(event) == ViewEvent::Click) Clicked().push_back(sender);
    return 0;
}

// HideOnFocusLoss reaches the menu through this global. Tests set it before installing the hook,
// and TearDown nulls it so that a late WM_KILLFOCUS hides nothing.
PopupMenu* g_menu = nullptr;

// The owner's hook: a menu that loses the keyboard focus is hidden.
std::int32_t HideOnFocusLoss(HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    // Only WM_KILLFOCUS acts, and only while a menu is registered in g_menu.
    if (message == WM_KILLFOCUS && g_menu) g_menu->HideAll();
    return 0;
}

class PopupMenuTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartToolkitForTests(); }
    void SetUp() override {
        Clicked().clear();
        // The menu window exists after CreateWindow but stays hidden until PopupAt.
        menu.CreateWindow();
        ASSERT_NE(menu.Hwnd(), nullptr);
        EXPECT_FALSE(IsWindowVisible(menu.Hwnd()));
    }
    void TearDown() override {
        g_menu = nullptr;
        orvo::testing::PumpMessages();
    }

    // A header, two items and a separator, as the owners build their menus.
    void AddRows() {
        const TextStyle style = DefaultTextStyle();
        ASSERT_TRUE(menu.AddItem(WideText(), style, {}, ButtonStyle::MenuItem));
        ASSERT_TRUE(menu.AddItem(Text("Open"), style, {}));
        ASSERT_TRUE(menu.AddItem(Text("Settings and more"), style, {}));
        ASSERT_TRUE(menu.AddItem(WideText(), style, {}, ButtonStyle::MenuSeparator));
    }
    // Clicks the middle of a row (window coordinates of the menu), a while after the last click so that
    // two clicks on one row are not a double click.
    void ClickRow(int row) {
        orvo::testing::AdvanceAndPump(1000);
        const RectRecord rect = menu.ItemRect(row);
        // ItemRect is in the menu window's coordinates. For a row at {7, 7, w - 14, h}, the click
        // lands at (7 + (w - 14) / 2, 7 + h / 2).
        orvo::testing::Click(menu.Hwnd(), rect.left + rect.width / 2, rect.top + rect.height / 2);
        orvo::testing::PumpMessages();
    }

    PopupMenu menu;
};

TEST_F(PopupMenuTest, RowsStackInsideASevenPixelMarginAndSizeTheWindow) {
    AddRows();
    ASSERT_EQ(menu.ItemCount(), 4);
    const auto& items = menu.Items();
    // The header is added with empty text yet has the full row height, because every text row is
    // one line high plus 10.
    const float header_height = items[0].size.height;
    EXPECT_GT(header_height, 10.0f);
    EXPECT_FLOAT_EQ(items[1].size.height, header_height) << "one line of text + 10";
    EXPECT_FLOAT_EQ(items[3].size.height, 3.0f) << "a separator";
    const std::int32_t w = menu.RowWidth();
    // This assumes "Settings and more" is wider than 60 pixels, so the row width is more than 140.
    EXPECT_GT(w, 80 + 60) << "the widest caption + 80";
    for (const PopupMenuItem& item : items) EXPECT_FLOAT_EQ(item.size.width, static_cast<float>(w));

    const auto row_height = static_cast<std::int32_t>(header_height);
    // Rows start under the 7-pixel top margin and are inset 7 pixels on each side. For example,
    // with a row height of 25 the rows sit at y 7, 32, 57 and 82, and the window is 7 + 75 + 3 + 7
    // = 92 high.
    int y = 7;
    for (int row = 1; row <= 4; ++row) {
        const RectRecord rect = menu.ItemRect(row);
        EXPECT_EQ(rect, (RectRecord{7, y, w - 14, row == 4 ? 3 : row_height})) << "row " << row;
        y += rect.height;
    }
    // RowsHeight leaves out the margins: three text rows plus the 3-pixel separator.
    EXPECT_EQ(menu.RowsHeight(), 3 * row_height + 3);
    RECT window{};
    GetWindowRect(menu.Hwnd(), &window);
    EXPECT_EQ(window.right - window.left, w);
    EXPECT_EQ(window.bottom - window.top, 7 + 3 * row_height + 3 + 7);
    // The single WindowList entry covers only the rows: its width is the row width and its height
    // leaves out the 14 margin pixels.
    ASSERT_EQ(menu.WindowList().size(), 1U);
    EXPECT_EQ(menu.WindowList()[0].width, w);
    EXPECT_EQ(menu.WindowList()[0].height, menu.RowsHeight());

    // Row 2 is "Open". The stored text has a space added and comes back as narrow text.
    EXPECT_EQ(menu.ItemText(2), "Open ") << "one space appended";
    menu.SetItemText(2, Text("A much longer caption than any row had"));
    // The row width is fixed when rows are added, so a longer caption set later does not widen the
    // menu.
    EXPECT_EQ(menu.RowWidth(), w) << "not measured again";
}

TEST_F(PopupMenuTest, RowsAreMeasuredWithTheFontTheyAreDrawnWith) {
    // Row 2 gets a size-40 style, yet it measures the same as row 1 and reports DefaultFontSize.
    // The rows are sized with the default size whatever style is passed.
    TextStyle large = DefaultTextStyle();
    large.size = 40;
    ASSERT_TRUE(menu.AddItem(Text("Header"), DefaultTextStyle(), {}));
    ASSERT_TRUE(menu.AddItem(Text("Header"), large, {}));
    EXPECT_FLOAT_EQ(menu.Items()[1].size.width, menu.Items()[0].size.width);
    EXPECT_FLOAT_EQ(menu.Items()[1].size.height, menu.Items()[0].size.height);
    EXPECT_EQ(menu.ItemTextStyle(2).size, DefaultFontSize());
}

TEST_F(PopupMenuTest, TheHeaderIsGreyedAndTakesNoEventProcedure) {
    AddRows();
    // Row 1 is always the first row added.
    EXPECT_EQ(menu.ItemStyle(1), ButtonStyle::MenuGreyed) << "even when added as an item";
    EXPECT_EQ(menu.ItemStyle(2), ButtonStyle::MenuItem);
    EXPECT_EQ(menu.ItemStyle(4), ButtonStyle::MenuSeparator);
    // The procedure is set after the rows exist, and the greyed header gets none, so clicking it
    // records nothing.
    menu.SetItemEventCallback(&RecordClick);
    orvo::testing::SetPointer(300, 200);
    menu.PopupAt(1);
    orvo::testing::PumpMessages();

    ClickRow(1);
    EXPECT_TRUE(Clicked().empty());
    ClickRow(3);
    ClickRow(2);
    // The rows clicked were 3 and then 2, so the handles must appear in that order.
    EXPECT_EQ(Clicked(), (std::vector<ObjectHandle>{menu.ItemHandle(3), menu.ItemHandle(2)}));

    // Greying a row after the procedure was set changes its look, not its procedure.
    menu.SetItemGreyed(2, 1);
    EXPECT_EQ(menu.ItemStyle(2), ButtonStyle::MenuGreyed);
    ClickRow(2);
    // The greyed row 2 still records its click, so the count grows from 2 to 3.
    EXPECT_EQ(Clicked().size(), 3U);
    menu.SetItemGreyed(2, 0);
    EXPECT_EQ(menu.ItemStyle(2), ButtonStyle::MenuItem);
}

TEST_F(PopupMenuTest, PopsUpAtThePointerTopmostFocusedAndShowingTheNumber) {
    AddRows();
    orvo::testing::SetPointer(300, 200);
    menu.PopupAt(5);
    orvo::testing::PumpMessages();
    // The header shows the number passed to PopupAt, converted to the ANSI code page before it is
    // compared.
    EXPECT_EQ(menu.ItemText(1), orvo::cp::Utf8ToAnsi("操作UID：5"));
    EXPECT_EQ(menu.PopupNumber(), 5);
    RECT window{};
    GetWindowRect(menu.Hwnd(), &window);
    // When the menu fits on the screen, its top-left corner lands exactly at the pointer.
    EXPECT_EQ(window.left, 300);
    EXPECT_EQ(window.top, 200);
    EXPECT_EQ(window.right - window.left, menu.RowWidth());
    // The extra 14 pixels are the 7-pixel margins at the top and bottom.
    EXPECT_EQ(window.bottom - window.top, menu.RowsHeight() + 14);
    EXPECT_TRUE(IsWindowVisible(menu.Hwnd()));
    EXPECT_TRUE(orvo::testing::IsTopmost(menu.Hwnd()));
    EXPECT_EQ(GetFocus(), menu.Hwnd());
    menu.HideAll();
    EXPECT_FALSE(IsWindowVisible(menu.Hwnd()));
}

TEST_F(PopupMenuTest, StaysInsideTheWorkAreaNearTheScreensEdges) {
    AddRows();
    const std::int32_t w = menu.RowWidth();
    const std::int32_t h = menu.RowsHeight() + 14;
    // The test screen is 1280 x 800 with a taskbar from y 760.
    struct Case {
        int x, y, left, top;
    };
    // At (1279, 790) the menu would overflow both right and bottom, so it ends at x 1280 and at
    // the taskbar top, y 760. (1279, 10) overflows only on the right. At (10, 759), 759 + h passes
    // 760, so the top becomes 760 - h. (-50, -5) is clamped to (0, 0).
    for (auto [x, y, left, top] : {Case{1279, 790, 1280 - w, 760 - h}, Case{1279, 10, 1280 - w, 10},
                                   Case{10, 759, 10, 760 - h}, Case{-50, -5, 0, 0}}) {
        orvo::testing::SetPointer(x, y);
        // PopupAt is called again with no HideAll in between, and each call places the window
        // afresh.
        menu.PopupAt(0);
        RECT window{};
        GetWindowRect(menu.Hwnd(), &window);
        EXPECT_EQ(window.left, left) << x << "," << y;
        EXPECT_EQ(window.top, top) << x << "," << y;
    }
    menu.HideAll();
}

TEST_F(PopupMenuTest, TheOwnersHookHidesTheMenuWhenItLosesTheFocus) {
    AddRows();
    g_menu = &menu;
    // Moving the focus to the owner sends WM_KILLFOCUS to the menu window, and the hook then calls
    // HideAll through g_menu.
    menu.SetWindowHandler(&HideOnFocusLoss);
    SkinWindow owner;
    orvo::test::CreateHostWindow(owner);
    orvo::testing::SetPointer(400, 300);
    menu.PopupAt(7);
    orvo::testing::PumpMessages();
    ASSERT_TRUE(IsWindowVisible(menu.Hwnd()));
    ::SetFocus(owner.Hwnd());
    orvo::testing::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(menu.Hwnd()));
}

TEST_F(PopupMenuTest, APressAnywhereOutsideClosesItAndActivatesTheWindowUnderIt) {
    AddRows();
    g_menu = &menu;
    menu.SetWindowHandler(&HideOnFocusLoss);
    menu.SetItemHandler(&RecordClick);
    SkinWindow owner;
    // The screen point (100, 100) falls on this owner, while (900, 700) is on the desktop.
    orvo::test::CreateHostWindow(owner, 300, 200);  // at (0, 0)
    struct Case {
        const char* name;
        bool row_pressed_first;  // a row pressed and released off it first: the row took the pointer and gave it up
        POINT press;             // screen point of the press outside
        bool owner_active;
    };
    const Case cases[] = {
        {"on another window of the program", false, {100, 100}, true},
        {"on the desktop", false, {900, 700}, false},
        {"after a row took the pointer", true, {100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvo::testing::SetPointer(400, 300);
        menu.PopupAt(7);
        orvo::testing::PumpMessages();
        ASSERT_TRUE(IsWindowVisible(menu.Hwnd()));
        // Because the menu holds the capture after popping up, a press outside its window still
        // reaches it.
        EXPECT_EQ(GetCapture(), menu.Hwnd());
        if (c.row_pressed_first) {
            const RectRecord row = menu.ItemRect(2);
            orvo::testing::MouseDown(menu.Hwnd(), row.left + 5, row.top + 5);
            // The release lands one pixel below the row, so it is no click. The move back over the
            // row then checks the capture.
            orvo::testing::MouseUp(menu.Hwnd(), row.left + 5, row.top + row.height + 1);
            orvo::testing::MouseMove(menu.Hwnd(), row.left + 5, row.top + 5);
            orvo::testing::PumpMessages();
            EXPECT_TRUE(IsWindowVisible(menu.Hwnd()));
            EXPECT_EQ(GetCapture(), menu.Hwnd()) << "the menu did not take the pointer back";
        }
        orvo::testing::AdvanceAndPump(1000);
        // The menu sits at the pointer, (400, 300), and Click takes menu coordinates. So the
        // screen point (100, 100) becomes (-300, -200).
        orvo::testing::Click(menu.Hwnd(), c.press.x - 400, c.press.y - 300);
        orvo::testing::PumpMessages();
        EXPECT_FALSE(IsWindowVisible(menu.Hwnd()));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(GetActiveWindow() == owner.Hwnd(), c.owner_active);
    }
    // A press inside it on a row's gap keeps it open.
    orvo::testing::SetPointer(400, 300);
    menu.PopupAt(7);
    orvo::testing::PumpMessages();
    // The point (2, 2) is inside the 7-pixel margin, not on any row, so no click is recorded and
    // the menu stays open.
    orvo::testing::Click(menu.Hwnd(), 2, 2);
    orvo::testing::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(menu.Hwnd()));
    EXPECT_TRUE(Clicked().empty());
    menu.HideAll();
}

TEST_F(PopupMenuTest, RefusesRowsBeyondItsHundred) {
    for (int row = 1; row <= kMenuItemRows; ++row) {
        ASSERT_TRUE(menu.AddItem(Text("row"), DefaultTextStyle(), {})) << row;
    }
    EXPECT_FALSE(menu.AddItem(Text("one too many"), DefaultTextStyle(), {}));
    EXPECT_EQ(menu.ItemCount(), kMenuItemRows);
    // A row past the count has handle 0, and row 0 has empty text, because rows are numbered from
    // 1.
    EXPECT_EQ(menu.ItemHandle(kMenuItemRows + 1), 0);
    EXPECT_EQ(menu.ItemText(0), "");
}

TEST_F(PopupMenuTest, RowsDrawTheirFillHoverIconSeparatorAndGreyedHeader) {
    const TextStyle style = DefaultTextStyle();
    const orvo::Bytes icon = orvo::test::SolidBmp(16, 16, 0x00C000);
    ASSERT_TRUE(menu.AddItem(Text("Header"), style, {}));
    ASSERT_TRUE(menu.AddItem(Text("Open"), style, icon));
    ASSERT_TRUE(menu.AddItem(WideText(), style, {}, ButtonStyle::MenuSeparator));
    ASSERT_TRUE(menu.AddItem(Text("Close"), style, {}));
    // Only the first colour is set here; the other two are left as nullopt.
    menu.SetColours(0xFFE0E0F0, std::nullopt, std::nullopt);
    orvo::testing::SetPointer(100, 100);
    menu.PopupAt(12);
    orvo::testing::PumpMessages();

    const RectRecord open = menu.ItemRect(2);
    const RectRecord separator = menu.ItemRect(3);
    const RectRecord close = menu.ItemRect(4);
    // The pointer rests near the right end of the last row, so that row is drawn hovered.
    orvo::testing::MouseMove(menu.Hwnd(), close.left + close.width - 5, close.top + close.height / 2);
    orvo::testing::PumpMessages();
    const auto pixels = orvo::test::Composed(menu.Window());
    orvo::test::Look(pixels, "popup-menu");

    const ARGB background = 0xFFE0E0F0;
    EXPECT_TRUE(Near(pixels.At(2, 2), background)) << "the margin";
    // A sample at y 7 + 3 near the header's right end shows the plain background.
    EXPECT_TRUE(Near(pixels.At(menu.RowWidth() - 12, 7 + 3), background)) << "the header has no fill";
    // A row that is not hovered shows white at alpha 0x64 over the background, and the hovered row
    // shows red at the same alpha.
    EXPECT_TRUE(Near(pixels.At(open.left + open.width - 5, open.top + 2), Over(0x64FFFFFF, background), 3));
    // The icon is drawn 8 pixels in from the row's left edge, so a sample 8 pixels further in
    // falls inside the 16-pixel green square.
    EXPECT_TRUE(Near(pixels.At(open.left + 8 + 8, open.top + open.height / 2), 0xFF00C000, 3)) << "the icon";
    EXPECT_TRUE(Near(pixels.At(close.left + close.width - 5, close.top + 2), Over(0x64FF0000, background), 3))
        << "the hovered row";
    EXPECT_TRUE(Near(pixels.At(separator.left + 20, separator.top + 1), 0xFF808080, 40)) << "the separator";
    menu.HideAll();
}

}  // namespace
