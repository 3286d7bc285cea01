/*
 * Runs the skinpack command through the shell, with its standard output and error sent to files in
 * a temporary folder of its own per test. It first builds an archive from the checked-in data
 * manifest, rendering SVGs with rsvg-convert. It then lists and extracts that archive, compares
 * each extracted file byte for byte with SkinArchive's record data, and decodes the images. Exit
 * status 0 means success, 1 a failed build, list or read, and 2 a bad command line. A failed build
 * must leave no archive behind. Extraction skips damaged records and unsafe names without failing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImageCodec.h"
#include "SkinBuild.h"
#include "framework/SkinArchive.h"
#include "framework/SkinPacking.h"
#include "platform/kernel/CodePage.h"

namespace fs = std::filesystem;

namespace {

// ORVO_SOURCE_DIR, SKINPACK_EXE and RSVG_CONVERT_EXE are macros defined outside these files.
const fs::path kData = fs::path(ORVO_SOURCE_DIR) / "tests" / "data" / "skinpack";

class SkinpackCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and the test name keep each test's folder apart.
        m_folder = fs::temp_directory_path() / ("skinpack-cli-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Runs skinpack with the arguments; its exit status, its standard output in `out`.
    int Run(const std::string& arguments, std::string* out = nullptr) {
        const fs::path output = m_folder / "stdout.txt";
        // Every path is single-quoted for the shell, so a path with spaces stays a single
        // argument.
        const std::string command = std::string("'") + SKINPACK_EXE + "' " + arguments + " > '" + output.string() +
                                    "' 2> '" + (m_folder / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        if (out) {
            std::ifstream in(output);
            *out = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // system() returns a wait status. A command killed by a signal yields -1 rather than an
        // exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

    fs::path m_folder;
};

TEST_F(SkinpackCommand, BuildListExtractRoundTrip) {
    const fs::path archive_path = m_folder / "index.skn";
    ASSERT_EQ(Run("build " + Quoted(kData / "manifest.txt") + " " + Quoted(archive_path) + " --rsvg-convert " +
                  Quoted(RSVG_CONVERT_EXE) + " --work " + Quoted(m_folder / "work")),
              0);

    std::string listing;
    ASSERT_EQ(Run("list " + Quoted(archive_path), &listing), 0);
    EXPECT_NE(listing.find("7 entries"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\\t\\滚动条_按下"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("damaged"), std::string::npos) << listing;

    ASSERT_EQ(Run("extract " + Quoted(archive_path) + " " + Quoted(m_folder / "out")), 0);
    SkinArchive archive;
    ASSERT_TRUE(archive.LoadFile(archive_path.string()));
    ASSERT_EQ(archive.Count(), 7);
    // Record indices run from 1 to Count().
    for (int i = 1; i <= archive.Count(); ++i) {
        const std::string name = orvo::cp::AnsiToUtf8(archive.RecordName({.index = i}));
        // The leading backslash is dropped and the rest turned into '/', which gives the path that
        // extract wrote for the record.
        std::string as_path = name.substr(1);
        std::replace(as_path.begin(), as_path.end(), '\\', '/');
        const auto extracted = orvo::skinpack::ReadFileBytes(m_folder / "out" / as_path);
        ASSERT_TRUE(extracted) << name;
        EXPECT_EQ(*extracted, archive.RecordData({.index = i})) << name;
    }

    const auto read = [&](const char* path) { return *orvo::skinpack::ReadFileBytes(m_folder / "out" / path); };
    const auto dot = orvo::skinpack::DecodePng(read("t/dot.png"));
    const auto hover = orvo::skinpack::DecodePng(read("t/dot_hover.png"));
    ASSERT_TRUE(dot && hover);
    EXPECT_EQ(dot->width, 8);
    EXPECT_EQ(dot->height, 6);
    // Pixel (4, 3) of the 8 x 6 image starts at byte (3 * 8 + 4) * 4 = 112.
    const size_t centre = (3 * 8 + 4) * 4;
    EXPECT_GT(dot->pixels[centre], 200);        // red without a style
    EXPECT_GT(hover->pixels[centre + 2], 200);  // blue with the hover style
    // This entry has no extension, yet its bytes still decode as a PNG.
    EXPECT_EQ(orvo::skinpack::DecodePng(read("t/滚动条_按下"))->width, 4);
    EXPECT_EQ(orvo::skinpack::DecodeJpeg(read("t/by.jpg"))->width, 16);
    const auto icons = orvo::skinpack::DecodeIco(read("t/app.ico"));
    ASSERT_TRUE(icons);
    ASSERT_EQ(icons->size(), 2u);
    EXPECT_EQ((*icons)[1].width, 32);
    const orvo::Bytes note = read("t/note.TXT");
    EXPECT_EQ(std::string(note.begin(), note.end()), "\xB8\xE8\xB4\xCA line\r\n");  // 歌词 in CP936
    // raw.bin holds dot.svg's bytes unchanged.
    EXPECT_EQ(read("t/raw.bin"), *orvo::skinpack::ReadFileBytes(kData / "dot.svg"));
}

TEST_F(SkinpackCommand, FailuresAreReportedByTheExitStatus) {
    // A file with a short text that is not a complete archive.
    std::ofstream(m_folder / "bad.skn") << "Quaboro_2015 but nothing after it";
    std::ofstream(m_folder / "bad-manifest.txt") << "\\x.png | missing.svg | 1x1 | png | - | nothing\n";
    EXPECT_EQ(Run("list " + Quoted(m_folder / "bad.skn")), 1);
    EXPECT_EQ(Run("list " + Quoted(m_folder / "missing.skn")), 1);
    EXPECT_EQ(Run("build " + Quoted(m_folder / "bad-manifest.txt") + " " + Quoted(m_folder / "x.skn")), 1);
    // A build refused over its manifest must not create the output.
    EXPECT_FALSE(fs::exists(m_folder / "x.skn"));
    EXPECT_EQ(Run("build " + Quoted(kData / "manifest.txt") + " " + Quoted(m_folder / "x.skn") +
                  " --rsvg-convert /nonexistent/rsvg-convert --work " + Quoted(m_folder / "work")),
              1);
    // A build whose rasteriser cannot run must also leave no output.
    EXPECT_FALSE(fs::exists(m_folder / "x.skn"));
    // An unknown command or a wrong argument count exits with 2, not 1.
    EXPECT_EQ(Run("frobnicate"), 2);
    EXPECT_EQ(Run("extract only-one-argument"), 2);
}

TEST_F(SkinpackCommand, ExtractSkipsDamagedRecordsAndUnsafeNames) {
    SkinArchive archive;
    const std::string text = "kept";
    const auto packed = orvo::skin::PackRecordData(orvo::Bytes(text.begin(), text.end()));
    // The same packed bytes are stored under a safe name and under one that climbs out with "..".
    archive.AddRecord("\\ok\\kept.txt", *packed);
    archive.AddRecord("\\..\\escaped.txt", *packed);
    // Three raw bytes that PackRecordData did not produce stand in as a damaged record.
    archive.AddRecord("\\ok\\damaged.txt", orvo::Bytes{1, 2, 3});
    std::string error;
    ASSERT_TRUE(orvo::skinpack::WriteFileAtomically(m_folder / "mixed.skn", archive.SaveBytes(), error));
    std::string out;
    ASSERT_EQ(Run("extract " + Quoted(m_folder / "mixed.skn") + " " + Quoted(m_folder / "out"), &out), 0);
    // The run still exits 0: the name that escapes and the damaged record are counted as skipped.
    EXPECT_NE(out.find("1 entries extracted, 2 skipped"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(m_folder / "out" / "ok" / "kept.txt"));
    // The name that escapes would land in the output folder's parent, so the check looks there.
    EXPECT_FALSE(fs::exists(m_folder / "escaped.txt"));
    EXPECT_FALSE(fs::exists(m_folder / "out" / "ok" / "damaged.txt"));
}

}  // namespace
