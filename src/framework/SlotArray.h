#pragma once
// SlotArray: a fixed array whose elements are reached by the names of an enum class, its enumerators
// numbering the slots from 0 in order (a view's fonts and pictures), so that a drawing line names the
// slot it uses. The owner keeps a count beside the enum and asserts its tables against it; a number
// cast to the enum beyond the count is a programmer error and stops the program. Threads: as the
// elements.

#include <array>
#include <cstddef>

#include "platform/kernel/Check.h"

template <class Slot, class T, std::size_t N>
class SlotArray {
  public:
    T& operator[](Slot slot) { return m_items[Index(slot)]; }
    const T& operator[](Slot slot) const { return m_items[Index(slot)]; }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    static constexpr std::size_t size() { return N; }

    bool operator==(const SlotArray&) const = default;

  private:
    static std::size_t Index(Slot slot) {
        const auto index = static_cast<std::size_t>(slot);
        ORVO_CHECK(index < N);
        return index;
    }

    std::array<T, N> m_items{};
};
