// The session's map from a row id to the first row that has it. Open addressing over the
// ids' hashes, eight bytes of hash and four of row per slot; the ids themselves stay in the
// rows, so a million rows cost no allocation and no second copy of their ids.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json_diff/diff_row.h"
#include "json_diff/json_hash.h"

namespace zt::json {

class RowIdIndex {
 public:
  // Makes room for `count` ids without growing.
  void reserve(std::size_t count) {
    if (count * 2 > slots.size()) rehash(std::bit_ceil(std::max<std::size_t>(16, count * 2)));
  }
  // Registers rows[row] under its id unless an earlier row has that id; returns whether it
  // was registered.
  bool insert(const std::vector<DiffRow>& rows, std::uint32_t row) {
    if ((used + 1) * 2 > slots.size()) rehash(std::max<std::size_t>(16, slots.size() * 2));
    const std::string_view id = rows[row].id;
    const std::uint64_t hash = idHash(id);
    std::size_t at = hash & mask();
    for (; slots[at].row != kNoIndex; at = (at + 1) & mask()) {
      if (slots[at].hash == hash && rows[slots[at].row].id == id) return false;
    }
    slots[at] = {hash, row};
    ++used;
    return true;
  }
  // Starts loading the slot where the id will be looked for or stored: runs of children
  // know their ids ahead, and the table is far larger than the caches.
  void prefetch(std::string_view id) const {
    if (!slots.empty()) __builtin_prefetch(&slots[idHash(id) & mask()]);
  }
  // The first row with this id, or kNoIndex.
  std::uint32_t find(const std::vector<DiffRow>& rows, std::string_view id) const {
    if (slots.empty()) return kNoIndex;
    const std::uint64_t hash = idHash(id);
    for (std::size_t at = hash & mask(); slots[at].row != kNoIndex; at = (at + 1) & mask()) {
      if (slots[at].hash == hash && slots[at].row < rows.size() && rows[slots[at].row].id == id) {
        return slots[at].row;
      }
    }
    return kNoIndex;
  }
  std::size_t size() const { return used; }
  // Forgets every id and releases the table.
  void clear() {
    std::vector<Slot>().swap(slots);
    used = 0;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t row = kNoIndex;  // kNoIndex: empty
  };

  static std::uint64_t idHash(std::string_view id) { return seededFnv(kEntrySeed, id); }
  std::size_t mask() const { return slots.size() - 1; }

  void rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots);
    for (const Slot& slot : old) {
      if (slot.row == kNoIndex) continue;
      std::size_t at = slot.hash & mask();
      while (slots[at].row != kNoIndex) at = (at + 1) & mask();
      slots[at] = slot;
    }
  }

  std::vector<Slot> slots;  // size is 0 or a power of two, at least twice `used`
  std::size_t used = 0;
};

}  // namespace zt::json
