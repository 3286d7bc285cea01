#pragma once
// TileCoverDecoder: decodes the album grid's tile pictures at tile size on a thread of its own, one at
// a time in the order asked, so loading a group whose artists have large pictures does not hold the
// window; each result reaches the grid through the UI task queue.
// Threads: Decode and the destructor on the UI thread; the worker thread only decodes.
// Queue::mutex guards the jobs, the draining flag and the cancelled flag; the pending set and the
// result handler are touched on the UI thread only.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>

#include "framework/OwnedBitmap.h"

// The picture bytes a cover was decoded from, told apart by their length and their std::hash.
struct CoverKey {
    std::size_t bytes = 0;
    std::size_t hash = 0;
    auto operator<=>(const CoverKey&) const = default;
};

// The key of these bytes (zero for none).
CoverKey CoverKeyOf(std::span<const std::uint8_t> picture);

class TileCoverDecoder {
  public:
    // Called on the UI thread with each picture decoded (null when the bytes do not decode).
    using Done = std::function<void(CoverKey key, OwnedBitmap cover)>;

    explicit TileCoverDecoder(Done done);
    // Drops the jobs not started and waits for the one being decoded; no result is handed over after.
    ~TileCoverDecoder();
    TileCoverDecoder(const TileCoverDecoder&) = delete;
    TileCoverDecoder& operator=(const TileCoverDecoder&) = delete;

    // Queues the bytes to be decoded at width x height, unless a decode of that key is already under
    // way. False without a UI task queue on this thread (nothing would hand the result over): the
    // caller decodes in place.
    [[nodiscard]] bool Decode(CoverKey key, std::span<const std::uint8_t> picture, std::int32_t width,
                              std::int32_t height);

  private:
    struct Queue;
    struct UiSide {
        std::set<CoverKey> pending;
        Done done;
    };
    static void Drain(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> m_queue;
    std::shared_ptr<UiSide> m_ui;  // results posted to the UI thread hold it weakly
};
