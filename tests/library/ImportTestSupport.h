#pragma once
// Shared set-up of the group-table and import tests: the toolkit on the headless display with the
// UI-thread task queue, a keyed song database in a temporary program folder, and recording stand-ins
// for the views, headers, balloon, length probe and dialogs the library calls (LibraryServices).
// Every recorded call notes whether it came on the UI thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "library/LibraryServices.h"

namespace orvo::test {

// Starts the toolkit once per process (headless, manual clock) and attaches the task queue.
void StartImportTestEnvironment();

// Handles this thread's messages until done() or a deadline of several seconds; false on time-out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20));

struct FakeTile {
    std::string table;
    std::string album;
    std::string singer;
    std::optional<StoredPicture> cover;
    std::int32_t number = 0;
    std::vector<SongEntry> songs;
};

struct FakeGroup {
    std::string title;
    std::string table;
    std::vector<GroupSongRef> refs;
};

struct Balloon {
    std::string title;
    std::string text;
    std::int32_t kind = 0;
    bool operator==(const Balloon&) const = default;
};

// The views and the shell as the library sees them. Bind() fills GetLibraryServices(); the destructor
// empties it again.
class FakeViews {
  public:
    FakeViews();
    ~FakeViews();
    FakeViews(const FakeViews&) = delete;
    FakeViews& operator=(const FakeViews&) = delete;

    // A group row for an existing table (title from the cipher, as the view makes it).
    std::int32_t AddGroup(const std::string& table);

    std::vector<FakeGroup> groups;
    std::int32_t current = 0;
    std::vector<FakeTile> tiles;
    std::string album_header;
    std::map<std::int32_t, std::string> tabs;
    std::vector<Balloon> balloons;
    // Every call that changes something, in order ("AddSongRef 1 <path>", "Clear", ...).
    std::vector<std::string> changes;
    int calls_off_ui_thread = 0;

    // The length probe: seconds for every existing, non-empty file whose path is not in `unreadable`.
    double seconds = 180.0;
    std::vector<std::string> unreadable;
    // While set, the probe waits (up to several seconds) before it opens a file: a scan held mid-way.
    std::atomic<bool> hold{false};
    std::atomic<int> probes{0};

    // Dialog answers: the folder browser's folder, the open dialog's answer, and what they were asked.
    std::string folder_answer;
    OpenDialogAnswer open_answer;
    std::vector<std::string> dialog_titles;
    std::string last_filter;
    std::size_t last_buffer_size = 0;

  private:
    void Note(const std::string& change);
    void Checked();
};

// Opens SongDatabase on a keyed file in a temporary program folder; closes it and removes the folder
// at the end.
class SongDatabaseFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a group table for the display name (UTF-8) and a fake row for it; returns the row.
    std::int32_t MakeGroup(const char* utf8_name);
    // The rows of a table, each as its 15 texts.
    std::vector<std::vector<std::string>> Rows(const std::string& table);
    // Inserts a row with the given ID, path and album (code page 936).
    void InsertSong(const std::string& table, int id, const std::string& path, const std::string& album = "A",
                    const std::string& singer = "S", int rating = 0);

    std::string m_folder;  // the temporary program folder (native = ANSI for ASCII)
    FakeViews m_views;
};

}  // namespace orvo::test
