#include "views/TileCoverDecoder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/SkinResources.h"
#include "framework/UiTaskQueue.h"

struct TileCoverDecoder::Queue {
    struct Job {
        CoverKey key;
        std::vector<std::uint8_t> picture;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::weak_ptr<UiSide> ui;
    };
    std::mutex mutex;
    std::condition_variable drained;
    std::deque<Job> jobs;
    bool draining = false;   // a worker thread is running
    bool cancelled = false;  // the decoder is gone: hand nothing over
};

CoverKey CoverKeyOf(std::span<const std::uint8_t> picture) {
    if (picture.empty()) return {};
    return CoverKey{picture.size(), std::hash<std::string_view>{}(std::string_view(
                                        reinterpret_cast<const char*>(picture.data()), picture.size()))};
}

TileCoverDecoder::TileCoverDecoder(Done done)
    : m_queue(std::make_shared<Queue>()), m_ui(std::make_shared<UiSide>(UiSide{{}, std::move(done)})) {}

TileCoverDecoder::~TileCoverDecoder() {
    std::unique_lock lock(m_queue->mutex);
    m_queue->cancelled = true;
    m_queue->jobs.clear();
    m_queue->drained.wait(lock, [this] { return !m_queue->draining; });
}

bool TileCoverDecoder::Decode(CoverKey key, std::span<const std::uint8_t> picture, std::int32_t width,
                              std::int32_t height) {
    if (!UiTaskQueue::IsUiThread()) return false;
    if (!m_ui->pending.insert(key).second) return true;
    bool start = false;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(Queue::Job{key, {picture.begin(), picture.end()}, width, height, m_ui});
        start = !m_queue->draining;
        m_queue->draining = true;
    }
    if (start) std::thread(&TileCoverDecoder::Drain, m_queue).detach();
    return true;
}

void TileCoverDecoder::Drain(std::shared_ptr<Queue> queue) {
    for (;;) {
        Queue::Job job;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty() || queue->cancelled) {
                queue->draining = false;
                queue->drained.notify_all();
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        auto cover = std::make_shared<OwnedBitmap>(BytesToBitmap(job.picture, job.width, job.height));
        std::lock_guard lock(queue->mutex);
        if (queue->cancelled) continue;  // the next pass ends the thread
        UiTaskQueue::Post([ui = std::move(job.ui), key = job.key, cover] {
            const std::shared_ptr<UiSide> alive = ui.lock();
            if (!alive) return;
            alive->pending.erase(key);
            alive->done(key, std::move(*cover));
        });
    }
}
