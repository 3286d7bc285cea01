// The tagdump tool run as a program on generated files.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GeneratedFiles.h"

namespace orvo::tags {
namespace {

// Holds the captured standard output of one tagdump run and its exit code, which stays -1 if popen
// fails or the tool does not exit normally.
struct ToolRun {
    std::string output;
    int status = -1;
};

ToolRun TagDump(const std::string& arguments) {
    // Standard error goes to /dev/null so only the field lines reach `output`; the binary sits
    // under ORVO_BINARY_DIR.
    const std::string command = std::string(ORVO_BINARY_DIR) + "/bin/tagdump " + arguments + " 2>/dev/null";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // pclose waits for the tool and returns its wait status, which WIFEXITED and WEXITSTATUS turn
    // into the exit code.
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Single quotes keep a generated name with spaces or Chinese characters as one shell argument.
std::string Quoted(const std::string& name) {
    return "'" + (test::GeneratedFiles::Folder() / name).string() + "'";
}

TEST(TagDump, PrintsEveryFieldAndThePicture) {
    ASSERT_FALSE(test::GeneratedFiles::Folder().empty());
    const ToolRun run = TagDump(Quoted("歌曲-仿東乗.flac"));
    EXPECT_EQ(run.status, 0);
    std::string lyrics;
    for (int i = 1; i <= 12; ++i) {
        lyrics += (i > 1 ? "\\n" : "") + ("第" + std::to_string(i) + "行 仿東乗 line " + std::to_string(i));
    }
    // Fields print one per line as name, tab, value, in this fixed order. Line breaks inside the
    // lyrics come out as the two characters backslash and n.
    const std::string expected =
        "artist\t歌手\ntitle\t仿東乗\nalbum\t专辑 FLAC\ncomment\t评论\ntrack\t5\ngenre\tBlues\n"
        "lyrics\t" +
        lyrics + "\nyear\t2016\n";
    ASSERT_GE(run.output.size(), expected.size());
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    EXPECT_EQ(run.output.substr(expected.size()),
              "picture\t69 bytes: 89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52\n");
}

TEST(TagDump, ExitStatus) {
    ASSERT_FALSE(test::GeneratedFiles::Folder().empty());
    EXPECT_EQ(TagDump("").status, 2);
    const ToolRun unknown = TagDump("notes.txt");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output,
              "artist\t\ntitle\t\nalbum\t\ncomment\t\ntrack\t\ngenre\t\nlyrics\t\nyear\t\npicture\t0 bytes\n");
    // Several files: each under its own "file" line; one unknown extension makes the status 1.
    const ToolRun two = TagDump(Quoted("mutagen.m4a") + " missing.mp3");
    // A missing file with a known extension is not an error, so the status stays 0. Only the
    // unknown extension in the next call makes it 1.
    EXPECT_EQ(two.status, 0);
    EXPECT_NE(
        two.output.find("file\t" + (test::GeneratedFiles::Folder() / "mutagen.m4a").string() + "\nartist\t歌手\n"),
        std::string::npos);
    EXPECT_NE(two.output.find("file\tmissing.mp3\nartist\t\n"), std::string::npos);
    EXPECT_EQ(TagDump(Quoted("mutagen.m4a") + " notes.txt").status, 1);
}

}  // namespace
}  // namespace orvo::tags
