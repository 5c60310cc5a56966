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
  // Makes room for `count` ids in all without growing on the way.
  void reserve(std::size_t count) { positions.reserve(count); }
  // Registers rows[row] under its id unless an earlier row has that id; returns whether it
  // was registered.
  bool insert(const std::vector<DiffRow>& rows, std::uint32_t row) {
    const std::string_view id = rows[row].id;
    const std::uint64_t hash = idHash(id);
    if (positions.find(hash, [&](std::uint32_t other) { return rows[other].id == id; }) != HashPositions::kNone) {
      return false;
    }
    positions.insert(hash, row);
    return true;
  }
  // Starts loading the slot where the id will be looked for or stored: runs of children
  // know their ids ahead, and the table is far larger than the caches.
  void prefetch(std::string_view id) const { positions.prefetch(idHash(id)); }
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
