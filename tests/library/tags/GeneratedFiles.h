#pragma once
// The tagged audio files written by independent tools (ffmpeg, mutagen, metaflac) through
// make_tag_files.py. They are made once per build folder, on first use; a lock lets test
// processes that ctest runs side by side share one set.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/kernel/CodePage.h"

namespace orvo::tags::test {

class GeneratedFiles {
  public:
    // The folder holding the files (native path); empty when they could not be made.
    static const std::filesystem::path& Folder() {
        static const std::filesystem::path folder = Make();
        return folder;
    }
    // The code-page path of one generated file (`name` in UTF-8).
    static std::string Path(const std::string& name) { return cp::Utf8ToAnsi((Folder() / name).string()); }

  private:
    static std::filesystem::path Make() {
        const std::filesystem::path script =
            std::filesystem::path(ORVO_SOURCE_DIR) / "tests/library/tags/make_tag_files.py";
        const std::filesystem::path root = std::filesystem::path(ORVO_BINARY_DIR) / "tests/library/tags/generated";
        std::filesystem::create_directories(root);
        std::ifstream in(script, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The stamp names the script's content, so a changed script makes a new set.
        const std::string stamp = std::to_string(std::hash<std::string>{}(text.str()));
        const std::filesystem::path folder = root / stamp;

        const int lock = ::open((root / ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return {};
        std::filesystem::path result = folder;
        if (!std::filesystem::exists(folder / ".done")) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
            // The system's Python: it is the one the python3-mutagen package installs into.
            const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + folder.string() + "'";
            if (std::system(command.c_str()) == 0) {
                std::ofstream(folder / ".done") << "ok\n";
            } else {
                result.clear();
            }
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        return result;
    }
};

}  // namespace orvo::tags::test
