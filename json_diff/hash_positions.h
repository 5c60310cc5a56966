// Open-addressing table from a 64-bit hash to 32-bit positions, for the one-pass lookups of
// array matching and the session's row ids (millions of entries, no allocation per entry,
// the hash kept beside each position so that growing never hashes again). Entries with
// equal hashes are all kept; telling them apart is the caller's. Hashes must not be 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zt::json {

class HashPositions {
 public:
  explicit HashPositions(std::size_t expected = 0) { allocate(slotsFor(expected)); }

  // Empties the table for `expected` entries, keeping its memory when it is big enough:
  // clearing pages already in use is far cheaper than faulting in fresh ones.
  void reset(std::size_t expected) {
    const std::size_t wanted = slotsFor(expected);
    if (wanted > slots.size() || wanted * 4 < slots.size()) {
      allocate(wanted);
    } else {
      std::fill(slots.begin(), slots.end(), Slot{});
      used = 0;
    }
  }
  // Makes room for `expected` entries in all without growing on the way.
  void reserve(std::size_t expected) {
    if (slotsFor(expected) > slots.size()) rehash(slotsFor(expected));
  }
  // Forgets every entry and gives the memory back.
  void release() { allocate(slotsFor(0)); }

  void insert(std::uint64_t hash, std::uint32_t position) {
    if ((used + 1) * 2 > slots.size()) rehash(slots.size() * 2);
    place(hash, position);
    ++used;
  }

  // Calls matches(position) for each entry with this hash until one returns true; returns
  // that position, or kNone.
  template <typename Matches>
  std::uint32_t find(std::uint64_t hash, Matches&& matches) const {
    for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots[at].hash != 0; at = (at + 1) & mask) {
      if (slots[at].hash == hash && matches(slots[at].position)) return slots[at].position;
    }
    return kNone;
  }

  // Starts loading the slot where a lookup of this hash begins, for loops that know their
  // next hashes ahead: the table is far larger than the caches.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots[static_cast<std::size_t>(hash) & mask]); }

  std::size_t size() const { return used; }

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint32_t position = 0;
  };

  // At most half full.
  static std::size_t slotsFor(std::size_t entries) { return std::bit_ceil(std::max<std::size_t>(16, entries * 2)); }

  void allocate(std::size_t slotCount) {
    std::vector<Slot>(slotCount).swap(slots);
    mask = slotCount - 1;
    used = 0;
  }
  void place(std::uint64_t hash, std::uint32_t position) {
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].hash != 0) at = (at + 1) & mask;
    slots[at] = {hash, position};
  }
  void rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots);
    mask = slotCount - 1;
    for (const Slot& slot : old) {
      if (slot.hash != 0) place(slot.hash, slot.position);
    }
  }

  std::vector<Slot> slots;  // a power of two in size
  std::size_t mask = 0;
  std::size_t used = 0;
};

}  // namespace zt::json
