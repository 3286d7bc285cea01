#pragma once
// Changes of the settings file that could not be written at once because another process held the
// file's lock: kept in order and written by one worker thread as soon as the lock frees, each batch
// as one locked change (the file re-read under the lock, so the other program's keys stay). Until
// then a read of a kept key gives the kept value. Values whose write failed (a full or read-only
// disk) are held too and go with the next write of the file, which writes them first (a read gives
// the file's value meanwhile), or with the process's orderly end (WriteUnwritten); they are lost only
// when that last write fails too, or the process is killed.
// Threads: any thread calls in; the worker (made at the first kept change, never ended) writes the
// kept batches. m_mutex guards the queue and the unwritten values; neither the worker nor a caller
// holds it while it waits for the file or writes it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::settings {

struct SettingChange {
    std::string section;
    std::string key;
    std::string value;
};

enum class WriteOutcome {
    kWritten,  // on disk
    kKept,     // the file is held: kept, and written when the lock frees
    kFailed,   // not written (GetLastError says why); held for the next write
};

class PendingSettings {
  public:
    // How long (ms, real time) a caller waits for the file's lock before its change is kept.
    static constexpr std::chrono::milliseconds kCallerLockWait{50};

    static PendingSettings& Instance();

    // Writes the values of earlier failed writes and then the changes to path as one locked change,
    // waiting at most kCallerLockWait for the lock; kept when it stays held, or at once when earlier
    // changes are still kept (so the order holds).
    // `after` (when given) runs once the write is over, written or failed: on this thread before
    // Write returns, or for a kept change on the worker thread once it is written.
    [[nodiscard]] WriteOutcome Write(const std::string& path, std::vector<SettingChange> changes,
                                     std::function<void()> after = {});
    // The newest kept value of section/key (names compared as the file compares them) for path, as a
    // read of the file will give it once written; nullopt when none is kept.
    std::optional<std::string> Find(const std::string& path, std::string_view section, std::string_view key) const;
    // Waits at most `bound` (real time) for every kept change to be written; the number of changes
    // still kept then, each named in one log line.
    size_t Drain(std::chrono::milliseconds bound);
    // Writes the values held from failed writes as one locked change, waiting at most `lock_wait` for
    // the lock: true when none is held then; false with a log line naming those still held (lost when
    // the process ends).
    [[nodiscard]] bool WriteUnwritten(std::chrono::milliseconds lock_wait);

  private:
    struct Batch {
        std::string path;
        std::vector<SettingChange> changes;
        std::function<void()> after;
    };

    PendingSettings() = default;
    void Keep(Batch batch);
    void RunWorker();
    // One locked change of path: the unwritten values first, then `changes`. Written: the unwritten
    // values it carried are dropped; failed for another reason than the lock's time-out: `changes`
    // join them. GetLastError is the write's.
    [[nodiscard]] bool WriteWithUnwritten(const std::string& path, const std::vector<SettingChange>& changes,
                                          std::chrono::milliseconds lock_wait);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;  // a batch was kept, or the queue ran empty
    std::deque<Batch> m_queue;          // front: being written or next; popped once written (or failed)
    // Values of failed writes of m_unwritten_path, oldest first, one per key.
    std::string m_unwritten_path;
    std::vector<SettingChange> m_unwritten;
    bool m_worker_started = false;
};

}  // namespace orvo::settings
