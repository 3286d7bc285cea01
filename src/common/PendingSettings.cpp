/*
 * Keeps settings writes going when another process holds the INI file. A write first tries with a
 * short wait; on a timeout its batch joins a queue that one detached worker writes in order,
 * waiting until the file frees. Values whose write failed for another reason are held apart for
 * one path and carried into the next write to that file. One mutex guards the queue, the held
 * values and the worker flag. The condition variable wakes the worker on new batches and wakes
 * Drain when the queue empties.
 */
#include "common/PendingSettings.h"

#include <algorithm>
#include <thread>

#include "common/SettingsWriteFailure.h"
#include "platform/kernel/Ini.h"
#include "platform/kernel/IniDocument.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

namespace orvo::settings {

namespace {

std::vector<orvo::ini::ProfileEntry> Entries(const std::vector<SettingChange>& changes) {
    std::vector<orvo::ini::ProfileEntry> entries;
    entries.reserve(changes.size());
    for (const SettingChange& change : changes) entries.push_back({change.section, change.key, change.value});
    return entries;
}

// Keys match with blanks trimmed and case ignored, so " Player " and "player" are the same
// section.
bool SameKey(const SettingChange& a, const SettingChange& b) {
    using orvo::ini::EqualNoCase;
    using orvo::ini::TrimBlanks;
    return EqualNoCase(TrimBlanks(a.section), TrimBlanks(b.section)) &&
           EqualNoCase(TrimBlanks(a.key), TrimBlanks(b.key));
}

}  // namespace

PendingSettings& PendingSettings::Instance() {
    // Never destroyed: the worker may still wait for the file while the process ends.
    static PendingSettings* s_instance = new PendingSettings;
    return *s_instance;
}

WriteOutcome PendingSettings::Write(const std::string& path, std::vector<SettingChange> changes,
                                    std::function<void()> after) {
    {
        std::lock_guard lock(m_mutex);
        // Once a batch is queued, later writes join the queue even when the file is free, so
        // batches reach the file in call order.
        if (!m_queue.empty()) {
            m_queue.push_back({path, std::move(changes), std::move(after)});
            m_changed.notify_all();
            return WriteOutcome::kKept;
        }
    }
    const bool written = WriteWithUnwritten(path, changes, kCallerLockWait);
    // The error is read before after() runs, since after() may change it, and is set back so that
    // the caller reads the write's own error.
    const DWORD error = GetLastError();
    if (written || error != ERROR_TIMEOUT) {
        if (after) after();
        SetLastError(error);
        return written ? WriteOutcome::kWritten : WriteOutcome::kFailed;
    }
    // Only a timeout is queued; any other failure has already been held as unwritten by
    // WriteWithUnwritten.
    Keep({path, std::move(changes), std::move(after)});
    return WriteOutcome::kKept;
}

bool PendingSettings::WriteWithUnwritten(const std::string& path, const std::vector<SettingChange>& changes,
                                         std::chrono::milliseconds lock_wait) {
    std::vector<SettingChange> all;
    {
        std::lock_guard lock(m_mutex);
        // Held values are carried only into a write to the same file, and they go ahead of the new
        // changes.
        if (m_unwritten_path == path) all = m_unwritten;
    }
    const size_t carried = all.size();
    all.insert(all.end(), changes.begin(), changes.end());
    const bool written = orvo::ini::WriteProfileStrings(path.c_str(), Entries(all), lock_wait);
    const DWORD error = GetLastError();
    std::lock_guard lock(m_mutex);
    // Only held values whose key and value match a carried one are dropped; after a failed write
    // the carried values simply stay held.
    if (written && carried > 0) {
        // A value another thread failed to write meanwhile stays held.
        std::erase_if(m_unwritten, [&](const SettingChange& held) {
            return std::any_of(
                all.begin(), all.begin() + static_cast<std::ptrdiff_t>(carried),
                [&](const SettingChange& done) { return SameKey(held, done) && held.value == done.value; });
        });
        OrvoLog("settings", "%zu values that an earlier write could not store are written to %s now", carried,
                orvo::path::ToNativePath(path).c_str());
    } else if (!written && error != ERROR_TIMEOUT) {
        if (m_unwritten_path != path) {
            m_unwritten_path = path;
            m_unwritten.clear();
        }
        for (const SettingChange& change : changes) {
            std::erase_if(m_unwritten, [&](const SettingChange& held) { return SameKey(held, change); });
            m_unwritten.push_back(change);
        }
    }
    SetLastError(error);
    return written;
}

void PendingSettings::Keep(Batch batch) {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) {
        OrvoLog("settings", "%s is held by another process: changes are kept and written when it frees",
                orvo::path::ToNativePath(batch.path).c_str());
    }
    m_queue.push_back(std::move(batch));
    if (!m_worker_started) {
        m_worker_started = true;
        std::thread([this] { RunWorker(); }).detach();
    }
    m_changed.notify_all();
}

// Runs on the detached thread for the rest of the process. The front batch stays queued while it
// is written, so Write keeps queuing behind it and Find still sees its values; the batch is popped
// only afterwards.
void PendingSettings::RunWorker() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty(); });
        // A copy: callers append (and readers look) while the file is written.
        const Batch batch = m_queue.front();
        lock.unlock();
        const bool written = WriteWithUnwritten(batch.path, batch.changes, orvo::ini::kLockWaitUntilFree);
        const auto error = static_cast<unsigned>(GetLastError());
        if (batch.after) batch.after();
        lock.lock();
        m_queue.pop_front();
        if (!written) {
            OrvoLog("settings", "cannot write %zu kept changes to %s (error %u); they go with the next write",
                    batch.changes.size(), orvo::path::ToNativePath(batch.path).c_str(), error);
            // The lock is released for the report, so callers and readers are not held up by it.
            lock.unlock();
            (void)ReportSettingsWriteFailure(SettingsWriteFailureOf(batch.path, error));
            lock.lock();
        }
        // Wakes Drain, which waits for an empty queue.
        if (m_queue.empty()) {
            OrvoLog("settings", "%s is free again: the kept changes are written",
                    orvo::path::ToNativePath(batch.path).c_str());
            m_changed.notify_all();
        }
    }
}

// Searches newest first, later batches and then later changes within each, so the last queued
// value for a key is the one returned; held unwritten values are not looked at.
std::optional<std::string> PendingSettings::Find(const std::string& path, std::string_view section,
                                                 std::string_view key) const {
    using orvo::ini::EqualNoCase;
    using orvo::ini::TrimBlanks;
    std::lock_guard lock(m_mutex);
    for (auto batch = m_queue.rbegin(); batch != m_queue.rend(); ++batch) {
        if (batch->path != path) continue;
        for (auto change = batch->changes.rbegin(); change != batch->changes.rend(); ++change) {
            if (EqualNoCase(TrimBlanks(change->section), TrimBlanks(section)) &&
                EqualNoCase(TrimBlanks(change->key), TrimBlanks(key))) {
                return orvo::ini::ValueAsRead(change->value);
            }
        }
    }
    return std::nullopt;
}

// Waits up to bound for the worker to empty the queue and returns 0 if it does; otherwise it logs
// the changes still queued and returns their count, leaving them in the queue.
size_t PendingSettings::Drain(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    if (m_changed.wait_for(lock, bound, [this] { return m_queue.empty(); })) return 0;
    std::string names;
    size_t left = 0;
    for (const Batch& batch : m_queue) {
        for (const SettingChange& change : batch.changes) names += " " + change.section + "/" + change.key;
        left += batch.changes.size();
    }
    OrvoLog("settings", "%s stayed held for %lld ms more: %zu kept changes are lost:%s",
            orvo::path::ToNativePath(m_queue.front().path).c_str(), static_cast<long long>(bound.count()), left,
            names.c_str());
    return left;
}

// Writes the held values with no new changes; returns true when nothing is held.
bool PendingSettings::WriteUnwritten(std::chrono::milliseconds lock_wait) {
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        if (m_unwritten.empty()) return true;
        path = m_unwritten_path;
    }
    // Logs the values it writes; a failure keeps them held.
    if (WriteWithUnwritten(path, {}, lock_wait)) return true;
    const auto error = static_cast<unsigned>(GetLastError());
    std::lock_guard lock(m_mutex);
    std::string names;
    for (const SettingChange& held : m_unwritten) names += " " + held.section + "/" + held.key;
    OrvoLog("settings", "cannot write %zu values held from failed writes to %s (error %u): they are lost:%s",
            m_unwritten.size(), orvo::path::ToNativePath(path).c_str(), error, names.c_str());
    return false;
}

}  // namespace orvo::settings
