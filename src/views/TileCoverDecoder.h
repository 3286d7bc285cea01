#pragma once
// TileCoverDecoder: reads and decodes the album grid's tile pictures at tile size on a thread of its own,
// one at a time, those the grid wants in its order (the tiles on screen and near them), so loading a group whose
// artists have large pictures neither holds the window nor reads a picture nobody shows. When the grid's
// wants change (tiles gone with a group switch, the view scrolled), the pictures it no longer wants are
// dropped before they start; the one under way is finished. Each result reaches the grid through the UI
// task queue.
// Threads: Reschedule, the destructor and both callbacks on the UI thread; the worker thread only reads
// and decodes. Queue::mutex guards the jobs, the pictures under way and the flags; UiSide is touched on
// the UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/OwnedBitmap.h"
#include "framework/StoredPicture.h"

class TileCoverDecoder {
  public:
    // The pictures the grid wants decoded now, the most wanted first.
    using Wanted = std::function<std::vector<StoredPicture>()>;
    // Called with each picture decoded (null when it did not read).
    using Done = std::function<void(const StoredPicture& picture, OwnedBitmap cover)>;
    // On the worker thread: the picture made from the stored one.
    using Decode = std::function<OwnedBitmap(const StoredPicture& picture)>;

    TileCoverDecoder(Wanted wanted, Done done, Decode decode);
    // Drops the jobs not started and waits for the one under way; no result is handed over after.
    ~TileCoverDecoder();
    TileCoverDecoder(const TileCoverDecoder&) = delete;
    TileCoverDecoder& operator=(const TileCoverDecoder&) = delete;

    // The grid's wants changed: once the UI thread is done with what it does now (a whole group's tiles
    // are added in one go), the queue becomes what Wanted gives then, less the pictures under way. False
    // without a UI task queue on this thread (nothing would hand results over): the caller decodes in
    // place.
    [[nodiscard]] bool Reschedule();

  private:
    struct Queue;
    struct UiSide {
        Wanted wanted;
        Done done;
        bool reschedule_posted = false;
    };
    static void Schedule(const std::shared_ptr<Queue>& queue, UiSide& ui);
    static void Drain(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> m_queue;
    std::shared_ptr<UiSide> m_ui;  // tasks posted to the UI thread hold it weakly
};

// Any thread: the stored picture read and decoded at width x height (pixels); null when the file does not
// read, blank when its bytes do not decode (as BytesToBitmap gives them).
OwnedBitmap DecodeTilePicture(const StoredPicture& picture, std::int32_t width, std::int32_t height);
