// The session's map from a row id to the first row that has it: the rows' positions under
// the hashes of their ids. The ids themselves are not kept anywhere (see row_labels.h):
// the caller hashes an id once, while it is at hand, and tells two rows under one hash
// apart by deriving their ids, which only rows of equal hashes ever need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json_diff/hash_positions.h"
#include "json_diff/json_hash.h"
#include "json_diff/json_node.h"

namespace zt::json {

class RowIdIndex {
 public:
  // The hash a row is registered under; never 0, as the table requires (seededFnv ends in mix64).
  static std::uint64_t idHash(std::string_view id) { return seededFnv(kEntrySeed, id); }

  // Registers row under the hash of its id unless a row of a smaller index has that id; a
  // row of a greater index that had it gives it up. sameId(other) tells whether the row
  // `other`, registered under the same hash, has row's id. Returns whether the id was new.
  template <typename SameId>
  bool insert(std::uint64_t hash, std::uint32_t row, SameId&& sameId) {
    const bool added = positions.insertOrLower(hash, row, sameId);
    repeated = repeated || !added;
    return added;
  }
  // insert(hashes[i], added[i], ...) for every i, in any order: the first row with an id
  // keeps it however the runs of children are registered. sameId(i, other) tells whether
  // the row `other` has the id of added[i]. A big run goes in a table region at a time.
  template <typename SameId>
  void insertAll(const std::vector<std::uint64_t>& hashes, const std::vector<std::uint32_t>& added,
                 SameId&& sameId) {
    // In table order the entries of `added` are read at random and are asked for ahead.
    positions.addByRegion(
        hashes,
        [&](std::uint64_t hash, std::uint32_t i) {
          insert(hash, added[i], [&](std::uint32_t other) { return sameId(i, other); });
        },
        [&](std::uint32_t i) { __builtin_prefetch(&added[i]); });
  }
  // The first row with this id, or kNoIndex; hasId(row) tells whether a row under the id's
  // hash has this id.
  template <typename HasId>
  std::uint32_t find(std::string_view id, HasId&& hasId) const {
    const std::uint32_t found = positions.find(idHash(id), hasId);
    return found == HashPositions::kNone ? kNoIndex : found;
  }
  std::size_t size() const { return positions.size(); }
  // Whether some row was registered with an id another row has: while none was, a row's id
  // names that row alone.
  bool idsRepeat() const { return repeated; }
  // Forgets every id and releases the table.
  void clear() {
    positions.release();
    repeated = false;
  }

 private:
  HashPositions positions;
  bool repeated = false;
};

}  // namespace zt::json
