#pragma once
// The paths of the group list's songs, each kept once with the number of songs that hold it. A
// library is loaded into the list whole at start, so a path costs what it costs here times the
// library's size: one allocation holds a path's count, length and bytes, and an open table of
// pointers (linear probing, at most three quarters full) finds it. An entry keeps its address until
// its count falls to 0. The list's thread only; not copyable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PathCounts {
  public:
    // A counted path: its count and length, then its bytes, in one allocation.
    struct Entry {
        std::uint32_t count = 0;
        std::uint32_t length = 0;
    };

    PathCounts() = default;
    ~PathCounts();
    PathCounts(const PathCounts&) = delete;
    PathCounts& operator=(const PathCounts&) = delete;

    // Counts one more holder of the path; the path's entry, the same for every holder.
    const Entry* Add(std::string_view path);
    // Counts one holder fewer of the entry Add gave; at 0 the entry goes. Nothing for null.
    void Release(const Entry* entry);
    bool Contains(std::string_view path) const;
    // The holders of the path; 0 when it is not counted.
    std::uint32_t CountOf(std::string_view path) const;
    std::size_t Size() const { return m_size; }
    // Every counted path once, in no particular order.
    std::vector<std::string> Paths() const;
    void Clear();

    static std::string_view PathOf(const Entry& entry);

  private:
    // The slot holding the path's entry, else the empty slot where its probe ends.
    std::size_t SlotOf(std::string_view path) const;
    std::size_t Home(std::string_view path) const;
    void Grow();
    // Empties the slot, moving back the entries after it that probed past it.
    void EmptySlot(std::size_t slot);

    std::vector<Entry*> m_slots;  // a power of two of them, or none
    std::size_t m_size = 0;
};
