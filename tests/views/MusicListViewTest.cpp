// MusicListView: its records and item keys, the song references of the group list, the layout and the
// scrolling, and the pointer (hover, current, the row buttons and the events), in all three modes.
#include "views/MusicListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewsTestEnv.h"
#include "library/GroupTableName.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"

namespace hooks = orvo::testing;
using orvo::test::Gbk;

namespace {

constexpr int kLeft = 20;  // the list's place in its window
constexpr int kTop = 30;

struct Raised {
    std::int32_t event = 0;
    std::int32_t row = 0;
    std::int32_t current = 0;  // the list's current row when the event arrived
    bool operator==(const Raised&) const = default;
};

MusicListView* s_list = nullptr;
std::vector<Raised>& RaisedEvents() {
    static std::vector<Raised> events;
    return events;
}

// What the owner does with a row button's event, as the main window's does.
enum class Owner { kIgnores, kPlaysTheRow, kRemovesTheRow };
Owner s_owner = Owner::kIgnores;

// Keeps the views' own events (the base's input events 1-15 are not the lists') and answers them as
// s_owner says.
std::int32_t RecordEvent(HWND, ObjectHandle, std::int32_t event, std::int32_t a, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) {
    if (event >= 18) RaisedEvents().push_back(Raised{event, a, s_list ? s_list->GetCurrent() : -1});
    if (s_list && s_owner == Owner::kPlaysTheRow && AsViewEvent(event) == ViewEvent::ListPlayHovered)
        s_list->SetPlayingPath(s_list->GetText(a, "path"));
    if (s_list && s_owner == Owner::kRemovesTheRow && AsViewEvent(event) == ViewEvent::ListDeleteHovered)
        s_list->RemoveRow(a);
    return 0;
}

// Counts its paints.
class CountingList : public MusicListView {
  public:
    void Draw(GpGraphics* graphics) override {
        ++draws;
        MusicListView::Draw(graphics);
    }
    int draws = 0;
};

class MusicListViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orvo::test::StartViewsForTests(); }
    void SetUp() override {
        hooks::AdvanceAndPump(1000);  // far from any earlier click: no double click carries over
        orvo::test::CreateHostWindow(window, 600, 400);
        ::SetFocus(window.Hwnd());
        RaisedEvents().clear();
        s_list = &list;
        s_owner = Owner::kIgnores;
    }
    void TearDown() override {
        s_list = nullptr;
        s_owner = Owner::kIgnores;
        hooks::PumpMessages();
    }

    void Make(MusicListMode mode, int width = 520, int height = 250) {
        ASSERT_TRUE(list.Create(window.Handle(), kLeft, kTop, width, height, true, false,
                                mode == MusicListMode::Groups ? 30 : 40, mode, Gbk("空空如也")));
        list.SetEventCallback(&RecordEvent);
    }
    void AddSongs(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            list.AddItem(SongEntry{.id = i,
                                   .table = "TABLE",
                                   .title = "song " + n,
                                   .gs = "singer " + n,
                                   .time = "03:0" + n,
                                   .path = "/music/" + n + ".mp3"});
        }
        list.Update();
    }
    // Input at a point relative to the list, handled at once.
    void Move(int x, int y) {
        hooks::MouseMove(window.Hwnd(), kLeft + x, kTop + y);
        hooks::PumpMessages();
    }
    void Press(int x, int y) {
        hooks::MouseDown(window.Hwnd(), kLeft + x, kTop + y);
        hooks::MouseUp(window.Hwnd(), kLeft + x, kTop + y);
        hooks::PumpMessages();
    }
    void DoubleClick(int x, int y) {
        Press(x, y);
        Press(x, y);
    }

    SkinWindow window;
    CountingList list;
};

TEST_F(MusicListViewTest, ItemKeysInAnyCaseAndTheRowZeroAnswers) {
    Make(MusicListMode::Songs);
    list.AddItem(SongEntry{.id = 7,
                           .table = "BM",
                           .title = "Title",
                           .gs = "Singer",
                           .time = "04:05",
                           .path = "/a/b.mp3",
                           .pj = 5,
                           .cs = 12,
                           .zj = "Album",
                           .cw = 1,
                           .jl = "2024"},
                 3);
    list.AddItem("Second");
    struct TextCase {
        const char* key;
        const char* text;
    };
    for (const auto& [key, text] : {TextCase{"title", "Title"},
                                    {"TITLE", "Title"},
                                    {"Path", "/a/b.mp3"},
                                    {"time", "04:05"},
                                    {"ZJ", "Album"},
                                    {"gs", "Singer"},
                                    {"jL", "2024"},
                                    {"bm", "BM"},
                                    {"pj", ""},
                                    {"id", ""},
                                    {"other", ""}}) {
        EXPECT_EQ(list.GetText(1, key), text) << key;
    }
    struct ValueCase {
        const char* key;
        std::int32_t value;
    };
    for (const auto& [key, value] :
         {ValueCase{"pj", 5}, {"CS", 12}, {"Id", 7}, {"cw", 1}, {"ZJID", 3}, {"title", 0}, {"path", 0}, {"x", 0}}) {
        EXPECT_EQ(list.GetValue(1, key), value) << key;
    }
    EXPECT_EQ(list.GetText(2, "gs"), "") << "absent arguments are empty";
    EXPECT_EQ(list.GetValue(2, "id"), 0);
    for (const std::int32_t row : {0, 3, -1, 1000}) {
        EXPECT_EQ(list.GetText(row, "title"), "") << row;
        EXPECT_EQ(list.GetValue(row, "id"), 0) << row;
        EXPECT_EQ(list.GetTitle(row), "") << row;
        EXPECT_EQ(list.GetTable(row), "") << row;
        EXPECT_EQ(list.SongRefCount(row), 0) << row;
    }
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.IsValidRow(2));
    EXPECT_FALSE(list.IsValidRow(0));
    EXPECT_FALSE(list.IsValidRow(3));
    EXPECT_TRUE(list.HasTitle("Second"));
    EXPECT_FALSE(list.HasTitle("second")) << "titles compare byte for byte";
    EXPECT_TRUE(list.RowRect(1) == RectF{}) << "no rectangle before Update";
}

TEST_F(MusicListViewTest, GroupRowsDecipherTheirTableAndCountTheirSongs) {
    Make(MusicListMode::Groups, 199, 145);
    const std::string pop = GroupTableName(Gbk("流行"), kGroupNameKey);
    const std::string rock = GroupTableName(Gbk("摇滚"), kGroupNameKey);
    list.AddItem(SongEntry{.table = "ignored", .title = pop, .gs = "ignored", .path = "/ignored"});
    list.AddItem(rock);
    list.Update();
    EXPECT_EQ(list.GetTitle(1), Gbk("流行"));
    EXPECT_EQ(list.GetTable(1), pop);
    EXPECT_EQ(list.GetText(1, "path"), "") << "a group row keeps only its title and table";
    EXPECT_TRUE(list.HasTitle(Gbk("摇滚")));

    list.AddSongRef(1, "/m/a.mp3", 1, 5);
    list.AddSongRef(1, "/m/b.mp3", 2, 0);
    list.AddSongRef(2, "/m/a.mp3", 1, 5);  // the same file in two groups
    list.AddSongRef(2, "/m/c.mp3", 2, 3);
    list.AddSongRef(3, "/m/nowhere.mp3", 9, 5);  // no such row: nothing
    struct Counts {
        std::int32_t total, liked, first, second;
        bool a, b, c;
        bool operator==(const Counts&) const = default;
    };
    const auto counts = [this] {
        return Counts{list.TotalSongRefs(),        list.LikedSongRefs(),         list.SongRefCount(1),
                      list.SongRefCount(2),        list.HasSongPath("/m/a.mp3"), list.HasSongPath("/m/b.mp3"),
                      list.HasSongPath("/m/c.mp3")};
    };
    EXPECT_EQ(counts(), (Counts{4, 2, 2, 2, true, true, true}));
    EXPECT_FALSE(list.HasSongPath("/M/A.mp3"));
    EXPECT_FALSE(list.HasSongPath("/m/nowhere.mp3"));

    list.ClearSongRefs(1);
    EXPECT_EQ(counts(), (Counts{2, 1, 0, 2, true, false, true})) << "a.mp3 is still in the second group";
    list.AddSongRef(1, "/m/b.mp3", 2, 0);
    list.RemoveRow(2);
    EXPECT_EQ(counts(), (Counts{1, 0, 1, 0, false, true, false}));
    list.Clear();
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, false, false, false}));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(MusicListViewTest, RemovingRowsKeepsOrResetsTheCurrentRow) {
    Make(MusicListMode::Songs);
    AddSongs(5);
    list.SetCurrent(4);
    EXPECT_EQ(list.GetText(4, "path"), "/music/4.mp3");
    list.RemoveRow(2);
    EXPECT_EQ(list.GetCurrent(), 4) << "the number stays and now names the row that followed";
    EXPECT_EQ(list.GetTitle(4), "song 5");
    Move(100, 100);  // over row 3
    ASSERT_EQ(list.GetHoverRow(), 3);
    list.RemoveRow(4);
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(list.GetHoverRow(), 0);
    list.RemoveRow(9);
    list.RemoveRow(0);
    EXPECT_EQ(list.Count(), 3);
    list.SetCurrent(7);
    EXPECT_EQ(list.GetCurrent(), 0) << "a stale row changes nothing";
    list.SetPlayingPath("/elsewhere.mp3");
    list.SetCurrent(0);
    EXPECT_EQ(list.PlayingPath(), "/elsewhere.mp3") << "row 0 keeps the playing path";
    list.Clear();
    EXPECT_EQ(list.PlayingPath(), "/elsewhere.mp3") << "clearing keeps it too";
}

TEST_F(MusicListViewTest, LayoutAndScrolling) {
    struct Case {
        int rows;
        bool bar_shown;
        std::int32_t maximum;
    };
    for (const auto& [rows, shown, maximum] : {Case{7, true, 30}, {6, false, 0}, {0, false, 0}, {50, true, 1750}}) {
        SCOPED_TRACE(rows);
        list.Destroy();
        Make(MusicListMode::Songs, 520, 250);
        AddSongs(rows);
        EXPECT_EQ(list.GetScrollBar().Visible(), shown);
        EXPECT_EQ(list.GetScrollBar().SetMax(), maximum);
        EXPECT_EQ(list.GetScrollBar().SetValue(), 0);
        if (rows > 0) {
            EXPECT_EQ(list.RowRect(rows), (RectF{0, 40.0f * (rows - 1), 520, 40}));
        }
        EXPECT_EQ(list.GetScrollBar().GetRect(), (RectRecord{509, 0, 12, 250}));
    }

    // One notch down from the top: 30 pixels, every row moved.
    list.SetFocus();
    hooks::Wheel(window.Hwnd(), kLeft + 50, kTop + 50, -120);
    hooks::PumpMessages();
    EXPECT_EQ(list.GetScrollBar().SetValue(), 30);
    EXPECT_EQ(list.ScrollOffset(), -30);
    EXPECT_EQ(list.RowRect(1).y, -30);
    EXPECT_EQ(list.RowRect(50).y, 40 * 49 - 30);
    // Up twice: back at the top, then nothing changes and nothing is painted.
    list.OnWheel(1);
    EXPECT_EQ(list.ScrollOffset(), 0);
    const int draws = list.draws;
    list.OnWheel(1);
    EXPECT_EQ(list.ScrollOffset(), 0);
    EXPECT_EQ(list.draws, draws) << "a notch up at the top does not repaint the list";
    // Thousands of notches at once stay within the range.
    list.OnWheel(-100000);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 1750);
    EXPECT_EQ(list.RowRect(50).y, 250 - 40);
    list.OnWheel(100000);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 0);

    // SetScrollOffset clamps both ways; clamp-only changes nothing.
    EXPECT_EQ(list.SetScrollOffset(-5000, true), -1750);
    EXPECT_EQ(list.SetScrollOffset(40, true), 0);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 0);
    EXPECT_EQ(list.SetScrollOffset(-100), -100);
    EXPECT_EQ(list.RowRect(1).y, -100) << "the bar's event moves the rows";

    // ScrollToRow: nothing while the row fits, to the end for the last row.
    list.SetScrollOffset(0);
    list.ScrollToRow(6);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 0);
    list.ScrollToRow(7);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 280);
    list.ScrollToRow(50);
    EXPECT_EQ(list.GetScrollBar().SetValue(), 1750);
    EXPECT_EQ(list.RowRect(50).y, 210);

    // A resize keeps the bar along the right edge (its left stays where Create put it).
    list.SetBounds(std::nullopt, std::nullopt, std::nullopt, 300);
    EXPECT_EQ(list.GetScrollBar().GetRect(), (RectRecord{509, 0, 12, 300}));
    EXPECT_EQ(list.GetScrollBar().SetMax(), 1700);
    list.SetBounds(std::nullopt, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(list.GetScrollBar().SetMax(), 2000);

    // Clear then Update: hidden at 0.
    list.Clear();
    list.Update();
    EXPECT_FALSE(list.GetScrollBar().Visible());
    EXPECT_EQ(list.GetScrollBar().SetValue(), 0);
    EXPECT_EQ(list.GetScrollBar().SetMax(), 0);
}

// The pointer: the row a case hovers first (by a move over its left part), the current row and the
// playing path, then one press (or double click) at a point relative to the list. A row's buttons
// answer as they are drawn: play/pause and like on a row drawn as playing, play and delete on the song
// list's hovered row, whichever row is current.
TEST_F(MusicListViewTest, PointerEventsAsATable) {
    enum Action { kPress, kDouble };
    struct Case {
        const char* name;
        MusicListMode mode;
        std::int32_t hover;  // 0: none
        std::int32_t current;
        std::int32_t playing;  // the row whose path plays; 0 none
        Owner owner;
        Action action;
        int x, y;
        std::vector<Raised> events;
        std::int32_t cursor;  // the class cursor after a move to the point
        std::int32_t current_after;
    };
    constexpr Owner kIgnores = Owner::kIgnores;
    constexpr Owner kPlays = Owner::kPlaysTheRow;
    constexpr Owner kRemoves = Owner::kRemovesTheRow;
    constexpr MusicListMode kSongs = MusicListMode::Songs;
    constexpr MusicListMode kQueue = MusicListMode::Queue;
    constexpr MusicListMode kGroups = MusicListMode::Groups;
    // Songs and queue: 520 wide, 40-pixel rows; row 2 spans y 40-80. Its first button is
    // (482, 49, 18, 23), its second (455, 52, 16, 16), the cursor-only area (430, 52, 16, 16).
    // Groups: 30-pixel rows; row 2 spans y 30-60; the press area is 507 wide.
    const std::vector<Case> cases = {
        {"hovered first button", kSongs, 2, 0, 0, kIgnores, kPress, 491, 60, {{601, 2, 0}}, 32649, 0},
        {"hovered second button", kSongs, 2, 0, 0, kIgnores, kPress, 463, 60, {{602, 2, 0}}, 32649, 0},
        {"playing first button", kSongs, 2, 2, 2, kIgnores, kPress, 491, 60, {{604, 2, 2}}, 32649, 2},
        {"playing second button", kSongs, 2, 2, 2, kIgnores, kPress, 463, 60, {{605, 2, 2}}, 32649, 2},
        {"playing, not hovered", kSongs, 3, 1, 2, kIgnores, kPress, 491, 60, {{604, 2, 1}}, 32649, 1},
        // The current row while another row plays is drawn as hovered, with play and delete.
        {"current: play", kSongs, 2, 2, 4, kIgnores, kPress, 491, 60, {{601, 2, 2}}, 32649, 2},
        {"current: delete", kSongs, 2, 2, 4, kIgnores, kPress, 463, 60, {{602, 2, 2}}, 32649, 2},
        {"current, not hovered", kSongs, 3, 2, 0, kIgnores, kPress, 491, 60, {}, 32512, 2},
        {"not hovered, not playing", kSongs, 3, 0, 0, kIgnores, kPress, 491, 60, {}, 32512, 0},
        {"cursor-only area", kSongs, 2, 0, 0, kIgnores, kPress, 438, 60, {}, 32649, 0},
        {"playing: cursor-only area", kSongs, 2, 0, 2, kIgnores, kPress, 438, 60, {}, 32512, 0},
        {"left edge of the button", kSongs, 2, 0, 0, kIgnores, kPress, 482, 60, {}, 32512, 0},
        {"top edge of the button", kSongs, 2, 0, 0, kIgnores, kPress, 491, 49, {}, 32512, 0},
        {"elsewhere on the row", kSongs, 2, 0, 0, kIgnores, kPress, 200, 60, {}, 32512, 0},
        {"queue: hovered, not playing", kQueue, 2, 0, 0, kIgnores, kPress, 491, 60, {}, 32512, 0},
        {"queue: hovered, cursor-only area", kQueue, 2, 0, 0, kIgnores, kPress, 438, 60, {}, 32512, 0},
        {"queue: playing, not current", kQueue, 2, 0, 2, kIgnores, kPress, 463, 60, {{605, 2, 0}}, 32649, 0},
        {"queue: current, not playing", kQueue, 2, 2, 4, kIgnores, kPress, 491, 60, {}, 32512, 2},
        {"double click", kSongs, 0, 0, 0, kIgnores, kDouble, 50, 60, {{20, 2, 2}}, 32512, 2},
        {"double click in the queue", kQueue, 0, 0, 0, kIgnores, kDouble, 300, 130, {{20, 4, 4}}, 32512, 4},
        {"double click right of the area", kSongs, 0, 0, 0, kIgnores, kDouble, 476, 60, {}, 32512, 0},
        {"double click on a row edge", kSongs, 0, 0, 0, kIgnores, kDouble, 50, 80, {}, 32512, 0},
        // A double click on a button is two presses on that button of that row, and the row does not
        // play: a heart likes and unlikes, a pause button pauses and resumes, a delete that failed is
        // tried again.
        {"2x heart", kSongs, 2, 2, 2, kIgnores, kDouble, 463, 60, {{605, 2, 2}, {605, 2, 2}}, 32649, 2},
        {"2x pause", kSongs, 2, 2, 2, kIgnores, kDouble, 491, 60, {{604, 2, 2}, {604, 2, 2}}, 32649, 2},
        {"2x failing delete", kSongs, 2, 0, 0, kIgnores, kDouble, 463, 60, {{602, 2, 0}, {602, 2, 0}}, 32649, 0},
        // The first press started the row, now drawn as playing: the song is not started again.
        {"2x play", kSongs, 2, 0, 0, kPlays, kDouble, 491, 60, {{601, 2, 0}}, 32649, 0},
        // The first press removed the row: the row that moved up is neither deleted nor played.
        {"2x delete", kSongs, 2, 0, 0, kRemoves, kDouble, 463, 60, {{602, 2, 0}}, 32649, 0},
        {"queue: 2x where no button answers", kQueue, 2, 0, 0, kIgnores, kDouble, 463, 60, {{20, 2, 2}}, 32512, 2},
        {"group press", kGroups, 0, 0, 0, kIgnores, kPress, 50, 45, {{18, 2, 2}}, 32512, 2},
        {"group press right of the area", kGroups, 0, 0, 0, kIgnores, kPress, 508, 45, {}, 32512, 0},
        {"group press below the rows", kGroups, 0, 3, 0, kIgnores, kPress, 50, 200, {}, 32512, 3},
        {"groups ignore double clicks", kGroups, 0, 0, 0, kIgnores, kDouble, 50, 45, {{18, 2, 2}}, 32512, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks::AdvanceAndPump(1000);
        list.Destroy();
        Make(c.mode);
        if (c.mode == MusicListMode::Groups) {
            for (int i = 0; i < 5; ++i) list.AddItem(GroupTableName("g" + std::to_string(i), kGroupNameKey));
            list.Update();
        } else {
            AddSongs(5);
        }
        if (c.current) list.SetCurrent(c.current);
        list.SetPlayingPath(c.playing ? list.GetText(c.playing, "path") : "");
        if (c.hover) Move(10, (c.hover - 1) * list.RowHeight() + 15);
        Move(c.x, c.y);
        EXPECT_EQ(hooks::ClassCursorId(window.Hwnd()), c.cursor);
        RaisedEvents().clear();
        s_owner = c.owner;
        if (c.action == kPress) Press(c.x, c.y);
        if (c.action == kDouble) DoubleClick(c.x, c.y);
        s_owner = Owner::kIgnores;
        EXPECT_EQ(RaisedEvents(), c.events);
        EXPECT_EQ(list.GetCurrent(), c.current_after);
    }
}

TEST_F(MusicListViewTest, HoverStaysUntilThePointerLeavesTheList) {
    Make(MusicListMode::Songs);
    AddSongs(3);
    Move(10, 50);
    EXPECT_EQ(list.GetHoverRow(), 2);
    Move(500, 95);  // the right 40 pixels of row 3
    EXPECT_EQ(list.GetHoverRow(), 2);
    Move(100, 200);  // below the last row
    EXPECT_EQ(list.GetHoverRow(), 2);
    Move(100, 80);  // exactly on the edge between rows 2 and 3
    EXPECT_EQ(list.GetHoverRow(), 2);
    Move(100, 81);
    EXPECT_EQ(list.GetHoverRow(), 3);
    hooks::MouseMove(window.Hwnd(), 5, 5);  // off the list
    hooks::PumpMessages();
    EXPECT_EQ(list.GetHoverRow(), 0);
}

TEST_F(MusicListViewTest, RowsScrolledOutOfViewAreNotHit) {
    Make(MusicListMode::Songs);
    AddSongs(20);
    list.SetScrollOffset(-420);  // row n lies at 40 (n - 1) - 420: row 11 at -20 (cut by the top), row 12 at 20
    Move(10, 10);
    EXPECT_EQ(list.GetHoverRow(), 11);
    Move(10, 30);
    EXPECT_EQ(list.GetHoverRow(), 12);
    DoubleClick(10, 30);
    EXPECT_EQ(RaisedEvents(), (std::vector<Raised>{{20, 12, 12}}));
}

}  // namespace
