// Open-addressing table from a 64-bit hash to 32-bit positions, for the one-pass lookups of
// array matching (millions of elements, no allocation per entry). Entries with equal hashes
// are all kept; telling them apart is the caller's. Hashes must not be 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zt::json {

class HashPositions {
 public:
  explicit HashPositions(std::size_t expected)
      : slots(std::bit_ceil(std::max<std::size_t>(16, expected * 2))), mask(slots.size() - 1) {}

  // Empties the table for `expected` entries, keeping its memory when it is big enough:
  // clearing pages already in use is far cheaper than faulting in fresh ones.
  void reset(std::size_t expected) {
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, expected * 2));
    if (wanted > slots.size() || wanted * 4 < slots.size()) {
      std::vector<Slot>(wanted).swap(slots);
    } else {
      std::fill(slots.begin(), slots.end(), Slot{});
    }
    mask = slots.size() - 1;
  }

  void insert(std::uint64_t hash, std::uint32_t position) {
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].hash != 0) at = (at + 1) & mask;
    slots[at] = {hash, position};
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

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t position = 0;
  };
  std::vector<Slot> slots;
  std::size_t mask;
};

}  // namespace zt::json
