// The import's steps: name rules, durations, the folder walk, writing rows all or nothing, and the
// file-dialog import, against a keyed database and recording views.
#include "library/SongImport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ImportTestSupport.h"
#include "library/GroupSongTable.h"
#include "library/LibraryJob.h"
#include "library/ScanDialog.h"
#include "library/SongFolderWalk.h"
#include "library/SqliteTransaction.h"
#include "library/tags/TagInfo.h"
#include "platform/kernel/Paths.h"

namespace {

using orvo::test::Gbk;

// ---- name rules -------------------------------------------------------------------------------

struct NameCase {
    const char* file;  // UTF-8
    const char* tag_artist;
    const char* tag_title;
    const char* scan_artist;
    const char* scan_title;
    const char* dialog_artist;
    const char* dialog_title;
};

TEST(NameRulesTest, BothImportsFollowTheirRules) {
    const NameCase cases[] = {
        {"/m/Artist - Title.mp3", "", "", "Artist", "Title", "Artist", "Title"},
        {"/m/Artist-Title.mp3", "", "", "Artist-Title", "Artist-Title", "Artist", "Title"},
        {"/m/Solo.mp3", "", "", "Solo", "Solo", "Solo", "未知标题"},
        {"/m/A - B - C.mp3", "", "", "A", "B", "A", "B"},
        {"/m/ - X.mp3", "", "", "", "X", "", "X"},
        {"/m/.mp3", "", "", "未知艺术家", "", "未知艺术家", "未知标题"},
        {"/m/Artist - Title.mp3", "Tag", "", "Tag", "Title", "Tag", "Title"},
        {"/m/Artist - Title.mp3", "", "Named", "Artist", "Named", "Artist", "Named"},
        {"/m/歌手 - 歌名.mp3", "", "", "歌手", "歌名", "歌手", "歌名"},
        {"/m/😀 - 𠀀.flac", "", "", "😀", "𠀀", "😀", "𠀀"},
        {"/m/Title: Live.mp3", "", "", "Title: Live", "Title: Live", "Title: Live", "未知标题"},
    };
    for (const NameCase& c : cases) {
        orvo::tags::TagInfo tags;
        tags.artist = Gbk(c.tag_artist);
        tags.title = Gbk(c.tag_title);
        const SongNames scan = ApplyNameRules(Gbk(c.file), tags, ImportKind::kFolderScan);
        const SongNames dialog = ApplyNameRules(Gbk(c.file), tags, ImportKind::kFileDialog);
        EXPECT_EQ(scan.artist, Gbk(c.scan_artist)) << c.file;
        EXPECT_EQ(scan.title, Gbk(c.scan_title)) << c.file;
        EXPECT_EQ(dialog.artist, Gbk(c.dialog_artist)) << c.file;
        EXPECT_EQ(dialog.title, Gbk(c.dialog_title)) << c.file;
        EXPECT_EQ(scan.album, Gbk("未知专辑"));
        EXPECT_EQ(scan.year, Gbk("未知"));
        EXPECT_EQ(scan.genre, "");
    }
    orvo::tags::TagInfo full;
    full.album = "Al";
    full.year = "2001";
    full.genre = "Rock";
    const SongNames names = ApplyNameRules("/x.mp3", full, ImportKind::kFolderScan);
    EXPECT_EQ(names.album, "Al");
    EXPECT_EQ(names.year, "2001");
    EXPECT_EQ(names.genre, "Rock");
}

TEST(SongDurationTest, MinutesAndSecondsKeepTheirTwoDigitsAndSigns) {
    EXPECT_EQ(FormatSongDuration(185), "03:05");
    EXPECT_EQ(FormatSongDuration(6005), "100:05");
    EXPECT_EQ(FormatSongDuration(-1), "00:-1");
    EXPECT_EQ(FormatSongDuration(0), "00:00");
    // Read back as written, and nothing from a text of another form.
    for (const std::int64_t seconds : {185, 6005, -1, 0, -65, 36000}) {
        EXPECT_EQ(ParseSongDuration(FormatSongDuration(seconds)), seconds);
    }
    for (const char* text : {"", "05", "05:", ":05", "5:0x", "a:05", "03:05:07", "99999999999999999999:00"}) {
        EXPECT_EQ(ParseSongDuration(text), std::nullopt) << text;
    }
}

class SongImportTest : public orvo::test::SongDatabaseFixture {
  protected:
    void SetUp() override {
        SongDatabaseFixture::SetUp();
        m_music = m_folder + "/music";
        std::filesystem::create_directories(m_music);
    }
    std::string Song(const std::string& utf8_name, const std::string& bytes = "ID3-ish bytes") {
        const std::string path = m_music + "/" + utf8_name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        orvo::test::WriteFile(path, bytes);
        return Gbk(path.c_str());
    }
    ImportRow Row(const std::string& path) { return MakeImportRow(path, ImportKind::kFolderScan); }

    std::string m_music;
};

TEST_F(SongImportTest, LengthThroughTheServicesAndTheFaultyFlag) {
    m_views.seconds = 185.9;
    EXPECT_EQ(SongDurationText(Song("a.mp3")), "03:05");
    const ImportRow empty = Row(Song("zero.mp3", ""));
    EXPECT_EQ(empty.time, "00:-1");
    EXPECT_EQ(empty.faulty, 1);
    // A kind the tag reader has no reader for is not faulty when it plays.
    const ImportRow midi = Row(Song("tune.mid"));
    EXPECT_EQ(midi.faulty, 0);
    EXPECT_EQ(midi.time, "03:05");
}

TEST_F(SongImportTest, RowsGetFreshIdsEvenAfterDeletionsAndDuplicates) {
    const std::int32_t row = MakeGroup("组");
    const std::string table = m_views.groups[row - 1].table;
    // An earlier import left IDs 1-3; row 2 was deleted since; the group list holds two references.
    InsertSong(table, 1, "/old/1.mp3");
    InsertSong(table, 2, "/old/2.mp3");
    InsertSong(table, 3, "/old/3.mp3");
    ASSERT_TRUE(SongDatabase.Exec("delete from \"" + table + "\" where ID = 2"));
    m_views.groups[0].refs = {{0, "/old/1.mp3", 1}, {0, "/old/3.mp3", 3}};

    const std::vector<ImportRow> rows = {Row(Song("x.mp3")), Row(Song("Don't Stop.mp3")), Row(Song("x.mp3"))};
    const ImportWriteResult written = WriteImportRows(table, rows);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.duplicates, 1);  // the same path twice in one import
    ASSERT_EQ(written.added.size(), 2u);
    EXPECT_EQ(written.added[0].id, 4);
    EXPECT_EQ(written.added[1].id, 5);
    const auto stored = Rows(table);
    ASSERT_EQ(stored.size(), 4u);
    const std::vector<std::string> expected = {"5",
                                               "Don't Stop",
                                               "03:00",
                                               Gbk((m_music + "/Don't Stop.mp3").c_str()),
                                               "Don't Stop",
                                               "0",
                                               "0",
                                               "Don't Stop",
                                               "0",
                                               "0",
                                               Gbk("未知专辑"),
                                               "0",
                                               "",
                                               Gbk("未知"),
                                               ""};
    EXPECT_EQ(stored[3], expected);
    // Stored as numbers where the column is numeric.
    ScopedStatement types(
        SongDatabase,
        SongDatabase.Prepare(Gbk("select typeof(ID), typeof(评级), typeof(是否错误), typeof(播放最后记录) from \"") +
                             table + "\" where ID = 5"));
    ASSERT_TRUE(SongDatabase.Step(types.get()));
    EXPECT_EQ(SongDatabase.ColumnText(types.get(), 0), "integer");
    EXPECT_EQ(SongDatabase.ColumnText(types.get(), 1), "integer");
    EXPECT_EQ(SongDatabase.ColumnText(types.get(), 2), "integer");
    EXPECT_EQ(SongDatabase.ColumnText(types.get(), 3), "text");
}

TEST_F(SongImportTest, TagTextsWithQuotesAndTrailBytesAreStoredExactly) {
    const std::int32_t row = MakeGroup("引号");
    const std::string table = m_views.groups[row - 1].table;
    ImportRow tricky = Row(Song("a.mp3"));
    tricky.names.artist = Gbk("乗'; drop table x; --");
    tricky.names.album = Gbk("東|\\;");
    const ImportRow rows[] = {tricky};
    const ImportWriteResult written = WriteImportRows(table, rows);
    ASSERT_TRUE(written.ok) << written.error;
    const auto stored = Rows(table);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][kGroupSongSinger], tricky.names.artist);
    EXPECT_EQ(stored[0][kGroupSongAlbum], tricky.names.album);
}

TEST_F(SongImportTest, AFailingWriteLeavesTheDatabaseAsItWas) {
    const std::int32_t row = MakeGroup("失败");
    const std::string table = m_views.groups[row - 1].table;
    InsertSong(table, 1, "/keep.mp3");
    const std::vector<ImportRow> rows = {Row(Song("a.mp3")), Row(Song("b.mp3"))};

    // A read-only connection (holds under root too).
    ASSERT_TRUE(SongDatabase.Exec("PRAGMA query_only = 1"));
    ImportWriteResult written = WriteImportRows(table, rows);
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.error.find("readonly"), std::string::npos) << written.error;
    EXPECT_TRUE(written.added.empty());
    ASSERT_TRUE(SongDatabase.Exec("PRAGMA query_only = 0"));
    EXPECT_EQ(Rows(table).size(), 1u);

    // The table gone.
    const std::string gone = m_views.groups[MakeGroup("丢") - 1].table;
    ASSERT_TRUE(SongDatabase.DropTable(gone));
    written = WriteImportRows(gone, rows);
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.error.find("no such table"), std::string::npos) << written.error;

    // COMMIT refused: another connection holds a read lock on the file.
    SqliteDatabase reader;
    ASSERT_TRUE(reader.Open(m_folder + "/Bin/List/data_music.db", true, "plorvex", true, false,
                            orvo::test::SqliteLibraryPath()));
    orvo::path::SetProgramFolder(m_folder);
    ASSERT_TRUE(reader.BusyTimeout(50));
    ASSERT_TRUE(SongDatabase.BusyTimeout(50));
    ASSERT_TRUE(reader.Exec("BEGIN"));
    ScopedStatement held(reader, reader.Prepare("select * from \"" + table + "\""));
    ASSERT_TRUE(reader.Step(held.get()));
    written = WriteImportRows(table, rows);
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.empty());
    reader.Finalize(held.get());
    ASSERT_TRUE(reader.Exec("COMMIT"));
    ASSERT_TRUE(SongDatabase.BusyTimeout(kSqliteBusyTimeoutMs));
    EXPECT_EQ(Rows(table).size(), 1u);
    // No transaction was left open: the next import commits.
    written = WriteImportRows(table, rows);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(Rows(table).size(), 3u);
    reader.Close();

    // No current group, or a table the cipher did not make.
    EXPECT_EQ(WriteImportRows("", rows).error, Gbk("没有选择分组"));
    EXPECT_FALSE(WriteImportRows("sqlite_master", rows).ok);
}

TEST_F(SongImportTest, TheTransactionRollsBackUnlessCommitted) {
    const std::string table = m_views.groups[MakeGroup("事务") - 1].table;
    {
        SqliteTransaction transaction(SongDatabase);
        std::string error;
        ASSERT_TRUE(transaction.Begin(error));
        InsertSong(table, 1, "/a");
        SqliteTransaction second(SongDatabase);
        EXPECT_FALSE(second.Begin(error));  // one at a time
    }
    EXPECT_TRUE(Rows(table).empty());
    SqliteTransaction transaction(SongDatabase);
    std::string error;
    ASSERT_TRUE(transaction.Begin(error));
    InsertSong(table, 1, "/a");
    ASSERT_TRUE(transaction.Commit(error));
    EXPECT_EQ(Rows(table).size(), 1u);
}

// ---- the folder walk --------------------------------------------------------------------------

TEST_F(SongImportTest, TheWalkTakesMasksInOrderThenSubFoldersDepthFirst) {
    Song("b.MP3");
    Song("a.wav");
    Song("c.mp3");
    Song("notes.txt");
    Song("sub/z.flac");
    Song("sub/deeper/y.au");
    Song("sub2/x.ogg");
    Song("测试/歌.mp3");
    Song("😀.mp3");
    const SongFolderWalk walk = WalkSongFolder(m_music);
    const std::string top = Gbk(m_music.c_str());
    EXPECT_EQ(walk.files, (std::vector<std::string>{top + "/b.MP3", top + "/c.mp3", top + Gbk("/😀.mp3"), top + "/a.wav",
                                                    top + "/sub/z.flac", top + "/sub/deeper/y.au", top + "/sub2/x.ogg",
                                                    top + Gbk("/测试/歌.mp3")}));
    EXPECT_EQ(walk.skipped, 0);
    // Every path, four-byte characters included, names its file again.
    for (const std::string& path : walk.files)
        EXPECT_TRUE(std::filesystem::exists(orvo::path::ToNativePath(path))) << path;
    // A folder given with its separator gives the same paths.
    EXPECT_EQ(WalkSongFolder(m_music + "/").files, walk.files);
}

TEST_F(SongImportTest, TheWalkSkipsAndCountsWhatItCannotImport) {
    Song("ok.mp3");
    std::filesystem::create_directories(m_music + "/loop");
    std::filesystem::create_directory_symlink(m_music, m_music + "/loop/up");  // a link to a parent
    std::filesystem::create_symlink(m_music + "/missing.mp3", m_music + "/dangling.mp3");
    ASSERT_EQ(::mkfifo((m_music + "/pipe.mp3").c_str(), 0644), 0);
    Song(std::string("bad\xFF\xFE.mp3"));
    Song("back\\slash.mp3");
    Song("linked/real.mp3");
    std::filesystem::create_symlink(m_music + "/linked/real.mp3", m_music + "/alias.mp3");
    int expected_skipped = 4;
    if (::geteuid() != 0) {
        Song("locked/hidden.mp3");
        ASSERT_EQ(::chmod((m_music + "/locked").c_str(), 0), 0);
        ++expected_skipped;
    }
    const SongFolderWalk walk = WalkSongFolder(m_music);
    const std::string top = Gbk(m_music.c_str());
    EXPECT_EQ(walk.files, (std::vector<std::string>{top + "/alias.mp3", top + "/ok.mp3", top + "/linked/real.mp3"}));
    EXPECT_EQ(walk.skipped, expected_skipped);
    ::chmod((m_music + "/locked").c_str(), 0755);
}

// ---- the file-dialog import -------------------------------------------------------------------

TEST_F(SongImportTest, DialogImportAddsTheListWithItsBalloon) {
    const std::int32_t row = MakeGroup("对话框");
    const std::string table = m_views.groups[row - 1].table;
    m_views.current = row;
    m_views.groups[0].refs = {{0, Song("known.mp3"), 1}};
    const std::vector<std::string> paths = {Song("a;b.mp3"), Song("known.mp3"), Song("Artist-Title.mp3"),
                                            Song("a;b.mp3")};
    AddSongFiles(paths, false, "", row);
    EXPECT_TRUE(Rows(table).empty());
    AddSongFiles(paths, true, "", row);
    const auto stored = Rows(table);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][kGroupSongPath], paths[0]);
    EXPECT_EQ(stored[1][kGroupSongSinger], "Artist");
    EXPECT_EQ(stored[1][kGroupSongId3v2], "Title");
    ASSERT_EQ(m_views.balloons.size(), 1u);
    EXPECT_EQ(m_views.balloons[0],
              (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("添加完成，共添加2首，过滤2首重复。"), 1}));
    // Shown at once: the group's references, the counts of the tabs and the album header.
    EXPECT_EQ(m_views.groups[0].refs.size(), 3u);
    EXPECT_EQ(m_views.tabs[3], Gbk("所有歌曲(3)"));
    EXPECT_EQ(m_views.tabs[2], Gbk("喜欢的(0)"));
    EXPECT_EQ(m_views.album_header, Gbk("专辑(1张\\2首) 对话框"));

    // No current group.
    AddSongFiles(paths, true, "", 0);
    EXPECT_EQ(m_views.balloons.back(),
              (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("添加失败，没有添加歌曲。错误信息：没有选择分组"), 3}));
    // Another job running.
    ASSERT_TRUE(TryBeginLibraryJob(LibraryJob::kGroupLoading));
    AddSongFiles(paths, true, "", row);
    EndLibraryJob(LibraryJob::kGroupLoading);
    EXPECT_EQ(m_views.balloons.back(),
              (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("正在导入或加载歌曲，请稍后再试。"), 3}));
    EXPECT_EQ(Rows(table).size(), 2u);
}

TEST_F(SongImportTest, DialogImportLeavesOutAndCountsNamesItCannotKeep) {
    const std::int32_t row = MakeGroup("名称");
    const std::string table = m_views.groups[row - 1].table;
    const std::string kept = Song("ok.mp3");
    Song("back\\slash.mp3");
    Song("bad\xFF\xFE.mp3");
    Song("sub/inner.mp3");
    ASSERT_EQ(::mkfifo((m_music + "/pipe.mp3").c_str(), 0644), 0);
    const std::string top = Gbk(m_music.c_str());
    // What the open dialog hands over for each: the native name in the program's code page.
    const std::vector<std::string> paths = {
        kept,
        top + "/back\\slash.mp3",                                  // reads as back/slash.mp3
        orvo::path::FromNativePath(m_music + "/bad\xFF\xFE.mp3"),  // U+FFFD in place of the bytes
        top + "/OK.MP3",                                           // only another case exists
        top + "/sub",                                              // a folder
        top + "/pipe.mp3",                                         // no regular file
        top + "/gone.mp3",                                         // removed since
    };
    AddSongFiles(paths, true, "", row);
    const auto stored = Rows(table);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][kGroupSongPath], kept);
    ASSERT_EQ(m_views.balloons.size(), 1u);
    EXPECT_EQ(
        m_views.balloons[0],
        (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("添加完成，共添加1首，过滤0首重复。跳过6个无法读取的文件。"), 1}));
}

// A chosen path is read as the file system reads it: repeated "/" and "." components name the same
// file, which is stored under its plain name (and is a duplicate under either form).
TEST_F(SongImportTest, DialogPathsAreStoredAsTheFileSystemNamesThem) {
    const std::int32_t row = MakeGroup("路径");
    const std::string table = m_views.groups[row - 1].table;
    const std::string top = Gbk(m_music.c_str());
    struct Case {
        std::string chosen;
        std::string stored;  // "" when the path is not added
    };
    const Case cases[] = {
        {top + "//double.mp3", Song("double.mp3")},
        {top + "/./dot.mp3", Song("dot.mp3")},
        {top + "/.//sub//./inner.mp3", Song("sub/inner.mp3")},
        {"/" + top + "/././/mixed.mp3", Song("mixed.mp3")},
        {top + "/.hidden.mp3", Song(".hidden.mp3")},
        {top + "/double.mp3", ""},  // the first one again
        {top + "/./gone.mp3", ""},  // removed since the dialog answered
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(c.chosen);
    AddSongFiles(paths, true, "", row);
    std::vector<std::string> stored;
    for (const auto& song : Rows(table)) stored.push_back(song[kGroupSongPath]);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (!c.stored.empty()) expected.push_back(c.stored);
    }
    EXPECT_EQ(stored, expected);
    ASSERT_EQ(m_views.balloons.size(), 1u);
    EXPECT_EQ(
        m_views.balloons[0],
        (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("添加完成，共添加5首，过滤1首重复。跳过1个无法读取的文件。"), 1}));
}

// One file under two spellings is one song, within one choice and across imports and scans: ".."
// stays in the stored path (through a linked folder it leads elsewhere than its text says), so the
// files themselves are compared. The spelling first chosen is the one stored.
TEST_F(SongImportTest, AFileChosenUnderTwoSpellingsIsAddedOnce) {
    const std::int32_t row = MakeGroup("拼写");
    const std::string table = m_views.groups[row - 1].table;
    m_views.current = row;
    const std::string top = Gbk(m_music.c_str());
    Song("a.mp3");
    Song("deep/b.mp3");
    Song("sub/keep.txt");
    // "link/../b.mp3" is deep/b.mp3: the link stands for music/deep/inner.
    std::filesystem::create_directories(m_music + "/deep/inner");
    std::filesystem::create_directory_symlink(m_music + "/deep/inner", m_music + "/link");
    const std::vector<std::string> first = {top + "/sub/../a.mp3", top + "/a.mp3", top + "/link/../b.mp3"};
    AddSongFiles(first, true, "", row);
    const std::vector<std::string> second = {top + "/deep/b.mp3", top + "/deep/inner/../../a.mp3"};
    AddSongFiles(second, true, "", row);
    std::vector<std::string> stored;
    for (const auto& song : Rows(table)) stored.push_back(song[kGroupSongPath]);
    EXPECT_EQ(stored, (std::vector<std::string>{first[0], first[2]}));
    ASSERT_EQ(m_views.balloons.size(), 2u);
    EXPECT_EQ(m_views.balloons[0].text, Gbk("添加完成，共添加2首，过滤1首重复。"));
    EXPECT_EQ(m_views.balloons[1].text, Gbk("添加完成，共添加0首，过滤2首重复。"));
    // A scan of the folder finds both files under their plain names: nothing new.
    const ScanFolderResult found = ScanFolder(m_music, stored);
    EXPECT_TRUE(found.rows.empty());
    EXPECT_EQ(found.duplicates, 2);
}

// A link of another name made after a first import names a song already stored: no row, whichever
// import met the file first, whether the new name is a hard link or a link, or the stored name is the
// link and the file itself comes later, and whether chosen in the dialog or found by a scan.
TEST_F(SongImportTest, ALinkOfAnotherNameMadeAfterAnImportAddsNoRow) {
    const std::int32_t row = MakeGroup("链接");
    const std::string table = m_views.groups[row - 1].table;
    m_views.current = row;
    const std::string top = Gbk(m_music.c_str());
    Song("a.mp3");
    Song("b.mp3");
    std::filesystem::create_symlink(m_music + "/b.mp3", m_music + "/soft.mp3");
    const std::vector<std::string> first = {top + "/a.mp3", top + "/soft.mp3"};
    AddSongFiles(first, true, "", row);
    std::filesystem::create_hard_link(m_music + "/a.mp3", m_music + "/hard.mp3");
    const std::vector<std::string> second = {top + "/hard.mp3", top + "/b.mp3"};
    AddSongFiles(second, true, "", row);
    std::vector<std::string> stored;
    for (const auto& song : Rows(table)) stored.push_back(song[kGroupSongPath]);
    EXPECT_EQ(stored, first);
    ASSERT_EQ(m_views.balloons.size(), 2u);
    EXPECT_EQ(m_views.balloons[1].text, Gbk("添加完成，共添加0首，过滤2首重复。"));
    const ScanFolderResult found = ScanFolder(m_music, stored);
    EXPECT_TRUE(found.rows.empty());
}

TEST_F(SongImportTest, TheOpenDialogsAnswerBecomesTheSamePathsAsAScan) {
    const std::int32_t row = MakeGroup("选择");
    const std::string top = Gbk(m_music.c_str());
    Song("one.mp3");
    Song("歌;二.mp3");
    m_views.open_answer = {true, 0, top + std::string("\0one.mp3\0", 9) + Gbk("歌;二.mp3") + std::string("\0\0", 2)};
    const ChosenSongFiles chosen = ChooseSongFiles(nullptr, SongFilesDialogTitle(), SongFilesDialogFilter(), "");
    EXPECT_EQ(chosen.paths, WalkSongFolder(m_music).files);
    EXPECT_EQ(m_views.dialog_titles.back(), Gbk("添加歌曲"));
    EXPECT_EQ(m_views.last_filter.substr(0, Gbk("所有音频文件").size() + 7),
              Gbk("所有音频文件") + std::string("\0*.mp3;", 7));
    EXPECT_EQ(m_views.last_filter.substr(m_views.last_filter.size() - 6), std::string("\0*.*\0\0", 6));
    EXPECT_GE(m_views.last_buffer_size, 8192u);

    m_views.open_answer = {true, 0, top + "/one.mp3" + std::string(1, '\0')};
    EXPECT_EQ(ChooseSongFiles(nullptr, "t", "f", "").paths, std::vector<std::string>{top + "/one.mp3"});
    m_views.open_answer = {false, 0, {}};
    EXPECT_TRUE(ChooseSongFiles(nullptr, "t", "f", "").paths.empty());

    // A selection too large for the dialog says so.
    m_views.open_answer = {false, 0x3003, {}};
    ImportChosenSongFiles(row);
    EXPECT_EQ(m_views.balloons.back(),
              (orvo::test::Balloon{Gbk("添加歌曲！"), Gbk("选择的文件太多，请分批添加。"), 3}));
}

}  // namespace
