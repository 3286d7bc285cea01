/*
 * Exercises the companion's lyrics search, silent lyrics fetch and artist portrait fetch against
 * the fixture's local HTTP server. That server serves index, picture and site entries, can be
 * routed to give chosen answers, and logs every request so tests can check request lines, bodies
 * and headers. Each test starts from empty cache folders and service settings that point at that
 * server. It then checks the returned FetchOutcome, the bytes left in the Album and Lrc folders,
 * and the codes posted to the recorded main window. Saves pass through an under-check name before
 * the cache name, so several tests look at what a folder holds after refused, failed or concurrent
 * saves.
 */
#include "companion/LyricsServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "WebTestEnv.h"
#include "common/LyricsTimeTag.h"
#include "companion/HttpClients.h"
#include "companion/SearchText.h"
#include "framework/CacheFiles.h"
#include "framework/SwapMarker.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Threads.h"
#include "platform/testing/InetHooks.h"

// The process environment, copied into each spawned saver with only XDG_RUNTIME_DIR replaced.
extern char** environ;

namespace {

using orvo::test::FileBytes;
using orvo::test::HeaderValue;
using orvo::test::RequestBody;
using orvo::test::RequestLine;
using orvo::test::StandinAnswer;

// Converts UTF-8 test text to the code-page form the services return, so expected artists and
// titles compare byte for byte with the hits.
std::string Ansi(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

// Builds a real 3 by 2 PNG whose six pixels share one colour; different colours give different
// bytes, so a test can tell which picture ended up in the cache.
std::string Png(uint32_t colour) {
    orvo::codec::Image image;
    EXPECT_TRUE(image.Allocate(3, 2));
    for (int i = 0; i < 6; ++i) image.pixels[i] = colour;
    std::vector<uint8_t> out;
    EXPECT_TRUE(orvo::codec::EncodePng(image, &out));
    return std::string(out.begin(), out.end());
}

// The bytes a cache file holds for a picture: the cache stores SwapMarkedBytes of the source, so
// expectations compare against this rather than the raw PNG.
std::string Swapped(const std::string& bytes) {
    const orvo::Bytes stored =
        orvo::skin::SwapMarkedBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return std::string(stored.begin(), stored.end());
}

// Wraps bytes as the shared, read-only tag data FlowInputs carries, as a picture read from a
// song's tags would be.
std::shared_ptr<const orvo::tags::TagBytes> TagBytesOf(const std::string& bytes) {
    return std::make_shared<const orvo::tags::TagBytes>(bytes.begin(), bytes.end());
}

class LyricsServicesTest : public orvo::test::StandinServerTest {
  protected:
    // Service settings point all three addresses at server_->Base(), the second with a trailing
    // slash; a test that wants other addresses, or none, rewrites them.
    void SetUp() override {
        StandinServerTest::SetUp();
        // Both SetUp and TearDown reset the test time-outs, so a test that raises them (the
        // held-answer and redirect tests) does not carry longer waits into the next test.
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
        orvo::test::EmptyCacheFolders();
        orvo::test::WriteServiceSettings(server_->Base(), server_->Base() + "/", server_->Base());
        // A fresh recorder per test, so Codes() holds only what this test's flows posted.
        main_ = std::make_unique<orvo::test::MainWindowRecorder>();
    }
    void TearDown() override {
        main_.reset();
        orvo::testing::SetInetTimeoutsForTesting(0, 0);
    }

    static std::string Folder() { return orvo::test::WebProgramFolder(); }
    // By the names checked below, a picture is stored as the artist plus ".orvo" in Album, and
    // lyrics as the name plus ".lrc" in Lrc.
    static std::string LrcPath(const std::string& name) { return CacheFilePath(Folder(), CacheKind::Lyrics, name); }
    static std::string AlbumPath(const std::string& name) { return CacheFilePath(Folder(), CacheKind::Picture, name); }
    // Codes are posted, not sent, so they show up only after messages are pumped; tests pump
    // before reading them.
    std::vector<WPARAM> Codes() { return main_->Codes(); }

    std::unique_ptr<orvo::test::MainWindowRecorder> main_;
};

TEST_F(LyricsServicesTest, IndexSearchSendsHexFormsAndEachHitDownloadsItsLyrics) {
    ASSERT_TRUE(server_->AddIndexEntry("123", "X&Y", "Song", "[00:01.00]first"));
    // The second entry has a non-ASCII artist and title, so its hit must come back in code-page
    // form and is compared through Ansi.
    ASSERT_TRUE(server_->AddIndexEntry("4711", "周", "歌", "[00:02.00]second"));
    FlowInputs inputs;
    inputs.search_artist = "A B";
    inputs.search_title = "C.D";
    const LyricsSearchOutcome outcome = RunLyricsSearch(inputs);
    ASSERT_TRUE(outcome.answered);
    ASSERT_EQ(outcome.hits.size(), 2u);
    EXPECT_EQ(outcome.hits[0].artist, "X&Y");
    EXPECT_EQ(outcome.hits[0].title, "Song");
    EXPECT_EQ(outcome.hits[1].artist, Ansi("周"));
    // Each download address carries the entry id and a code computed from that id over the artist
    // followed by the title. Here that is 123 over the seven bytes of "X&YSong". The server
    // answers lyrics only when the code matches.
    EXPECT_EQ(outcome.hits[0].url,
              server_->Base() + "/dll/lyricsvr.dll?dl?Id=123&Code=" +
                  std::to_string(LyricsRequestCode(123, std::span(reinterpret_cast<const uint8_t*>("X&YSong"), 7))));
    std::string artist, title, url;
    // GetLyricsResult counts hits from 1: with two hits, 2 is the last valid index, and both 0 and
    // 3 are refused.
    ASSERT_TRUE(GetLyricsResult(2, &artist, &title, &url));
    EXPECT_EQ(title, Ansi("歌"));
    EXPECT_EQ(url, outcome.hits[1].url);
    EXPECT_FALSE(GetLyricsResult(3, &artist, &title, &url));
    EXPECT_FALSE(GetLyricsResult(0, &artist, &title, &url));
    EXPECT_EQ(LyricsSearchResults(), outcome.hits);

    EXPECT_EQ(HttpRequest(outcome.hits[0].url), "[00:01.00]first");
    EXPECT_EQ(HttpRequest(outcome.hits[1].url), "[00:02.00]second");
    // Appending a digit changes the code, so the server answers its error page instead of the
    // lyrics.
    EXPECT_EQ(HttpRequest(outcome.hits[1].url + "1"), "<html><body>Error: wrong code</body></html>");
    const auto requests = server_->Requests();
    ASSERT_GE(requests.size(), 1u);
    // Per this line, "A B" and "C.D" go out without the space and the dot, each remaining
    // character as four hex digits (A as 4100).
    EXPECT_EQ(RequestLine(requests[0]), "GET /dll/lyricsvr.dll?sh?Artist=41004200&Title=43004400&Flags=2 HTTP/1.1");
}

TEST_F(LyricsServicesTest, IndexSearchWithoutHitsOrWithoutAnswer) {
    FlowInputs inputs;
    inputs.search_title = "Song";
    LyricsSearchOutcome outcome = RunLyricsSearch(inputs);  // the stand-in knows no entries
    // answered stays true for an empty hit list; it turns false only when no answer arrives.
    EXPECT_TRUE(outcome.answered);
    EXPECT_TRUE(outcome.hits.empty());

    // Nothing listens on port 1 of the loopback address, so the request fails and the search is
    // not answered.
    orvo::test::WriteServiceSettings("http://127.0.0.1:1", "", "");
    outcome = RunLyricsSearch(inputs);
    EXPECT_FALSE(outcome.answered);

    // Empty, non-http, with a path, with a space, or without a scheme: each setting is refused
    // before any request is made, so the cleared log stays empty.
    for (const char* bad : {"", "ftp://127.0.0.1", "http://127.0.0.1/path", "http://a b", "127.0.0.1"}) {
        server_->ClearLog();
        orvo::test::WriteServiceSettings(bad, "", "");
        outcome = RunLyricsSearch(inputs);
        EXPECT_FALSE(outcome.answered) << bad;
        EXPECT_TRUE(server_->Requests().empty()) << bad;
    }
}

TEST_F(LyricsServicesTest, PortraitIsFetchedAtItsLargeAddressAndCachedSwapped) {
    const std::string png = Png(0xFF204080u);
    ASSERT_TRUE(server_->AddPicture("周 Z", "a.png", png));
    FlowInputs inputs;
    inputs.tag_info.artist = Ansi("周 Z");  // SearchArtist empty: the tag artist
    // Saved means the picture came from the service, as opposed to SavedFromTags.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::Saved);
    EXPECT_EQ(FileBytes(AlbumPath(Ansi("周 Z"))), Swapped(png));
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return !Codes().empty(); }));
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{200201}));
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The code-page artist goes out as percent-escaped UTF-8, with the space as %20. The answer
    // names the picture file, which is then fetched under /pic/480/ as a second request.
    EXPECT_EQ(RequestLine(requests[0]),
              "GET /new/app/i/yueku.php?singer=%E5%91%A8%20Z&cmd=104&type=softhead&size=120 HTTP/1.1");
    EXPECT_EQ(RequestLine(requests[1]), "GET /pic/480/a.png HTTP/1.0");
}

TEST_F(LyricsServicesTest, PortraitFallsBackToTheTagPictureOnlyWithoutAnAddress) {
    const std::string tag_png = Png(0xFF00FF00u);
    FlowInputs inputs;
    inputs.search_artist = "Nobody";
    // With no picture entry for the artist and no tag picture, nothing is stored.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NothingFound);
    inputs.tag_info.picture = TagBytesOf(tag_png);
    // The tag picture is used only when the service knows no address; the rest of the test shows
    // that a known address which fails does not fall back to it.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::SavedFromTags);
    EXPECT_EQ(FileBytes(AlbumPath("Nobody")), Swapped(tag_png));

    // An address whose download fails stores nothing, the tag picture included.
    ASSERT_TRUE(server_->AddPicture("Gone", "gone.png", Png(1)));
    StandinAnswer missing;
    missing.status = 404;
    missing.body = "<html>404</html>";
    ASSERT_TRUE(server_->Route("/pic/480/gone.png", missing));
    inputs.search_artist = "Gone";
    // A 404 with a body gives NotPicture because the received bytes are judged as an image; the
    // same 404 with an empty body gives NoAnswer instead.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NotPicture);  // the 404 page is no image
    missing.body.clear();
    ASSERT_TRUE(server_->Route("/pic/480/gone.png", missing));
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NoAnswer);
    EXPECT_EQ(FileBytes(AlbumPath("Gone")), "<missing>");

    // A tag "picture" that is no image is not cached either; no service at all: the tags alone.
    orvo::test::WriteServiceSettings("", "", "");
    // With no service set, only the tags are consulted: text bytes give NotPicture, and no picture
    // gives NoAnswer.
    inputs.search_artist = "Text";
    inputs.tag_info.picture = TagBytesOf("just text");
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NotPicture);
    inputs.tag_info.picture = nullptr;
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NoAnswer);
    EXPECT_EQ(FileBytes(AlbumPath("Text")), "<missing>");
    // Each was posted before its check ended (nothing was stored for these artists); the refused ones
    // were never put in place.
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return Codes().size() >= 3; }));
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{200201, 200201, 200201}));
}

TEST_F(LyricsServicesTest, APictureThatIsNoImageKeepsTheOldCacheFile) {
    ASSERT_TRUE(server_->AddPicture("Band", "b.png", "<html>error</html>"));
    // The old cache file is written raw; a fetch whose bytes are no image must leave it untouched.
    ASSERT_TRUE(orvo::file::WriteWholeFile(AlbumPath("Band"), "old picture"));
    FlowInputs inputs;
    inputs.search_artist = "Band";
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NotPicture);
    EXPECT_EQ(FileBytes(AlbumPath("Band")), "old picture");
    // One pump delivers anything already posted; an empty list shows that keeping the old file
    // posts nothing.
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(Codes().empty());
}

// What saves of ended companions left is removed at the next save: the picture under check, the
// temporary file of a write whose process no longer runs, a refused picture put in place. What a live
// writer holds (its temporary file, named with its process id) and a user's own files of look-alike
// names stay.
TEST_F(LyricsServicesTest, ARefusedOrUnfinishedSaveLeavesNothingAndLiveOrUsersFilesStay) {
    namespace fs = std::filesystem;
    const fs::path album = fs::path(Folder()) / "Album";
    // Sorted names in Album, so they compare with the sorted expectation regardless of directory
    // order.
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(album)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // A process id that no longer runs: a child that has ended and been waited for.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // Both follow the writer's pattern of a leading dot, the cache name, a process id, a hex
    // suffix and .tmp; only the ended writer's file may be removed.
    const std::string ended_temp = "..Other.orvo.checking." + std::to_string(dead) + "-0123456789abcdef.tmp";
    const std::string live_temp = ".Live.orvo." + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    // Look-alike names that fall short of the writer's patterns, so cleanup must leave them.
    const std::vector<std::string> users = {".x.checking", ".x.0123456789abcdef.tmp", ".notes", "x.orvo.checking"};

    orvo::test::WriteServiceSettings("", "", "");
    const std::string refused = "<html>error</html>";
    ASSERT_TRUE(orvo::file::WriteWholeFile(PictureUnderCheckPath(Folder(), "Other"), "left"));
    std::ofstream((album / ended_temp).string()) << "le";
    std::ofstream((album / live_temp).string()) << "being written";
    for (const std::string& name : users) std::ofstream((album / name).string()) << "the user's";
    // A stored Band file whose unswapped bytes are no image is a refused picture put in place, and
    // the next save removes it.
    ASSERT_TRUE(orvo::file::WriteWholeFile(AlbumPath("Band"), Swapped(refused)));
    std::vector<std::string> stay = users;
    stay.push_back(live_temp);
    std::sort(stay.begin(), stay.end());

    FlowInputs inputs;
    inputs.search_artist = "Band";
    inputs.tag_info.picture = TagBytesOf(refused);
    // Even a refused save runs the cleanup: the under-check file, the ended temporary file and the
    // refused Band file go, leaving only the user's files and the live temporary file.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NotPicture);
    EXPECT_EQ(files(), stay);
    inputs.search_artist = "New";
    // A refused picture for an artist with nothing stored adds no file.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::NotPicture);
    EXPECT_EQ(files(), stay);

    const std::string png = Png(0xFF336699u);
    inputs.tag_info.picture = TagBytesOf(png);
    // A real PNG adds exactly one file, New.orvo, holding the swapped bytes.
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::SavedFromTags);
    stay.push_back("New.orvo");
    std::sort(stay.begin(), stay.end());
    EXPECT_EQ(files(), stay);
    EXPECT_EQ(FileBytes(AlbumPath("New")), Swapped(png));
}

// A link at a cache file's name is replaced by the file, never written through: the file it names keeps
// its bytes, whether the link names a file (a stored picture, replaced once checked) or nothing (a new
// one, written under check first). Lyrics are written the same way.
TEST_F(LyricsServicesTest, ALinkAtACacheNameIsReplacedAndWhatItNamesIsKept) {
    namespace fs = std::filesystem;
    const fs::path root(Folder());
    const fs::path mine = root / "mine.txt";
    const std::string png = Png(0xFF445566u);
    orvo::test::WriteServiceSettings("", "", "");
    struct Case {
        const char* name;
        bool names_a_file;
    };
    // Each case starts from emptied folders, with mine.txt present only when the link should name
    // a file.
    for (const Case c : {Case{"a file", true}, Case{"nothing", false}}) {
        SCOPED_TRACE(c.name);
        orvo::test::EmptyCacheFolders();
        fs::remove(mine);
        if (c.names_a_file) std::ofstream(mine.string()) << "the user's own";
        // The links sit at the cache names themselves: Band.orvo in Album and Song.lrc in Lrc.
        fs::create_symlink(mine, root / "Album" / "Band.orvo");
        fs::create_symlink(mine, root / "Lrc" / "Song.lrc");
        FlowInputs inputs;
        inputs.search_artist = "Band";
        inputs.tag_info.picture = TagBytesOf(png);
        EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::SavedFromTags);
        EXPECT_EQ(SaveLyricsAndNotify("Song", "[00:01]x"), FetchOutcome::Saved);
        for (const fs::path& cache : {root / "Album" / "Band.orvo", root / "Lrc" / "Song.lrc"}) {
            EXPECT_FALSE(fs::is_symlink(cache)) << cache;
            EXPECT_TRUE(fs::is_regular_file(cache)) << cache;
        }
        EXPECT_EQ(FileBytes(AlbumPath("Band")), Swapped(png));
        EXPECT_EQ(FileBytes(LrcPath("Song")), "[00:01]x");
        // A dangling link must not lead the save to create mine.txt through it.
        EXPECT_EQ(fs::exists(mine), c.names_a_file);
        EXPECT_EQ(FileBytes(mine.string()), c.names_a_file ? "the user's own" : "<missing>");
    }
    // mine.txt lies outside the cache folders, so it is removed here.
    fs::remove(mine);
}

// A folder, or a link to one, at the under-check name does not stop the saves: that step is passed over
// and the folder stays as it is.
TEST_F(LyricsServicesTest, AFolderAtTheUnderCheckNameIsPassedOver) {
    namespace fs = std::filesystem;
    const fs::path album = fs::path(Folder()) / "Album";
    orvo::test::WriteServiceSettings("", "", "");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a folder" : "a folder");
        orvo::test::EmptyCacheFolders();
        // The under-check name for Band's picture: a leading dot, the cache name and .checking.
        const fs::path under_check = album / ".Band.orvo.checking";
        if (linked) {
            fs::create_directory(album / "kept");
            // The link case points at a real folder, kept, so the under-check name is a link to a
            // directory.
            fs::create_directory_symlink(album / "kept", under_check);
        } else {
            fs::create_directory(under_check);
        }
        // Two saves in a row with different colours show that the second replaces the first even
        // though the under-check step is blocked.
        for (const uint32_t colour : {0xFF102030u, 0xFF405060u}) {
            const std::string png = Png(colour);
            FlowInputs inputs;
            inputs.search_artist = "Band";
            inputs.tag_info.picture = TagBytesOf(png);
            EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::SavedFromTags);
            EXPECT_EQ(FileBytes(AlbumPath("Band")), Swapped(png));
        }
        // Neither save removed or replaced the folder or the link.
        EXPECT_TRUE(fs::is_directory(under_check));
        EXPECT_EQ(fs::is_symlink(under_check), linked);
    }
}

// Two companions (two processes, as two logins on one program folder start them) saving the same artists
// at once: every save of both is saved, and nothing but the pictures is left.
TEST_F(LyricsServicesTest, TwoCompanionsSavingTheSameArtistsAtOnceEachSucceed) {
    namespace fs = std::filesystem;
    const fs::path root(Folder());
    const fs::path album = root / "Album";
    const fs::path picture = root / "picture.png";
    const fs::path go = root / "go";
    fs::remove(go);
    const std::string png = Png(0xFF778899u);
    // Both savers read this one PNG, so every stored picture must equal its swapped bytes.
    std::ofstream(picture.string(), std::ios::binary) << png;
    constexpr int kArtists = 40;
    // One deadline covers both getting ready and ending, so a hung saver fails the test instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Neither finds this test's windows: each gets a runtime folder of its own.
    std::vector<pid_t> savers;
    std::vector<fs::path> ready;
    for (int i = 0; i < 2; ++i) {
        // Each saver gets its own runtime folder, private to the owner, so it cannot find the
        // test's windows through a shared one.
        const fs::path runtime = root / ("run" + std::to_string(i));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ready.push_back(root / ("ready" + std::to_string(i)));
        fs::remove(ready.back());
        // The arguments are the program folder, the picture, the file the saver creates when
        // ready, the file that tells it to start, and the artist count.
        std::vector<std::string> texts = {PORTRAIT_SAVER_PATH,   root.string(), picture.string(),
                                          ready.back().string(), go.string(),   std::to_string(kArtists)};
        std::vector<std::string> env_texts = {"XDG_RUNTIME_DIR=" + runtime.string()};
        // Any inherited XDG_RUNTIME_DIR is dropped, so the one set above is the only one.
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string_view(*e).substr(0, 16) != "XDG_RUNTIME_DIR=") env_texts.emplace_back(*e);
        }
        std::vector<char*> args, env;
        for (std::string& t : texts) args.push_back(t.data());
        for (std::string& t : env_texts) env.push_back(t.data());
        // argv and envp must end with a null pointer; the pointers refer into texts and env_texts,
        // which live until the spawn returns.
        args.push_back(nullptr);
        env.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, PORTRAIT_SAVER_PATH, nullptr, nullptr, args.data(), env.data()), 0);
        savers.push_back(pid);
    }
    // Both start their saves together, once both are ready.
    while (!fs::exists(ready[0]) || !fs::exists(ready[1])) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the savers did not get ready";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::ofstream(go.string()) << "go";
    for (const pid_t pid : savers) {
        int status = -1;
        // WNOHANG lets the loop check the deadline; on time-out the saver is killed and reaped so
        // it does not outlive the test.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                (void)::waitpid(pid, &status, 0);
                ADD_FAILURE() << "a saver did not end within 60 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A saver passes only by exiting normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saver status " << status;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(album)) names.push_back(entry.path().filename().string());
    // Exactly 40 names means one picture per artist, Band0 to Band39, with no temporary or
    // under-check file left by either saver.
    EXPECT_EQ(names.size(), static_cast<size_t>(kArtists));
    for (int i = 0; i < kArtists; ++i) {
        EXPECT_EQ(FileBytes(AlbumPath("Band" + std::to_string(i))), Swapped(png)) << i;
    }
    // Removes everything this test made in the program folder, so later tests find it as before.
    for (const char* made : {"picture.png", "go", "ready0", "ready1", "run0", "run1"}) fs::remove_all(root / made);
}

TEST_F(LyricsServicesTest, NamesWithSlashesAndDotsStayInsideTheirFolder) {
    const std::string png = Png(0xFF123456u);
    // These names would climb out of a folder, name a subfolder, or be hidden; each must still
    // save under its own name inside Album and Lrc.
    for (const char* artist : {"../x", "AC/DC", "..", "a\\b", ".hidden"}) {
        FlowInputs inputs;
        inputs.search_artist = artist;
        inputs.tag_info.picture = TagBytesOf(png);
        orvo::test::WriteServiceSettings("", "", "");
        EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::SavedFromTags) << artist;
        EXPECT_EQ(FileBytes(AlbumPath(artist)), Swapped(png)) << artist;
        EXPECT_EQ(SaveLyricsAndNotify(artist, "[00:01]x"), FetchOutcome::Saved) << artist;
        EXPECT_EQ(FileBytes(LrcPath(artist)), "[00:01]x") << artist;
    }
    size_t files = 0;
    // Every regular file outside config must sit directly in Album or Lrc. Five names, each with a
    // picture and a lyrics file, make 10.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
        if (!entry.is_regular_file()) continue;
        const std::string parent = entry.path().parent_path().filename().string();
        if (parent == "config") continue;
        EXPECT_TRUE(parent == "Album" || parent == "Lrc") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 10u);
    // "../x" must not have produced x.orvo beside the cache folders.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Folder()) / "x.orvo"));
}

TEST_F(LyricsServicesTest, SilentFetchWalksTheSitesThreePagesWithItsCookie) {
    // The lyrics are given in code-page bytes and must be saved unchanged.
    const std::string lyrics = "[00:01.00]" + Ansi("歌词");
    ASSERT_TRUE(server_->AddSiteEntry("4711", "Band", "Song", lyrics));
    FlowInputs inputs;
    inputs.search_title = "Song";
    inputs.search_artist = "Band";
    // The cache file is named after current_song_name, not after the search fields.
    inputs.current_song_name = "Band - Song";
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::Saved);
    EXPECT_EQ(FileBytes(Folder() + "\\Lrc\\Band - Song.lrc"), lyrics);
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return !Codes().empty(); }));
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{200200}));
    const auto requests = server_->Requests();
    // Exactly three requests: the search form post, the lyrics page by id, and the download post.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestLine(requests[0]), "POST /souge1.asp HTTP/1.1");
    EXPECT_EQ(RequestBody(requests[0]), "gm=Song&gs=Band");
    EXPECT_EQ(RequestLine(requests[1]), "GET /lrc/geci.asp?id=4711 HTTP/1.1");
    // The second request carries the session cookie set by the search answer; find allows other
    // cookies beside it.
    EXPECT_NE(HeaderValue(requests[1], "Cookie").find("ORVOSESSION=s4711"), std::string::npos);
    EXPECT_EQ(RequestLine(requests[2]), "POST /downlrc.asp HTTP/1.1");
    EXPECT_EQ(RequestBody(requests[2]), "id_gc=4711");
}

TEST_F(LyricsServicesTest, SilentFetchSendsFormTextsAsDataAndOnlyTheTitleWithoutArtist) {
    // The title holds every character that form encoding must escape, plus one non-ASCII
    // character.
    const char* title = "A&B=C%D+E 周";
    ASSERT_TRUE(server_->AddSiteEntry("9", "", title, "[01:00]ok"));
    FlowInputs inputs;
    inputs.search_title = Ansi(title);
    inputs.current_song_name = "odd";
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::Saved);
    const auto requests = server_->Requests();
    ASSERT_GE(requests.size(), 1u);
    // With no artist, only gm is sent. Its 29 bytes are gm= (3), five letters (5), five three-byte
    // escapes for & = % + and space (15), and the two code-page bytes of the last character as two
    // escapes (6).
    EXPECT_EQ(RequestBody(requests[0]), "gm=A%26B%3DC%25D%2BE%20%D6%DC");
    EXPECT_EQ(HeaderValue(requests[0], "Content-Length"), "29");
}

TEST_F(LyricsServicesTest, SilentFetchFallsBackToTheTagsOnlyWithoutAResultRow) {
    FlowInputs inputs;
    inputs.search_title = "Unknown";
    inputs.current_song_name = "song";
    // With no result row, nothing is saved; the tags hold no lyrics yet.
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::NothingFound);
    EXPECT_EQ(FileBytes(LrcPath("song")), "<missing>");
    inputs.tag_info.lyrics = "the user's own text";
    // Tag lyrics are saved as they stand, even without a time tag.
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::SavedFromTags);
    EXPECT_EQ(FileBytes(LrcPath("song")), "the user's own text");

    // A result row without a link, a link off the site, a page without id_gc: nothing saved.
    const std::string row = std::string(34, ' ') + "</TR>";
    struct Case {
        std::string search_page;
        std::string second_page;
    };
    // Four pages that reach no lyrics: a second row without a link, a link to another host with
    // and without a scheme, and an on-site link whose page has no id_gc field.
    const Case cases[] = {
        {"<TR>" + row + "<TR>no link" + row, ""},
        {"<TR>" + row + "<TR>   <a href=\"//evil.test/x\">" + row, ""},
        {"<TR>" + row + "<TR>   <a href=\"http://evil.test/x\">" + row, ""},
        {"<TR>" + row + "<TR>   <a href=\"/lrc/p.asp\">" + row, "<html>no value here</html>"},
    };
    for (const Case& c : cases) {
        StandinAnswer search;
        search.body = c.search_page;
        ASSERT_TRUE(server_->Route("/souge1.asp", search));
        StandinAnswer second;
        second.body = c.second_page;
        ASSERT_TRUE(server_->Route("/lrc/p.asp", second));
        // A song name with no stored file, so any save would show up as a new file.
        inputs.current_song_name = "none";
        EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::NothingFound) << c.search_page;
        EXPECT_EQ(FileBytes(LrcPath("none")), "<missing>");
    }
    orvo::test::PumpMessagesOnce();
    // Only one code is posted, for the save from the tags; none of the refused pages posts
    // anything.
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{200200}));  // only the tags' lyrics
}

TEST_F(LyricsServicesTest, SilentFetchSavesOnlyA2xxLyricsAnswerAndKeepsTheOldLyrics) {
    ASSERT_TRUE(server_->AddSiteEntry("5", "", "Song", "[00:01]new"));
    ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("song"), "[00:01]old"));
    FlowInputs inputs;
    inputs.search_title = "Song";
    inputs.current_song_name = "song";
    const std::string error_page = "[2026-12-14 19:00:00] Internal Server Error\n[00:01.00]lyrics-looking";
    // Timed lines one byte longer than the lyrics view reads.
    std::string over_cap;
    while (over_cap.size() <= kMaxLyricsBytes) over_cap += "[00:01.00]la\n";
    over_cap.resize(kMaxLyricsBytes + 1);
    struct Case {
        const char* path;  // the page that answers so
        int status;
        std::string body;
        FetchOutcome outcome;
        const char* reason;  // in the log line
    };
    // The 302 has no redirect target, so it fails on status. The 200 answers fail on content: no
    // leading time tag, or over the cap. The 503 lyrics page fails even though its body holds
    // id_gc.
    const Case cases[] = {
        {"/downlrc.asp", 404, error_page, FetchOutcome::ErrorStatus, "status 404"},
        {"/downlrc.asp", 500, error_page, FetchOutcome::ErrorStatus, "status 500"},
        {"/downlrc.asp", 302, "[00:01]moved", FetchOutcome::ErrorStatus, "status 302"},  // nowhere to go
        {"/downlrc.asp", 200, "[2026-12-14 19:00:00] Internal Server Error", FetchOutcome::NotLyrics, "time tag"},
        {"/downlrc.asp", 200, "<html><body>Server error</body></html>", FetchOutcome::NotLyrics, "time tag"},
        {"/downlrc.asp", 200, over_cap, FetchOutcome::NotLyrics,
         "4194305 bytes of lyrics are over the 4194304-byte cap"},
        {"/lrc/geci.asp", 503, "<input name=\"id_gc\" value=\"5\">", FetchOutcome::ErrorStatus, "status 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status));
        // Each case captures its own log and expects exactly one line naming both the failing
        // address and the reason.
        orvo::test::LogCapture log;
        StandinAnswer answer;
        answer.status = c.status;
        answer.body = c.body;
        ASSERT_TRUE(server_->Route(c.path, answer));
        EXPECT_EQ(FetchLyricsSilently(inputs), c.outcome);
        EXPECT_EQ(FileBytes(LrcPath("song")), "[00:01]old");
        EXPECT_EQ(log.LinesWith({server_->Base() + c.path, c.reason}).size(), 1u);
        // Unrouting restores the site's own answer for that page before the next case.
        ASSERT_TRUE(server_->Unroute(c.path));
    }

    // The held answer is never sent, so the fetch ends at the time-out with NoAnswer.
    orvo::testing::SetInetTimeoutsForTesting(2000, 300);  // a held answer ends with the time-out
    StandinAnswer held;
    held.hold = "held";
    ASSERT_TRUE(server_->Route("/downlrc.asp", held));
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::NoAnswer);
    // Releasing afterwards frees the server's held request so it cannot block later tests.
    ASSERT_TRUE(server_->Release("held"));
    EXPECT_EQ(FileBytes(LrcPath("song")), "[00:01]old");
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(Codes().empty());
}

TEST_F(LyricsServicesTest, SilentFetchSavesUtf16LyricsAsReceived) {
    std::string utf16 = "\xFF\xFE";
    // A little-endian byte-order mark, then each ASCII character followed by a zero byte.
    for (char c : std::string("[00:01.00]x\r\n")) utf16 += std::string{c, '\0'};
    ASSERT_TRUE(server_->AddSiteEntry("6", "", "Wide", utf16));
    FlowInputs inputs;
    inputs.search_title = "Wide";
    inputs.current_song_name = "wide";
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::Saved);
    // Saved byte for byte, with no conversion to the code page.
    EXPECT_EQ(FileBytes(LrcPath("wide")), utf16);
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return Codes().size() == 1; }));
}

TEST_F(LyricsServicesTest, SilentFetchFollowsARedirectedSearch) {
    ASSERT_TRUE(server_->AddSiteEntry("7", "", "Moved", "[00:01]found"));
    const std::string row = std::string(34, ' ') + "</TR>";
    StandinAnswer results;
    // The redirect target sets the session cookie the lyrics page needs and lists a row linking to
    // entry 7.
    results.headers = {{"Set-Cookie", "ORVOSESSION=s4711; path=/"}};
    results.body = "<TR>" + row + "<TR>   <a href=\"/lrc/geci.asp?id=7\">" + row;
    ASSERT_TRUE(server_->Route("/results", results));
    FlowInputs inputs;
    inputs.search_title = "Moved";
    inputs.current_song_name = "moved";
    orvo::testing::SetInetTimeoutsForTesting(2000, 5000);  // a follow-up that waits for a body fails
    struct Case {
        int code;
        const char* follow_up;  // its request line
        bool body;
    };
    // 301, 302 and 303 are followed with a GET and no body; 307 and 308 repeat the POST with its
    // 8-byte body "gm=Moved".
    for (const Case c : {Case{301, "GET /results HTTP/1.1", false},
                         {302, "GET /results HTTP/1.1", false},
                         {303, "GET /results HTTP/1.1", false},
                         {307, "POST /results HTTP/1.1", true},
                         {308, "POST /results HTTP/1.1", true}}) {
        SCOPED_TRACE(c.code);
        // Each case starts from empty caches and an empty log, so request 1 is the follow-up.
        orvo::test::EmptyCacheFolders();
        ASSERT_TRUE(server_->ClearLog());
        StandinAnswer moved;
        moved.status = c.code;
        moved.redirect = server_->Base() + "/results";
        ASSERT_TRUE(server_->Route("/souge1.asp", moved));
        EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::Saved);
        EXPECT_EQ(FileBytes(LrcPath("moved")), "[00:01]found");
        const auto requests = server_->Requests();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(RequestLine(requests[1]), c.follow_up);
        EXPECT_EQ(RequestBody(requests[1]), c.body ? "gm=Moved" : "");
        EXPECT_EQ(HeaderValue(requests[1], "Content-Length"), c.body ? "8" : "");
        EXPECT_EQ(HeaderValue(requests[1], "Content-Type"), c.body ? "application/x-www-form-urlencoded" : "");
    }
}

TEST_F(LyricsServicesTest, AFailedWriteKeepsTheOldFileAndPostsNothing) {
    ASSERT_TRUE(server_->AddSiteEntry("5", "", "Song", "[00:01]new"));
    ASSERT_TRUE(orvo::file::WriteWholeFile(LrcPath("song"), "[00:01]old"));
    FlowInputs inputs;
    inputs.search_title = "Song";
    inputs.current_song_name = "song";
    const std::string lrc = Folder() + "/Lrc";
    // Lrc becomes read and execute only for the owner, so the save's write fails while the old
    // file stays readable.
    std::filesystem::permissions(lrc, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Rights that write anyway, such as root's, would defeat the check, so the folder is restored
    // and the test is skipped.
    if (access(lrc.c_str(), W_OK) == 0) {
        std::filesystem::permissions(lrc, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "running with rights that ignore a read-only folder";
    }
    EXPECT_EQ(FetchLyricsSilently(inputs), FetchOutcome::WriteFailed);
    // Rights are restored before reading, so the checks and later tests can use the folder.
    std::filesystem::permissions(lrc, std::filesystem::perms::owner_all);
    EXPECT_EQ(FileBytes(LrcPath("song")), "[00:01]old");
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(Codes().empty());
}

TEST_F(LyricsServicesTest, AMissingFolderFailsTheWrite) {
    const std::filesystem::path album = std::filesystem::path(Folder()) / "Album";
    // Without Album the save cannot write, and it does not create the folder.
    std::filesystem::remove_all(album);
    FlowInputs inputs;
    inputs.search_artist = "Band";
    inputs.tag_info.picture = TagBytesOf(Png(0xFF000000u));
    orvo::test::WriteServiceSettings("", "", "");
    EXPECT_EQ(FetchArtistPortrait(inputs), FetchOutcome::WriteFailed);
    // Recreated so later tests find Album as before.
    std::filesystem::create_directories(album);
    orvo::test::PumpMessagesOnce();
    EXPECT_TRUE(Codes().empty());
}

TEST_F(LyricsServicesTest, TwoSilentFetchesAtOnceEachSaveTheirOwnFileOnWorkerThreads) {
    ASSERT_TRUE(server_->AddSiteEntry("1", "", "One", "[00:01]one"));
    ASSERT_TRUE(server_->AddSiteEntry("2", "", "Two", "[00:02]two"));
    std::vector<FetchOutcome> outcomes;
    std::vector<DWORD> threads;
    for (const char* title : {"One", "Two"}) {
        FlowInputs inputs;
        inputs.search_title = title;
        inputs.current_song_name = std::string("song ") + title;
        // Both callbacks append to the same two vectors; the check below shows they ran on the
        // test thread.
        ASSERT_TRUE(StartSilentLyricsFetch(inputs, [&](FetchOutcome o) {
            outcomes.push_back(o);
            threads.push_back(GetCurrentThreadId());
        }));
    }
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<FetchOutcome>{FetchOutcome::Saved, FetchOutcome::Saved}));
    // Outcomes are reported on the thread that pumps messages, here the test thread, not on the
    // workers.
    EXPECT_EQ(threads, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
    EXPECT_EQ(FileBytes(LrcPath("song One")), "[00:01]one");
    EXPECT_EQ(FileBytes(LrcPath("song Two")), "[00:02]two");
    // Each save also posts its code once.
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return Codes().size() == 2; }));
}

TEST_F(LyricsServicesTest, TheSearchAndThePortraitReportOnTheUiThread) {
    ASSERT_TRUE(server_->AddIndexEntry("1", "A", "T", "[00:01]x"));
    std::optional<LyricsSearchOutcome> search;
    std::optional<FetchOutcome> portrait;
    FlowInputs inputs;
    inputs.search_title = "T";
    // Nobody has no picture entry, so the portrait ends NothingFound while the search finds the
    // single index entry for T.
    inputs.search_artist = "Nobody";
    ASSERT_TRUE(StartLyricsSearch(inputs, [&](LyricsSearchOutcome o) { search = std::move(o); }));
    ASSERT_TRUE(StartArtistPortraitFetch(inputs, [&](FetchOutcome o) { portrait = o; }));
    // Both flows run at once, and their callbacks arrive only while this thread pumps.
    ASSERT_TRUE(orvo::test::PumpUntil([&] { return search && portrait; }));
    EXPECT_TRUE(search->answered);
    EXPECT_EQ(search->hits.size(), 1u);
    EXPECT_EQ(*portrait, FetchOutcome::NothingFound);
}

}  // namespace
