// Where the values of several columns first repeat, all columns in one pass: the uniqueness
// test of key fields over arrays of millions of elements. The values come as 64-bit hashes;
// telling two values of one hash apart is the caller's.
//
// The answer is that of reading each column in order and looking every value up among the
// values kept before it with the same hash: a value equal to one of them is a repeat and is
// not kept; one that only shares the hash with different values is a collision and is kept.
// Instead the entries are spread by hash over small tables, each a cache's size, filled from
// several threads: a column's values of one hash still meet in position order, so the first
// repeat and the first collision come out at the same positions. Every large buffer is
// allocated, and freed, by the calling thread: memory freed by a worker stays with that
// thread's allocator and would be resident for nothing afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zt::json {

// A column's first repeat and first collision, as positions, or kNone.
struct ColumnRepeats {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t firstEqual = kNone;
  std::uint32_t firstCollision = kNone;
};

// Whether the values at two positions of a column (earlier, later), which share a hash, are
// equal. Called from several threads at once.
using SameValues = std::function<bool(std::size_t column, std::uint32_t earlier, std::uint32_t later)>;

// hashes: the columns one after the other, `count` values each; columns * count must stay
// below 2^32. Values of different columns never meet.
std::vector<ColumnRepeats> firstRepeats(const std::vector<std::uint64_t>& hashes, std::size_t columns,
                                        std::size_t count, const SameValues& same);

}  // namespace zt::json
