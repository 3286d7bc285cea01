#pragma once
// A per-thread memory, in front of a handle table's lock, of the objects the table last handed out:
// a drawing call looks up the same few dozen handles (its graphics, pens, brushes, the DCs of the
// layers it blends) again and again. The table counts the objects that leave it, one count for each
// slot of the memory; an entry is trusted only while its slot's count is what it was when the entry
// was made under the table's lock, so a deleted handle is never found through it, and an object that
// leaves the table forgets only the entries of its own slot on every thread.
// Internal to the platform layer (the GDI and GDI+ handle tables).
// Threads: each thread has entries of its own; the counts are atomic and change under the table's lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace orvo::gdi {

// Table: a tag type per handle table. Step: the distance between the table's handles.
template <class Table, uintptr_t Step>
class HandleCache {
  public:
    // The table's lock held: the count to keep with the handle's object found now.
    static uint64_t Removals(uintptr_t key) { return s_removals[Slot(key)].load(std::memory_order_seq_cst); }
    // The table's lock held, before the handle's object leaves the table.
    static void NoteRemoval(uintptr_t key) { s_removals[Slot(key)].fetch_add(1, std::memory_order_seq_cst); }

    // The object kept for the handle, or nullptr when none is (then ask the table).
    static void* Find(uintptr_t key) {
        const Entry& e = t_entries[Slot(key)];
        return e.key == key && e.object && e.removals == Removals(key) ? e.object : nullptr;
    }
    // Keeps what the table found for the handle (or just added to it), with the count read under the
    // same lock.
    static void Keep(uintptr_t key, void* object, uint64_t removals) {
        t_entries[Slot(key)] = Entry{key, object, removals};
    }

  private:
    struct Entry {
        uintptr_t key = 0;
        void* object = nullptr;
        uint64_t removals = 0;
    };
    // Handles are handed out one Step apart, so the last kEntries made never share a slot.
    static constexpr size_t kEntries = 64;
    static size_t Slot(uintptr_t key) { return static_cast<size_t>(key / Step) % kEntries; }

    static inline std::array<std::atomic<uint64_t>, kEntries> s_removals{};
    static inline thread_local std::array<Entry, kEntries> t_entries{};
};

}  // namespace orvo::gdi
