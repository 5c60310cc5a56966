#include "json_diff/first_repeats.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "json_diff/fresh_memory.h"
#include "json_diff/json_hash.h"
#include "json_diff/parallel_work.h"

namespace zt::json {

namespace {

// A partition's table (twice its entries, 8 bytes a slot) then stays within the caches.
constexpr std::size_t kEntriesPerPartition = 1024;
constexpr std::uint64_t kColumnSalt = 0x9E3779B97F4A7C15ull;

// An entry as sorted into its partition and kept in the partition's table: the low half of
// its salted hash (the partition is the top bits) and its place in the columns, whose full
// hash is read only when the halves agree.
struct Slot {
  std::uint32_t fragment;
  std::uint32_t entry;  // column * count + position; kNone: empty slot
};

// Slots for a table of `entries`: at most half full.
std::size_t slotsFor(std::size_t entries) { return std::bit_ceil(std::max<std::size_t>(16, 2 * entries)); }

// The hash entries are placed by: one-to-one within a column, so that equal hashes stay
// equal there, and different for equal values of different columns.
std::uint64_t saltedHash(std::uint64_t hash, std::size_t column) {
  return mix64(hash + (column + 1) * kColumnSalt);
}

}  // namespace

std::vector<ColumnRepeats> firstRepeats(const std::vector<std::uint64_t>& hashes, std::size_t columns,
                                        std::size_t count, const SameValues& same) {
  std::vector<ColumnRepeats> result(columns);
  const std::size_t total = columns * count;
  if (total == 0) return result;
  const int partitionBits = std::bit_width(std::bit_ceil(std::max<std::size_t>(1, total / kEntriesPerPartition))) - 1;
  const std::size_t partitions = std::size_t{1} << partitionBits;
  const auto partitionOf = [&](std::uint64_t salted) {
    return partitionBits == 0 ? std::size_t{0} : static_cast<std::size_t>(salted >> (64 - partitionBits));
  };
  // Calls visit(entry, salted hash) over [begin, end) of the entries, in order.
  const auto forEntries = [&](std::size_t begin, std::size_t end, auto&& visit) {
    for (std::size_t column = begin / count; begin < end; ++column) {
      const std::size_t stop = std::min(end, (column + 1) * count);
      for (std::size_t entry = begin; entry < stop; ++entry) visit(entry, saltedHash(hashes[entry], column));
      begin = stop;
    }
  };

  // The entries go to their partitions in entry order: a range of them per piece, each
  // piece writing after the earlier pieces' entries of every partition.
  const std::size_t pieces = chunkCount(total);
  std::vector<std::uint32_t> counts(pieces * partitions, 0);  // [piece][partition]
  const auto inPieces = [&](auto&& work) {
    std::vector<std::function<void()>> runs;
    for (std::size_t p = 0; p < pieces; ++p) runs.emplace_back([&work, p] { work(p); });
    runTogether(runs);
  };
  const auto pieceBegin = [&](std::size_t piece) { return total * piece / pieces; };
  inPieces([&](std::size_t piece) {
    std::uint32_t* const pieceCounts = counts.data() + piece * partitions;
    forEntries(pieceBegin(piece), pieceBegin(piece + 1),
               [&](std::size_t, std::uint64_t salted) { ++pieceCounts[partitionOf(salted)]; });
  });
  std::vector<std::uint32_t> starts(partitions + 1, 0);
  std::size_t largest = 0;
  {
    std::uint32_t at = 0;
    for (std::size_t q = 0; q < partitions; ++q) {
      starts[q] = at;
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::uint32_t here = counts[piece * partitions + q];
        counts[piece * partitions + q] = at;  // now the piece's next place in the partition
        at += here;
      }
      largest = std::max<std::size_t>(largest, at - starts[q]);
    }
    starts[partitions] = at;
  }
  std::vector<Slot> sorted;
  reserveFaulted(sorted, total);
  sorted.resize(total);
  inPieces([&](std::size_t piece) {
    std::uint32_t* const next = counts.data() + piece * partitions;
    forEntries(pieceBegin(piece), pieceBegin(piece + 1), [&](std::size_t entry, std::uint64_t salted) {
      sorted[next[partitionOf(salted)]++] = {static_cast<std::uint32_t>(salted), static_cast<std::uint32_t>(entry)};
    });
  });

  // Reads one partition's entries into `table`, which has room for twice as many.
  const auto testPartition = [&](std::size_t q, std::vector<Slot>& table, std::vector<ColumnRepeats>& events) {
    const std::uint32_t begin = starts[q];
    const std::uint32_t end = starts[q + 1];
    const std::size_t mask = slotsFor(end - begin) - 1;
    std::fill(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(mask + 1), Slot{0, ColumnRepeats::kNone});
    for (std::uint32_t s = begin; s < end; ++s) {
      const auto [fragment, entry] = sorted[s];
      const std::size_t column = entry / count;
      const std::uint32_t position = static_cast<std::uint32_t>(entry - column * count);
      std::size_t at = fragment & mask;
      bool equal = false;
      for (; table[at].entry != ColumnRepeats::kNone; at = (at + 1) & mask) {
        const Slot& slot = table[at];
        if (slot.fragment != fragment || slot.entry / count != column || hashes[slot.entry] != hashes[entry]) continue;
        if (same(column, static_cast<std::uint32_t>(slot.entry - column * count), position)) {
          equal = true;
          break;
        }
        events[column].firstCollision = std::min(events[column].firstCollision, position);
      }
      if (equal) {
        events[column].firstEqual = std::min(events[column].firstEqual, position);
      } else {
        table[at] = {fragment, entry};
      }
    }
  };
  // Each worker takes partitions one after the other, with a table of its own and its own
  // first events per column; the earliest of all is the answer. Hashes spread evenly, so a
  // partition far above the others holds mostly one value repeated: those few are read
  // here afterwards, with a table made for them.
  const std::size_t tableSlots = slotsFor(std::min(largest, 2 * kEntriesPerPartition));
  std::vector<std::vector<Slot>> tables(pieces, std::vector<Slot>(tableSlots));
  std::vector<std::vector<ColumnRepeats>> found(pieces, std::vector<ColumnRepeats>(columns));
  std::atomic<std::size_t> nextPartition{0};
  inPieces([&](std::size_t worker) {
    for (std::size_t q = nextPartition++; q < partitions; q = nextPartition++) {
      if (slotsFor(starts[q + 1] - starts[q]) <= tableSlots) testPartition(q, tables[worker], found[worker]);
    }
  });
  for (std::size_t q = 0; q < partitions; ++q) {
    if (slotsFor(starts[q + 1] - starts[q]) <= tableSlots) continue;
    std::vector<Slot> table(slotsFor(starts[q + 1] - starts[q]));
    testPartition(q, table, found[0]);
  }
  for (const std::vector<ColumnRepeats>& events : found) {
    for (std::size_t column = 0; column < columns; ++column) {
      result[column].firstEqual = std::min(result[column].firstEqual, events[column].firstEqual);
      result[column].firstCollision = std::min(result[column].firstCollision, events[column].firstCollision);
    }
  }
  return result;
}

}  // namespace zt::json
