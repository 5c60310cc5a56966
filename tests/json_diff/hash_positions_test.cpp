#include "json_diff/hash_positions.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_diff/row_id_index.h"

namespace zt::json {
namespace {

// Every position under a hash, in the order find visits them.
std::vector<std::uint32_t> positionsUnder(const HashPositions& table, std::uint64_t hash) {
  std::vector<std::uint32_t> visited;
  table.find(hash, [&](std::uint32_t position) {
    visited.push_back(position);
    return false;
  });
  return visited;
}

// Added a region at a time (sizes below, at and far above the point where regions start),
// entries are found as if inserted one after the other: all of them, and those of one hash
// in the order given, also when the table held entries before and when hashes share slots.
TEST(HashPositions, EntriesAddedByRegionAreFoundInTheOrderGiven) {
  for (const std::size_t count : {10u, 5000u, 300000u}) {
    SCOPED_TRACE(count);
    HashPositions table;
    table.insert(0x5555, 1000000);  // already there: visited before the ones added below
    std::vector<std::uint64_t> hashes;
    std::map<std::uint64_t, std::vector<std::uint32_t>> expected{{0x5555, {1000000}}};
    for (std::uint32_t i = 0; i < count; ++i) {
      // Runs of three entries per hash, and a hundred entries under the hash already there.
      const std::uint64_t hash = i % 7 == 0 && i < 700 ? 0x5555 : (std::uint64_t{i / 3} * 0x9E3779B97F4A7C15ull) | 1;
      hashes.push_back(hash);
      expected[hash].push_back(i);
    }
    table.addByRegion(hashes, [&](std::uint64_t hash, std::uint32_t i) { table.insert(hash, i); });
    EXPECT_EQ(table.size(), count + 1);
    for (const auto& [hash, positions] : expected) ASSERT_EQ(positionsUnder(table, hash), positions) << hash;
    EXPECT_TRUE(positionsUnder(table, 0x9999).empty());
  }
}

// Rows known by their ids, registered and looked up as the session does with its rows.
struct NamedRows {
  std::vector<std::string> ids;

  bool insert(RowIdIndex& index, std::uint32_t row) const {
    return index.insert(RowIdIndex::idHash(ids[row]), row, [&](std::uint32_t other) { return ids[other] == ids[row]; });
  }
  void insertAll(RowIdIndex& index, const std::vector<std::uint32_t>& added) const {
    std::vector<std::uint64_t> hashes;
    for (const std::uint32_t row : added) hashes.push_back(RowIdIndex::idHash(ids[row]));
    index.insertAll(hashes, added, [&](std::uint32_t i, std::uint32_t other) { return ids[other] == ids[added[i]]; });
  }
  std::uint32_t find(const RowIdIndex& index, const std::string& id) const {
    return index.find(id, [&](std::uint32_t row) { return row < ids.size() && ids[row] == id; });
  }
};

// An id shared by several rows (a key with a dot beside a nested member, a repeated key)
// belongs to the row of the smallest index, whichever registers first: rows below a child
// are registered before the child's run of siblings goes in.
TEST(RowIdIndex, TheFirstRowOfAnIdKeepsItInAnyRegistrationOrder) {
  const NamedRows rows{{"$", "$.a.b", "$.a", "$.a.b", "$.c", "$.c", "$.d"}};
  RowIdIndex index;
  rows.insertAll(index, {3});  // "$.a"'s child, made while its parent's run was built
  EXPECT_FALSE(index.idsRepeat());
  rows.insertAll(index, {1, 2, 4, 5, 6});
  EXPECT_FALSE(rows.insert(index, 5));  // a repeated key: the earlier member keeps the id
  EXPECT_TRUE(rows.insert(index, 0));
  const std::map<std::string, std::uint32_t> expected{{"$", 0}, {"$.a.b", 1}, {"$.a", 2}, {"$.c", 4}, {"$.d", 6}};
  for (const auto& [id, row] : expected) EXPECT_EQ(rows.find(index, id), row) << id;
  EXPECT_EQ(rows.find(index, "$.e"), kNoIndex);
  EXPECT_EQ(index.size(), expected.size());
  // Ids now name more than one row, which lookups by row must then allow for.
  EXPECT_TRUE(index.idsRepeat());
  index.clear();
  EXPECT_FALSE(index.idsRepeat());
}

// A run of a big array's children goes in by region; each id is found at its own row.
TEST(RowIdIndex, BigRunsFindEveryRow) {
  std::vector<std::string> ids;
  for (int i = 0; i < 200000; ++i) ids.push_back("$[id=" + std::to_string(i) + "]");
  ids.push_back("$[id=17]");  // a later row with an id taken
  const NamedRows rows{ids};
  std::vector<std::uint32_t> run(ids.size());
  for (std::uint32_t r = 0; r < run.size(); ++r) run[r] = static_cast<std::uint32_t>(run.size()) - 1 - r;  // backwards
  RowIdIndex index;
  rows.insertAll(index, run);
  EXPECT_EQ(index.size(), 200000u);
  for (std::uint32_t r = 0; r < 200000; ++r) ASSERT_EQ(rows.find(index, ids[r]), r) << ids[r];
}

}  // namespace
}  // namespace zt::json
