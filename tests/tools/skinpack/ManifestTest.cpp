/*
 * Writes manifest text to a per-process temporary folder and parses it with ReadManifest. The
 * folder holds a.svg and styles/hover.css, so source and style names can be checked against real
 * files. Each entry line has six '|'-separated fields: name, source, sizes, format, style and
 * description. '-' means none, and '#' comments and blank lines are skipped but still counted.
 * Errors name the line as ":N: " plus a message.
 */
#include "Manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using orvo::skinpack::Format;
using orvo::skinpack::ReadManifest;

namespace {

class ManifestFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running in parallel from sharing a folder.
        m_folder = fs::temp_directory_path() / ("skinpack-manifest-" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "styles");
        std::ofstream(m_folder / "a.svg") << "<svg/>";
        // The style file is empty; the tests only need it to exist.
        std::ofstream(m_folder / "styles" / "hover.css") << "";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Each call rewrites manifest.txt, so every case reads only the text it was given.
    std::optional<orvo::skinpack::Manifest> Read(const std::string& text, std::string& error) {
        std::ofstream(m_folder / "manifest.txt") << text;
        return ReadManifest(m_folder / "manifest.txt", error);
    }

    fs::path m_folder;
};

TEST_F(ManifestFile, ReadsEntriesAndSkipsComments) {
    std::string error;
    const auto manifest = Read(
        "# comment\n\n"
        "\\a\\b.png | a.svg | 30x25 | png | hover | a button\n"
        "  \\a\\c.ico | a.svg | 16x16, 32x32 | ico | - | an icon  \n"
        "\\a\\d.txt | a.svg | - | file | - | a text\n",
        error);
    ASSERT_TRUE(manifest) << error;
    ASSERT_EQ(manifest->entries.size(), 3u);
    const auto& button = manifest->entries[0];
    EXPECT_EQ(button.name, "\\a\\b.png");
    EXPECT_EQ(button.sizes[0].width, 30);
    EXPECT_EQ(button.sizes[0].height, 25);
    EXPECT_EQ(button.style, "hover");
    EXPECT_EQ(button.what, "a button");
    EXPECT_EQ(button.line, 3);
    EXPECT_EQ(manifest->entries[1].format, Format::Ico);
    EXPECT_EQ(manifest->entries[1].sizes.size(), 2u);
    EXPECT_EQ(manifest->entries[1].what, "an icon");
    // A '-' for sizes and style leaves both empty.
    EXPECT_TRUE(manifest->entries[2].sizes.empty());
    EXPECT_TRUE(manifest->entries[2].style.empty());
}

TEST_F(ManifestFile, RejectsMalformedLinesNamingTheLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Sizes must be nonzero and within bounds: 0 and 9999 fail. A png takes exactly one size, and
    // a file takes none. The source must exist in the folder, and a style must have a matching
    // styles/<name>.css.
    const Case cases[] = {
        {"\\a.png | a.svg | 1x1 | png | -", "expected 6 fields"},
        {"a.png | a.svg | 1x1 | png | - | x", "must start with a backslash"},
        {"\\a.png | a.svg | 1x | png | - | x", "bad size"},
        {"\\a.png | a.svg | 0x4 | png | - | x", "bad size"},
        {"\\a.png | a.svg | 9999x4 | png | - | x", "bad size"},
        {"\\a.png | a.svg | 1x1,2x2 | png | - | x", "one size expected"},
        {"\\a.png | a.svg | 1x1 | gif | - | x", "unknown format"},
        {"\\a.png | a.svg | 1x1 | file | - | x", "no size"},
        {"\\a.png | b.svg | 1x1 | png | - | x", "missing source"},
        {"\\a.png | a.svg | 1x1 | png | pressed | x", "missing style"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(std::string("# first\n") + c.line + "\n", error)) << c.line;
        EXPECT_NE(error.find(":2: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // A repeated entry name is refused even when its other fields differ.
    EXPECT_FALSE(Read("\\a.png | a.svg | 1x1 | png | - | x\n\\a.png | a.svg | 2x2 | png | - | y\n", error));
    EXPECT_NE(error.find("duplicate"), std::string::npos) << error;
}

}  // namespace
