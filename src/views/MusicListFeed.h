#pragma once
// MusicListFeed: how a filler on any thread (the start-up loading of the groups, an import, a reader of
// a large group) hands rows and song references to a MusicListView. The filler adds to the feed on its
// own thread; every kFeedBatchRows items, and at Flush, the batch is posted through UiTaskQueue to the
// UI thread, which appends it and lays the list out once. One batch at a time is on its way: the
// filler waits (a bounded while) until the UI thread has taken the previous one, so the UI thread's
// queue never fills with batches and it handles input and paints between them. A batch carries the
// serial number of its load: a list cleared or given a new load since drops it, and so does a list
// that no longer exists.
// Threads: made by MusicListView::BeginLoad on the UI thread, then used by one filler thread at a time.
// Shared with the UI thread: the weak link to the list (followed on the UI thread only) and the flow
// record, whose mutex guards its count of batches on their way.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "views/MusicListItem.h"

class MusicListView;

// Rows (or references) per batch: large enough that a 50,000-row load is a few dozen tasks, small
// enough that one append and layout stays far below a frame.
inline constexpr std::size_t kFeedBatchRows = 2000;
// Longest wait for the UI thread to take the previous batch (ms): a UI thread that is busy elsewhere
// (or waits for the filler) delays the load, it cannot stop it.
inline constexpr int kFeedWaitMs = 250;

// The batches of one feed on their way to the UI thread.
struct MusicListFeedFlow {
    std::mutex mutex;
    std::condition_variable taken;
    int in_flight = 0;
};

class MusicListFeed {
  public:
    MusicListFeed() = default;
    MusicListFeed(MusicListFeed&&) noexcept = default;
    MusicListFeed& operator=(MusicListFeed&&) noexcept = default;
    MusicListFeed(const MusicListFeed&) = delete;
    MusicListFeed& operator=(const MusicListFeed&) = delete;
    // Hands over what is left.
    ~MusicListFeed();

    // A row as AddItem takes it (in the group list: the table name as the title, nothing else).
    void AddRow(MusicListItem item);
    // A song reference for a group row (numbered as the list will number it when the batch arrives).
    void AddSongRef(std::int32_t row, std::string_view path, std::int32_t id, std::int32_t rating);
    // Posts what was added since the last batch (nothing when nothing was).
    void Flush();

  private:
    friend class MusicListView;
    MusicListFeed(std::weak_ptr<MusicListView*> list, std::uint64_t serial)
        : m_list(std::move(list)), m_serial(serial), m_flow(std::make_shared<MusicListFeedFlow>()) {}
    void FlushWhenFull();

    std::weak_ptr<MusicListView*> m_list;
    std::uint64_t m_serial = 0;
    std::shared_ptr<MusicListFeedFlow> m_flow;
    std::vector<MusicListItem> m_rows;
    std::vector<std::pair<std::int32_t, GroupSongRef>> m_refs;
};
