// The session's map from a row id to the first row that has it: the rows' positions under
// the hashes of their ids. The ids themselves stay in the rows, so a million rows cost no
// allocation and no second copy of their ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json_diff/diff_row.h"
#include "json_diff/hash_positions.h"
#include "json_diff/json_hash.h"

namespace zt::json {

class RowIdIndex {
 public:
  // Registers rows[row] under its id unless a row of a smaller index has that id; a row of
  // a greater index that had it gives it up. Returns whether the id was new.
  bool insert(const std::vector<DiffRow>& rows, std::uint32_t row) {
    const std::string_view id = rows[row].id;
    return positions.insertOrLower(idHash(id), row, [&](std::uint32_t other) { return rows[other].id == id; });
  }
  // insert for each of these rows, in any order: the first row with an id keeps it however
  // the runs of children are registered. A big run goes in a table region at a time.
  void insertAll(const std::vector<DiffRow>& rows, const std::vector<std::uint32_t>& added) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(added.size());
    for (const std::uint32_t row : added) hashes.push_back(idHash(rows[row].id));
    // In table order the entries of `added` are read at random and are asked for ahead;
    // the rows themselves only when two ids share a hash.
    positions.addByRegion(
        hashes,
        [&](std::uint64_t hash, std::uint32_t i) {
          positions.insertOrLower(hash, added[i],
                                  [&](std::uint32_t other) { return rows[other].id == rows[added[i]].id; });
        },
        [&](std::uint32_t i) { __builtin_prefetch(&added[i]); });
  }
  // The first row with this id, or kNoIndex.
  std::uint32_t find(const std::vector<DiffRow>& rows, std::string_view id) const {
    const std::uint32_t found = positions.find(
        idHash(id), [&](std::uint32_t row) { return row < rows.size() && rows[row].id == id; });
    return found == HashPositions::kNone ? kNoIndex : found;
  }
  std::size_t size() const { return positions.size(); }
  // Forgets every id and releases the table.
  void clear() { positions.release(); }

 private:
  // Never 0, as the table requires: seededFnv ends in mix64.
  static std::uint64_t idHash(std::string_view id) { return seededFnv(kEntrySeed, id); }

  HashPositions positions;
};

}  // namespace zt::json
