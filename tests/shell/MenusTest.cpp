// The popup menus: what BuildMenus makes, the commands of ListMenuCommands on the lyrics view, the
// disc, the menu hooks and the settings file, the group commands on a real database, and "歌词-删除" deleting every
// lyrics file that the lookup could read for the playing song and nothing else.
#include "shell/Menus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>

#include "../platform/kernel/TempFolder.h"
#include "common/Settings.h"
#include "controls/ButtonStyle.h"
#include "engine/AudioEngine.h"
#include "framework/Toolkit.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/ChineseMapping.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"
#include "platform/testing/WindowHooks.h"
#include "platform/win/User.h"
#include "shell/TrayMenuWiring.h"
#include "views/AlbumGridView.h"
#include "views/DiscPanel.h"
#include "views/LyricsView.h"
#include "views/MusicListView.h"
#include "views/ViewServices.h"

namespace fs = std::filesystem;
namespace hooks = orvo::testing;
using orvo::cp::AnsiToUtf8;
using orvo::cp::Utf8ToAnsi;

namespace {

// The menus are built once for the suite over a temporary program folder; each test then installs
// recording hooks and resets them afterwards.
class MenusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held by pointer so the folder lives across every test of the suite; it is deleted in
        // TearDownTestSuite.
        s_folder = new orvo::testing::TempFolder();
        const std::string root = s_folder->path();
        fs::create_directories(root + "/Bin/res");
        fs::create_directories(root + "/Bin/config");
        fs::create_directories(root + "/Bin/List");
        fs::create_directories(root + "/Lrc");
        // The skin comes from the build tree.
        fs::copy_file(ORVO_BINARY_DIR "/bin/Bin/res/index.skn", root + "/Bin/res/index.skn");
        fs::create_directories(root + "/lib");
        // The fake audio library is linked in under lib as bass.so; its calls are logged to
        // audio.log, which the group test reads.
        fs::create_symlink(FAKE_BASS_PATH, root + "/lib/bass.so");
        ::setenv("ORVO_FAKE_BASS_LOG", (root + "/audio.log").c_str(), 1);
        ASSERT_TRUE(hooks::UseHeadlessDisplay());
        orvo::clock::UseManual();
        orvo::path::SetProgramFolder(root);
        ToolkitStartup();
        // OnTrayMenuClose is handed to the menus as their window hook; the focus check below calls
        // it directly.
        BuildMenus(&OnTrayMenuClose);
    }
    static void TearDownTestSuite() {
        // The menus are globals: their windows go now, while the window table still exists, so that
        // nothing is left for the destructors at the process's exit.
        for (PopupMenu& menu : MainMenus) menu.OnDestroy();
        // The program folder is reset before the temporary folder it points into is deleted.
        orvo::path::SetProgramFolder("");
        delete s_folder;
    }
    void SetUp() override {
        // Each test starts with the program folder pointing at the suite's temporary folder.
        orvo::path::SetProgramFolder(s_folder->path());
        Calls().clear();
        Balloons().clear();
        // Balloons are recorded as UTF-8 "title|text|kind", so tests compare them as plain
        // strings.
        GetViewServices().ShowBalloon = [](const std::string& title, const std::string& text, BalloonKind kind) {
            Balloons().push_back(AnsiToUtf8(title) + "|" + AnsiToUtf8(text) + "|" +
                                 std::to_string(static_cast<std::int32_t>(kind)));
        };
        // Each hook appends a line to Calls instead of acting, so a test sees which owner a
        // command reached.
        MenuHooks& h = GetMenuHooks();
        h.SetPlayState = [](PlayStateCode s) {
            Calls().push_back("state " + std::to_string(static_cast<std::int32_t>(s)));
        };
        h.ToggleGroupRename = [](const std::string& t) { Calls().push_back("rename " + AnsiToUtf8(t)); };
        h.ShowEqualizerWindow = [](std::int32_t, std::int32_t) { Calls().push_back("equaliser"); };
        h.ReloadLyrics = [] { Calls().push_back("reload"); };
        // The playing song's path comes from s_playing_path, set by the deletion test.
        h.PlayingSongPath = [] { return s_playing_path; };
    }
    void TearDown() override {
        GetViewServices().ShowBalloon = nullptr;
        // A default MenuHooks drops every lambda, so no test's hooks remain for the next.
        GetMenuHooks() = MenuHooks{};
    }
    // Function-local statics, made on first use and shared by every test of the suite.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static std::vector<std::string>& Balloons() {
        static std::vector<std::string> balloons;
        return balloons;
    }
    // A click on an item, as the item's button reports it.
    static void Choose(MainMenu menu, std::int32_t item) {
        // The command is found from the item's handle and the click event; the window and other
        // arguments are left empty.
        ListMenuCommands(nullptr, MainMenuOf(menu).ItemHandle(item), EventCode(ViewEvent::Click), 0, 0, 0, 0, 0);
    }
    static std::string Root() { return s_folder->path(); }
    // A missing file reads as an empty string.
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Creates or overwrites a file holding one lyrics line.
    static void Touch(const std::string& path) { std::ofstream(path) << "[00:01.00]x\n"; }

    static orvo::testing::TempFolder* s_folder;
    static std::string s_playing_path;
};

orvo::testing::TempFolder* MenusTest::s_folder = nullptr;
std::string MenusTest::s_playing_path;

TEST_F(MenusTest, BuildMenusMakesTheFourMenusItemByItem) {
    struct Case {
        MainMenu menu;
        std::int32_t items;
        std::vector<std::int32_t> separators;
        std::int32_t probe;
        const char* text;
    };
    // Each case gives the item count, the separator items and one item whose text is checked; e.g.
    // the song menu has 9 items, item 5 a separator, item 4 with the text shown.
    for (const Case& c :
         {Case{MainMenu::Song, 9, {5}, 4, "删除(含文件) "}, Case{MainMenu::Group, 9, {3, 7}, 9, "添加音乐 "},
          Case{MainMenu::Settings, 7, {6}, 5, "调音台 "}, Case{MainMenu::Lyrics, 12, {4}, 12, "歌词-手动搜索 "}}) {
        SCOPED_TRACE(static_cast<std::int32_t>(c.menu));
        const PopupMenu& menu = MainMenuOf(c.menu);
        ASSERT_EQ(menu.ItemCount(), c.items);
        // Items are counted from 1.
        EXPECT_EQ(menu.ItemText(1), " ") << "every menu starts with an empty item";
        EXPECT_EQ(AnsiToUtf8(menu.ItemText(c.probe)), c.text);
        for (std::int32_t item = 2; item <= c.items; ++item) {  // item 1 is the menu's greyed header
            const bool separator = std::find(c.separators.begin(), c.separators.end(), item) != c.separators.end();
            EXPECT_EQ(menu.ItemStyle(item), separator ? ButtonStyle::MenuSeparator : ButtonStyle::MenuItem) << item;
        }
    }
    // Slots after the built menus must have no items.
    for (std::size_t i = kBuiltMenus.size() + 1; i < MainMenus.size(); ++i)
        EXPECT_EQ(MainMenus[i].ItemCount(), 0) << "menu " << i << " stays uncreated";
}

TEST_F(MenusTest, LyricsAndSettingsCommandsReachTheirOwners) {
    struct Case {
        MainMenu menu;
        std::int32_t item;
        std::vector<std::string> calls;
    };
    // Only the lyrics reload and the equaliser reach a hook; the other items act on the view, the
    // disc or the settings, or do nothing, and record no call.
    for (const Case& c : {Case{MainMenu::Lyrics, 5, {"reload"}},
                          {MainMenu::Lyrics, 7, {}},
                          {MainMenu::Lyrics, 8, {}},
                          {MainMenu::Lyrics, 9, {}},
                          {MainMenu::Lyrics, 10, {}},
                          {MainMenu::Lyrics, 11, {}},
                          {MainMenu::Lyrics, 3, {}},
                          {MainMenu::Settings, 5, {"equaliser"}},
                          {MainMenu::Settings, 4, {}},
                          {MainMenu::Song, 2, {}},
                          {MainMenu::Lyrics, 1, {}},
                          {MainMenu::Lyrics, 4, {}}}) {
        SCOPED_TRACE(std::to_string(static_cast<std::int32_t>(c.menu)) + "/" + std::to_string(c.item));
        Calls().clear();
        Choose(c.menu, c.item);
        EXPECT_EQ(Calls(), c.calls);
    }
    // The choices above have written AlbumMin as 1 to the settings file and left the disc panel in
    // Disc mode; item 2 of the lyrics menu sets both back.
    EXPECT_EQ(ReadSetting("Setting", "AlbumMin"), "1") << "written at once";
    EXPECT_EQ(MainDiscPanel.ViewMode(), DiscViewMode::Disc);
    Choose(MainMenu::Lyrics, 2);
    EXPECT_EQ(ReadSetting("Setting", "AlbumMin"), "0");
    EXPECT_EQ(MainDiscPanel.ViewMode(), DiscViewMode::Cover);
    // Only a click counts.
    Calls().clear();
    // A left-button-down on the same item is ignored.
    ListMenuCommands(nullptr, MainMenuOf(MainMenu::Lyrics).ItemHandle(7), EventCode(ViewEvent::LeftDown), 0, 0, 0, 0,
                     0);
    EXPECT_TRUE(Calls().empty());
    // A menu window losing the focus hides the menus.
    MainMenuOf(MainMenu::Lyrics).PopupAt();
    hooks::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(MainMenuOf(MainMenu::Lyrics).Hwnd()));
    LRESULT result = 0;
    // The hook returns 0 and hides the menus on losing the focus.
    EXPECT_EQ(OnTrayMenuClose(MainMenuOf(MainMenu::Lyrics).Hwnd(), WM_KILLFOCUS, 0, 0, &result), 0);
    EXPECT_FALSE(IsWindowVisible(MainMenuOf(MainMenu::Lyrics).Hwnd()));
}

TEST_F(MenusTest, LyricsCommandsActOnTheLyricsView) {
    // The text goes to the view in the ANSI code page; results are read back through AnsiToUtf8.
    const std::string lyrics = Utf8ToAnsi("[00:01]爱国\n");
    MainLyricsView.LoadLyrics(std::span(reinterpret_cast<const std::uint8_t*>(lyrics.data()), lyrics.size()), "Title",
                              0);
    const std::int32_t scroll = MainLyricsView.Scroll();
    Choose(MainMenu::Lyrics, 7);  // "歌词-提前0.5秒"
    // One half-second step moves the scroll by 10; the opposite step returns it exactly.
    EXPECT_EQ(MainLyricsView.Scroll(), scroll - 10);
    Choose(MainMenu::Lyrics, 8);  // "歌词-延迟0.5秒"
    EXPECT_EQ(MainLyricsView.Scroll(), scroll);
    char probe[8] = {};
    // The probe call fails without the conversion tables, and then the simplified and traditional
    // steps are skipped.
    if (LCMapStringA(2052, 0x04000000, "a", 1, probe, 1) != 0) {  // with the OpenCC tables only
        Choose(MainMenu::Lyrics, 10);                             // "歌词-简体到繁体"
        EXPECT_EQ(AnsiToUtf8(MainLyricsView.Lines().at(0).text), "愛國");
        Choose(MainMenu::Lyrics, 11);  // "歌词-繁体到简体"
        EXPECT_EQ(AnsiToUtf8(MainLyricsView.Lines().at(0).text), "爱国");
    }
    // None of these commands goes through a hook.
    EXPECT_TRUE(Calls().empty());
    // The lyrics view is global, so it is emptied for the next tests.
    MainLyricsView.ClearLyrics();
}

TEST_F(MenusTest, GroupCommandsActOnTheCurrentGroupOnly) {
    ASSERT_TRUE(SongDatabase.Open(Root() + "/Bin/List/menus.db", true, "k", true, true,
                                  ORVO_BINARY_DIR "/bin/lib/SQLibrary.dll"));
    SkinWindow window;
    SkinWindowOptions options;
    options.rect = RectRecord{0, 0, 300, 300};
    options.style = 0;
    ASSERT_TRUE(window.Create(options));
    // The group list needs a parent window; it is made in Groups mode.
    ASSERT_TRUE(GroupListView.Create(window.Handle(), 0, 0, 199, 145, true, false, 30, MusicListMode::Groups));
    std::string error;
    // Table names come from the group name and kGroupNameKey, so the list holds the names as
    // stored.
    const std::string a = GroupTableName("a", kGroupNameKey);
    const std::string b = GroupTableName("b", kGroupNameKey);
    ASSERT_TRUE(CreateGroupTable(a, error));
    ASSERT_TRUE(CreateGroupTable(b, error));
    GroupListView.AddItem(a);
    GroupListView.AddItem(b);
    GroupListView.Update();

    // Items 4 and 5 with no current group: no rename call and no table removed.
    Choose(MainMenu::Group, 4);
    Choose(MainMenu::Group, 5);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GroupListView.Count(), 2) << "no current group: the commands only hide";

    // Items are counted from 1, so 2 selects b: rename gets its name, delete removes it, leaving a
    // as item 1 and no current item (0).
    GroupListView.SetCurrent(2);
    Choose(MainMenu::Group, 4);
    EXPECT_EQ(Calls(), std::vector<std::string>{"rename b"});
    Choose(MainMenu::Group, 5);
    EXPECT_EQ(GroupListView.Count(), 1);
    EXPECT_EQ(GroupListView.GetTable(1), a);
    EXPECT_EQ(GroupListView.GetCurrent(), 0);

    // "删除全部分组" while paused: nothing of the playback changes.
    const std::string audio_log = Root() + "/audio.log";
    fs::remove(audio_log);
    // The fake library reports the channel's state from ORVO_FAKE_BASS_ACTIVE; ChannelHandle is
    // set to 7 so its calls can be found in audio.log.
    ChannelHandle = 7;
    ::setenv("ORVO_FAKE_BASS_ACTIVE", "3", 1);
    Calls().clear();
    Choose(MainMenu::Group, 6);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GroupListView.Count(), 0);
    // Deleting all groups empties the list but leaves the channel alone.
    EXPECT_EQ(ReadText(audio_log).find("ChannelStop"), std::string::npos);

    // While playing: the stopped display, and the sound stops and the channel is freed with it.
    ::setenv("ORVO_FAKE_BASS_ACTIVE", "1", 1);
    Choose(MainMenu::Group, 6);
    ::unsetenv("ORVO_FAKE_BASS_ACTIVE");
    // The play state is set to 0 through the hook, and the log shows the channel both stopped and
    // freed.
    EXPECT_EQ(Calls(), std::vector<std::string>{"state 0"});
    EXPECT_NE(ReadText(audio_log).find("ChannelStop 7"), std::string::npos) << ReadText(audio_log);
    EXPECT_NE(ReadText(audio_log).find("StreamFree 7"), std::string::npos);
    // The global handle is reset so later tests see no channel.
    ChannelHandle = 0;
    EXPECT_EQ(MainAlbumGrid.AlbumCount(), 0);
    GroupListView.Destroy();
    SongDatabase.Close();
}

TEST_F(MenusTest, DeletingLyricsTakesEveryFileTheLookupReadsAndNothingElse) {
    const std::string songs = Root() + "/songs";
    // A folder named x.lrc checks that a directory with a lyrics name survives.
    fs::create_directories(songs + "/x.lrc");  // a folder with a lyrics name
    fs::create_directories(songs + "/x.y");
    // Names around song.mp3: case variants of song.lrc, names that only start or end like it, a
    // dot in a folder name, and a literal asterisk.
    for (const char* name : {"song.mp3", "song.lrc", "song.LRC", "SONG.Lrc", "song2.lrc", "song.mp3.lrc", "x.y/song",
                             "x.y/song.lrc", "a*.mp3", "a*.lrc", "ab.lrc"}) {
        Touch(songs + "/" + name);
    }
    Touch(Root() + "/Lrc/Title.lrc");
    Touch(Root() + "/Lrc/TITLE.LRC");
    Touch(Root() + "/Lrc/Other.lrc");
    // Root/x.lrc and Setting.lrc are targets for the stray paths tried later; both must survive.
    Touch(Root() + "/x.lrc");
    Touch(Root() + "/Bin/config/Setting.lrc");

    s_playing_path = songs + "/song.mp3";
    const std::string lyrics = "[00:01]a\n";
    MainLyricsView.LoadLyrics(std::span(reinterpret_cast<const std::uint8_t*>(lyrics.data()), lyrics.size()), "Title",
                              0);
    Choose(MainMenu::Lyrics, 6);  // with no title yet
    DeletePlayingLyricsFiles(songs + "/song.mp3", "Title");
    EXPECT_TRUE(MainLyricsView.Lines().empty()) << "the view is cleared";
    EXPECT_TRUE(Calls().empty());
    // The song folder loses song.lrc in any letter case; the Lrc folder loses Title.lrc in any
    // letter case.
    for (const char* gone : {"songs/song.lrc", "songs/song.LRC", "songs/SONG.Lrc", "Lrc/Title.lrc", "Lrc/TITLE.LRC"}) {
        EXPECT_FALSE(fs::exists(Root() + "/" + gone)) << gone;
    }
    // Only the extension is replaced: song2.lrc and song.mp3.lrc are other names and stay.
    for (const char* kept :
         {"songs/song2.lrc", "songs/song.mp3.lrc", "songs/song.mp3", "Lrc/Other.lrc", "songs/x.lrc"}) {
        EXPECT_TRUE(fs::exists(Root() + "/" + kept)) << kept;
    }
    // One balloon per folder that lost files, kind 1, the song folder first.
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"OK！|已经删除歌曲目录的歌词文件...|1",
                                                    "OK！|已经删除Lrc目录的歌词文件...|1"}));
    Balloons().clear();

    // A title that climbs out of "\Lrc\" stays inside it; a song without an extension in a folder with
    // a dot loses only its own file; missing files are not mentioned.
    DeletePlayingLyricsFiles(songs + "/x.y/song", "../../Bin/config/Setting");
    EXPECT_TRUE(fs::exists(Root() + "/Bin/config/Setting.lrc"));
    EXPECT_FALSE(fs::exists(songs + "/x.y/song.lrc"));
    EXPECT_TRUE(fs::exists(songs + "/x.lrc"));
    EXPECT_TRUE(fs::exists(Root() + "/x.lrc"));
    // Nothing was deleted in the Lrc folder, so only the song folder's balloon appears.
    EXPECT_EQ(Balloons(), std::vector<std::string>{"OK！|已经删除歌曲目录的歌词文件...|1"});
    Balloons().clear();

    // A wildcard in the song's name is a plain character of it.
    DeletePlayingLyricsFiles(songs + "/a*.mp3", "");
    // a*.lrc goes and ab.lrc stays: the asterisk is not a pattern.
    EXPECT_FALSE(fs::exists(songs + "/a*.lrc"));
    EXPECT_TRUE(fs::exists(songs + "/ab.lrc"));
    Balloons().clear();

    // A lyrics name that is a folder is never removed; no playing song deletes nothing.
    DeletePlayingLyricsFiles(songs + "/x.mp3", "");
    DeletePlayingLyricsFiles("", "");
    EXPECT_TRUE(fs::is_directory(songs + "/x.lrc"));
    EXPECT_TRUE(Balloons().empty());
}

// A lyrics file that cannot be deleted (a read-only "\Lrc\") is named in its balloon with "/", as every
// path shown to the user. The deletion runs in a child without root's right to delete anyway.
TEST_F(MenusTest, AFailedLyricsDeletionNamesItsFileWithSlashes) {
    Touch(Root() + "/Lrc/Locked.lrc");
    ::chmod(Root().c_str(), 0755);
    ::chmod((Root() + "/Lrc").c_str(), 0555);
    // The child's Balloons vector is its own copy, so its last balloon comes back through a pipe.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_ends[0]);
        // A root child switches group, then user, to 65534 before the call, since setgid needs the
        // rights the user switch gives up; exit 2 marks a failed switch, 3 a short write.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // No song path, so only the Lrc folder is tried, with the title Locked.
        DeletePlayingLyricsFiles("", "Locked");
        const std::string balloon = Balloons().empty() ? std::string() : Balloons().back();
        const bool written =
            ::write(pipe_ends[1], balloon.data(), balloon.size()) == static_cast<ssize_t>(balloon.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe_ends[1]);
    std::string balloon;
    char buffer[512];
    // Reads until end of file, which comes when the child exits, since the parent has closed its
    // own write end.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        balloon.append(buffer, static_cast<size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod((Root() + "/Lrc").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(Root() + "/Lrc/Locked.lrc"));
    // Kind 3, and the full path with '/' separators.
    EXPECT_EQ(balloon, "错误信息！|删除歌词文件失败：" + Root() + "/Lrc/Locked.lrc|3");
}

}  // namespace
