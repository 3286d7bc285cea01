#pragma once
// A per-thread memory, in front of a handle table's lock, of the objects the table last handed out:
// a drawing call looks up the same few handles (its graphics, pen, brush, DC) again and again. The
// table counts the objects that leave it; an entry is trusted only while that count is what it was
// when the entry was made under the table's lock, so a deleted handle is never found through it.
// Internal to the platform layer (the GDI and GDI+ handle tables).
// Threads: each thread has entries of its own; the count is atomic and changes under the table's lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace orvo::gdi {

// Table: a tag type per handle table. Step: the distance between the table's handles.
template <class Table, uintptr_t Step>
class HandleCache {
public:
    // The table's lock held: the count to keep with an object found now.
    static uint64_t Removals() { return s_removals.load(std::memory_order_seq_cst); }
    // The table's lock held, before an object leaves the table.
    static void NoteRemoval() { s_removals.fetch_add(1, std::memory_order_seq_cst); }

    // The object kept for the handle, or nullptr when none is (then ask the table).
    static void* Find(uintptr_t key) {
        const Entry& e = t_entries[Slot(key)];
        return e.key == key && e.object && e.removals == Removals() ? e.object : nullptr;
    }
    // Keeps what the table found for the handle, with the count read under the same lock.
    static void Keep(uintptr_t key, void* object, uint64_t removals) {
        t_entries[Slot(key)] = Entry{key, object, removals};
    }

private:
    struct Entry {
        uintptr_t key = 0;
        void* object = nullptr;
        uint64_t removals = 0;
    };
    static constexpr size_t kEntries = 8;
    static size_t Slot(uintptr_t key) { return static_cast<size_t>(key / Step) % kEntries; }

    static inline std::atomic<uint64_t> s_removals{0};
    static inline thread_local std::array<Entry, kEntries> t_entries{};
};

}  // namespace orvo::gdi
