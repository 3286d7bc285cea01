/*
 * Decodes tile pictures on one detached worker thread, fed by a queue that Schedule rebuilds from
 * the grid's wants on the UI thread. The worker takes jobs in order under the mutex, decodes
 * outside it and posts each result to the UI task queue. There the picture leaves the under-way
 * set and reaches Done only while the UiSide lives. The shared Queue outlives the decoder as long
 * as a worker or a posted task holds it.
 */
#include "views/TileCoverDecoder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "framework/SkinResources.h"
#include "framework/UiTaskQueue.h"

struct TileCoverDecoder::Queue {
    explicit Queue(Decode decode_with) : decode(std::move(decode_with)) {}
    const Decode decode;
    std::mutex mutex;
    std::condition_variable drained;
    std::deque<StoredPicture> jobs;
    // Taken by the worker and not yet handed to the grid: never queued again meanwhile.
    std::set<StoredPicture> under_way;
    std::weak_ptr<UiSide> ui;
    bool draining = false;   // a worker thread is running
    bool cancelled = false;  // the decoder is gone: hand nothing over
};

OwnedBitmap DecodeTilePicture(const StoredPicture& picture, std::int32_t width, std::int32_t height) {
    const orvo::Bytes bytes = ReadStoredPicture(picture);
    // An empty read gives a null bitmap without trying to decode.
    if (bytes.empty()) return nullptr;
    return OwnedBitmap(BytesToBitmap(bytes, width, height));
}

TileCoverDecoder::TileCoverDecoder(Wanted wanted, Done done, Decode decode)
    : m_queue(std::make_shared<Queue>(std::move(decode))),
      m_ui(std::make_shared<UiSide>(UiSide{std::move(wanted), std::move(done)})) {
    m_queue->ui = m_ui;
}

TileCoverDecoder::~TileCoverDecoder() {
    std::unique_lock lock(m_queue->mutex);
    m_queue->cancelled = true;
    m_queue->jobs.clear();
    // Waits until the worker has cleared draining. Tasks posted earlier find the UiSide gone once
    // m_ui is released, so nothing reaches Done.
    m_queue->drained.wait(lock, [this] { return !m_queue->draining; });
}

bool TileCoverDecoder::Reschedule() {
    if (!UiTaskQueue::IsUiThread()) return false;
    // Calls made before the posted task runs share it, so adding a group's many tiles causes one
    // rebuild.
    if (m_ui->reschedule_posted) return true;
    m_ui->reschedule_posted = true;
    UiTaskQueue::Post([queue = m_queue, weak = std::weak_ptr<UiSide>(m_ui)] {
        const std::shared_ptr<UiSide> ui = weak.lock();
        if (!ui) return;
        ui->reschedule_posted = false;
        Schedule(queue, *ui);
    });
    return true;
}

void TileCoverDecoder::Schedule(const std::shared_ptr<Queue>& queue, UiSide& ui) {
    std::vector<StoredPicture> wanted = ui.wanted();
    bool start = false;
    {
        std::lock_guard lock(queue->mutex);
        queue->jobs.clear();
        for (StoredPicture& picture : wanted) {
            // Pictures the worker has taken are skipped until their results reach the UI thread,
            // so none is decoded twice.
            if (!queue->under_way.contains(picture)) queue->jobs.push_back(std::move(picture));
        }
        start = !queue->jobs.empty() && !queue->draining;
        if (start) queue->draining = true;
    }
    // Only one worker runs at a time: draining is set here under the lock and cleared by the
    // worker as it returns.
    if (start) std::thread(&TileCoverDecoder::Drain, queue).detach();
}

void TileCoverDecoder::Drain(std::shared_ptr<Queue> queue) {
    for (;;) {
        StoredPicture picture;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty() || queue->cancelled) {
                queue->draining = false;
                queue->drained.notify_all();
                return;
            }
            picture = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            queue->under_way.insert(picture);
        }
        auto cover = std::make_shared<OwnedBitmap>(queue->decode(picture));
        std::lock_guard lock(queue->mutex);
        // A cancelled decoder drops the result; the lock ends with the iteration, and the next
        // check returns.
        if (queue->cancelled) continue;  // the next pass ends the thread
        UiTaskQueue::Post([queue, picture = std::move(picture), cover] {
            {
                std::lock_guard under_way_lock(queue->mutex);
                queue->under_way.erase(picture);
            }
            if (const std::shared_ptr<UiSide> ui = queue->ui.lock()) ui->done(picture, std::move(*cover));
        });
    }
}
