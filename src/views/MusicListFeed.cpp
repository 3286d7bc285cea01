/*
 * Collects rows and song references on the filler's thread and posts them to the UI thread in
 * batches. Before each post, Flush waits up to kFeedWaitMs for the previous batch's task to
 * finish. That task decrements the flow record's count and notifies, which releases the wait.
 */
#include "views/MusicListFeed.h"

#include <chrono>
#include <string>

#include "framework/UiTaskQueue.h"
#include "views/MusicListView.h"

MusicListFeed::~MusicListFeed() {
    Flush();
}

void MusicListFeed::AddRow(MusicListItem item) {
    m_rows.push_back(std::move(item));
    FlushWhenFull();
}

void MusicListFeed::AddSongRef(std::int32_t row, std::string_view path, std::int32_t id, std::int32_t rating) {
    m_refs.emplace_back(row, GroupSongRef{rating, std::string(path), id});
    FlushWhenFull();
}

void MusicListFeed::FlushWhenFull() {
    if (m_rows.size() + m_refs.size() >= kFeedBatchRows) Flush();
}

void MusicListFeed::Flush() {
    if (m_rows.empty() && m_refs.empty()) return;
    // A list that is gone would drop the batch anyway, so the pending items are discarded rather
    // than posted.
    if (m_list.expired()) {
        m_rows.clear();
        m_refs.clear();
        return;
    }
    // A moved-from feed has no flow record; one is made here.
    if (!m_flow) m_flow = std::make_shared<MusicListFeedFlow>();
    {
        std::unique_lock lock(m_flow->mutex);
        // The wait gives up after kFeedWaitMs even if a batch is still on its way, so in_flight
        // can then exceed 1.
        m_flow->taken.wait_for(lock, std::chrono::milliseconds(kFeedWaitMs), [this] { return m_flow->in_flight == 0; });
        ++m_flow->in_flight;
    }
    // The batch moves into the task: the filler keeps nothing the UI thread reads.
    UiTaskQueue::Post([list = m_list, flow = m_flow, serial = m_serial, rows = std::move(m_rows),
                       refs = std::move(m_refs)]() mutable {
        const std::shared_ptr<MusicListView*> target = list.lock();
        if (target && *target) (*target)->AppendBatch(serial, rows, refs);
        {
            std::lock_guard lock(flow->mutex);
            --flow->in_flight;
        }
        flow->taken.notify_all();
    });
    // The moved-from vectors are valid but unspecified; clearing them gives the next batch an
    // empty start.
    m_rows.clear();
    m_refs.clear();
}
