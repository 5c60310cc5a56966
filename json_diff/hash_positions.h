// Open-addressing table from a 64-bit hash to 32-bit positions, for the one-pass lookups of
// array matching and the session's row ids (millions of entries, no allocation per entry,
// the hash kept beside each position so that growing never hashes again). Entries with
// equal hashes are all kept; telling them apart is the caller's. Hashes must not be 0.
// Runs of millions of entries go in a table region at a time (addByRegion): one at a time
// at random slots of a table far larger than the caches, each costs a trip to memory.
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

  // Inserts unless an entry with this hash for which same(position) holds is there, which
  // then keeps the smaller of the two positions. Returns whether it inserted.
  template <typename Same>
  bool insertOrLower(std::uint64_t hash, std::uint32_t position, Same&& same) {
    if ((used + 1) * 2 > slots.size()) rehash(slots.size() * 2);
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    for (; slots[at].hash != 0; at = (at + 1) & mask) {
      if (slots[at].hash == hash && same(slots[at].position)) {
        slots[at].position = std::min(slots[at].position, position);
        return false;
      }
    }
    slots[at] = {hash, position};
    ++used;
    return true;
  }

  // Makes room for hashes.size() more entries, then calls add(hashes[i], i) for every i (add
  // inserts it, with insert or insertOrLower), ordered by the table region of the hash's
  // first slot, so that the table is written one region after the other. The calls of one
  // region keep the order of i, so entries of equal hash are found in the order of i.
  template <typename Add>
  void addByRegion(const std::vector<std::uint64_t>& hashes, Add&& add) {
    reserve(used + hashes.size());
    const std::size_t regions = std::min(slots.size() / kSlotsPerRegion, hashes.size() / kEntriesPerRegion);
    if (regions < 2) {
      for (std::size_t i = 0; i < hashes.size(); ++i) add(hashes[i], static_cast<std::uint32_t>(i));
      return;
    }
    // A power of two no larger than the slot count: the region is the top bits of the slot.
    const int regionBits = std::bit_width(regions) - 1;
    const int shift = std::countr_zero(slots.size()) - regionBits;
    const auto regionOf = [&](std::uint64_t hash) { return (static_cast<std::size_t>(hash) & mask) >> shift; };
    std::vector<std::uint32_t> starts((std::size_t{1} << regionBits) + 1, 0);
    for (const std::uint64_t hash : hashes) ++starts[regionOf(hash) + 1];
    for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
    std::vector<std::uint32_t> order(hashes.size());
    for (std::uint32_t i = 0; i < hashes.size(); ++i) order[starts[regionOf(hashes[i])]++] = i;
    // Two stages ahead: the hash of a later entry, then (once it has arrived) the slot it
    // goes to. A region is cache-sized, but its lines are each touched first at random.
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (k + kAhead < order.size()) __builtin_prefetch(&hashes[order[k + kAhead]]);
      if (k + kAhead / 2 < order.size()) prefetch(hashes[order[k + kAhead / 2]]);
      add(hashes[order[k]], order[k]);
    }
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
  // A region of 4096 slots (64 KB) stays in the caches while its entries go in; regions
  // are only worth it with a few entries each.
  static constexpr std::size_t kSlotsPerRegion = 4096;
  static constexpr std::size_t kEntriesPerRegion = 8;
  static constexpr std::size_t kAhead = 16;  // hashes read ahead of use, out of order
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
