// Hash map from a node index to a 32-bit value, open addressing in one flat array: no
// allocation per entry, eight bytes per slot. Node indices are below 0xFFFFFFFF (kNoIndex),
// which marks an empty slot.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json_diff/json_node.h"

namespace zt::json {

class NodeIndexMap {
 public:
  // Makes room for `count` entries without growing.
  void reserve(std::size_t count) {
    if (count * 2 > slots.size()) rehash(std::bit_ceil(std::max<std::size_t>(16, count * 2)));
  }
  // Adds key -> value; a key already present keeps its value.
  void emplace(std::uint32_t key, std::uint32_t value) {
    if ((used + 1) * 2 > slots.size()) rehash(std::max<std::size_t>(16, slots.size() * 2));
    Slot& slot = slots[locate(key)];
    if (slot.key == kNoIndex) {
      slot = {key, value};
      ++used;
    }
  }
  // The value stored under key, or nullptr.
  const std::uint32_t* find(std::uint32_t key) const {
    if (slots.empty()) return nullptr;
    const Slot& slot = slots[locate(key)];
    return slot.key == kNoIndex ? nullptr : &slot.value;
  }
  std::size_t size() const { return used; }
  bool empty() const { return used == 0; }
  void clear() {
    std::vector<Slot>().swap(slots);
    used = 0;
    shift = 64;
  }

 private:
  struct Slot {
    std::uint32_t key = kNoIndex;
    std::uint32_t value = 0;
  };

  // The slot holding key, or the empty slot where it belongs. Needs a free slot.
  std::size_t locate(std::uint32_t key) const {
    const std::size_t mask = slots.size() - 1;
    // Fibonacci hashing: the top bits of the product, which mix every bit of the key, so
    // that the evenly spaced indices a parser produces spread over the table.
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    while (slots[at].key != kNoIndex && slots[at].key != key) at = (at + 1) & mask;
    return at;
  }

  void rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots);
    shift = 64 - std::countr_zero(slotCount);
    for (const Slot& slot : old) {
      if (slot.key != kNoIndex) slots[locate(slot.key)] = slot;
    }
  }

  std::vector<Slot> slots;  // size is 0 or a power of two, at least twice `used`
  std::size_t used = 0;
  int shift = 64;  // 64 - log2(slots.size())
};

}  // namespace zt::json
