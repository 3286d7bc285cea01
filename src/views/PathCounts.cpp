/*
 * Counts references to paths in an open-addressing hash table with linear probing, whose slot
 * count is a power of two starting at 16. Add stores each distinct path once, in one block that
 * puts the Entry header first and the path's bytes right after it, and raises its count. Release
 * lowers the count and frees the block at zero. Entries never move in memory, so the pointer Add
 * returns stays usable until its count falls to zero or Clear runs.
 */
#include "views/PathCounts.h"

#include <cstring>
#include <functional>
#include <new>

namespace {

constexpr std::size_t kFirstSlots = 16;

}  // namespace

PathCounts::~PathCounts() {
    Clear();
}

// The bytes are not null-terminated; the length alone bounds them.
std::string_view PathCounts::PathOf(const Entry& entry) {
    return std::string_view(reinterpret_cast<const char*>(&entry + 1), entry.length);
}

std::size_t PathCounts::Home(std::string_view path) const {
    return std::hash<std::string_view>{}(path) & (m_slots.size() - 1);
}

// The probe stops at the slot holding path or at the first empty slot of its chain; the 3/4 load
// limit keeps an empty slot to stop on.
std::size_t PathCounts::SlotOf(std::string_view path) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = Home(path);
    while (m_slots[slot] && PathOf(*m_slots[slot]) != path) slot = (slot + 1) & mask;
    return slot;
}

const PathCounts::Entry* PathCounts::Add(std::string_view path) {
    // With 16 slots, adding a 13th path gives 52 > 48 and doubles the table first; the first Add
    // on an empty table gives 4 > 0 and makes the 16 slots.
    if ((m_size + 1) * 4 > m_slots.size() * 3) Grow();
    const std::size_t slot = SlotOf(path);
    if (!m_slots[slot]) {
        void* bytes = ::operator new(sizeof(Entry) + path.size());
        Entry* entry = new (bytes) Entry{0, static_cast<std::uint32_t>(path.size())};
        if (!path.empty()) std::memcpy(entry + 1, path.data(), path.size());
        m_slots[slot] = entry;
        ++m_size;
    }
    ++m_slots[slot]->count;
    return m_slots[slot];
}

void PathCounts::Release(const Entry* entry) {
    if (!entry || m_slots.empty()) return;
    const std::size_t slot = SlotOf(PathOf(*entry));
    // A pointer that is not the one stored at its path's slot is ignored.
    if (m_slots[slot] != entry) return;
    if (--m_slots[slot]->count > 0) return;
    ::operator delete(m_slots[slot]);
    --m_size;
    EmptySlot(slot);
}

std::vector<std::string> PathCounts::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(m_size);
    for (const Entry* entry : m_slots) {
        if (entry) paths.emplace_back(PathOf(*entry));
    }
    return paths;
}

bool PathCounts::Contains(std::string_view path) const {
    return CountOf(path) > 0;
}

std::uint32_t PathCounts::CountOf(std::string_view path) const {
    if (m_slots.empty()) return 0;
    const Entry* entry = m_slots[SlotOf(path)];
    return entry ? entry->count : 0;
}

void PathCounts::Clear() {
    for (Entry* entry : m_slots) ::operator delete(entry);
    m_slots = {};
    m_size = 0;
}

void PathCounts::Grow() {
    std::vector<Entry*> old = std::move(m_slots);
    m_slots.assign(old.empty() ? kFirstSlots : 2 * old.size(), nullptr);
    for (Entry* entry : old) {
        if (entry) m_slots[SlotOf(PathOf(*entry))] = entry;
    }
}

// Later entries of the chain shift back into the hole: with 16 slots and a hole at 5, an entry at
// 6 whose home is 5 moves to 5, while one at 7 whose home is 7 stays.
void PathCounts::EmptySlot(std::size_t slot) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t next = slot;
    for (;;) {
        next = (next + 1) & mask;
        if (!m_slots[next]) break;
        const std::size_t home = Home(PathOf(*m_slots[next]));
        // An entry whose home lies cyclically in (slot, next] is still found from there.
        const bool stays = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        if (stays) continue;
        m_slots[slot] = m_slots[next];
        slot = next;
    }
    m_slots[slot] = nullptr;
}
