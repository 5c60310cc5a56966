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
#include <memory>
#include <vector>

#include "json_diff/fresh_memory.h"

namespace zt::json {

class HashPositions {
 public:
  explicit HashPositions(std::size_t expected = 0) { allocate(slotsFor(expected)); }

  // Empties the table for `expected` entries, keeping its memory when it is big enough:
  // clearing pages already in use is far cheaper than faulting in fresh ones.
  void reset(std::size_t expected) {
    const std::size_t wanted = slotsFor(expected);
    if (wanted > slotCount || wanted * 4 < slotCount) {
      allocate(wanted);
    } else {
      zeroInPieces(slots.get(), slotCount * sizeof(Slot));
      used = 0;
    }
  }
  // Makes room for `expected` entries in all without growing on the way.
  void reserve(std::size_t expected) {
    if (slotsFor(expected) > slotCount) rehash(slotsFor(expected));
  }
  // Forgets every entry and gives the memory back.
  void release() { allocate(slotsFor(0)); }

  void insert(std::uint64_t hash, std::uint32_t position) {
    if ((used + 1) * 2 > slotCount) rehash(slotCount * 2);
    place(hash, position);
    ++used;
  }

  // Inserts unless an entry with this hash for which same(position) holds is there, which
  // then keeps the smaller of the two positions. Returns whether it inserted.
  template <typename Same>
  bool insertOrLower(std::uint64_t hash, std::uint32_t position, Same&& same) {
    if ((used + 1) * 2 > slotCount) rehash(slotCount * 2);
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
  // ahead(i) is called a few entries before add(hashes[i], i), for callers whose add reads
  // memory of their own by i (out of order too).
  template <typename Add, typename Ahead = void (*)(std::uint32_t)>
  void addByRegion(const std::vector<std::uint64_t>& hashes, Add&& add, Ahead&& ahead = [](std::uint32_t) {}) {
    reserve(used + hashes.size());
    const std::size_t regions = std::min(slotCount / kSlotsPerRegion, hashes.size() / kEntriesPerRegion);
    if (regions < 2) {
      for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (i + kAhead < hashes.size()) ahead(static_cast<std::uint32_t>(i + kAhead));
        add(hashes[i], static_cast<std::uint32_t>(i));
      }
      return;
    }
    // A power of two no larger than the slot count: the region is the top bits of the slot.
    const int regionBits = std::bit_width(regions) - 1;
    const int shift = std::countr_zero(slotCount) - regionBits;
    const auto regionOf = [&](std::uint64_t hash) { return (static_cast<std::size_t>(hash) & mask) >> shift; };
    std::vector<std::uint32_t> starts((std::size_t{1} << regionBits) + 1, 0);
    for (const std::uint64_t hash : hashes) ++starts[regionOf(hash) + 1];
    for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
    // The hashes are copied out in region order beside their indices, so that the pass
    // below reads both in sequence; only the slots are then reached at random, within a
    // cache-sized region, and are asked for ahead.
    std::vector<std::uint32_t> order(hashes.size());
    std::vector<std::uint64_t> ordered(hashes.size());
    for (std::uint32_t i = 0; i < hashes.size(); ++i) {
      const std::uint32_t at = starts[regionOf(hashes[i])]++;
      order[at] = i;
      ordered[at] = hashes[i];
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (k + kAhead < order.size()) {
        prefetch(ordered[k + kAhead]);
        ahead(order[k + kAhead]);
      }
      add(ordered[k], order[k]);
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
  // Left uninitialised when allocated: a big table is zeroed from several threads.
  struct Slot {
    std::uint64_t hash;  // 0: empty
    std::uint32_t position;
  };

  // At most half full.
  static std::size_t slotsFor(std::size_t entries) { return std::bit_ceil(std::max<std::size_t>(16, entries * 2)); }

  void allocate(std::size_t count) {
    slots.reset();  // the old table goes before the new one is faulted in
    slots.reset(new Slot[count]);
    zeroInPieces(slots.get(), count * sizeof(Slot));
    slotCount = count;
    mask = count - 1;
    used = 0;
  }
  void place(std::uint64_t hash, std::uint32_t position) {
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].hash != 0) at = (at + 1) & mask;
    slots[at] = {hash, position};
  }
  void rehash(std::size_t count) {
    std::unique_ptr<Slot[]> old = std::move(slots);
    const std::size_t oldCount = slotCount;
    const std::size_t kept = used;
    allocate(count);
    used = kept;
    for (std::size_t at = 0; at < oldCount; ++at) {
      if (old[at].hash != 0) place(old[at].hash, old[at].position);
    }
  }

  std::unique_ptr<Slot[]> slots;  // slotCount of them, a power of two
  std::size_t slotCount = 0;
  std::size_t mask = 0;
  std::size_t used = 0;
};

}  // namespace zt::json
