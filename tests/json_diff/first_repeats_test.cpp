#include "json_diff/first_repeats.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::json {
namespace {

// Columns of values with hashes chosen by hand: equal values share a hash, and so do some
// different ones.
struct Columns {
  std::size_t count = 0;
  std::vector<std::vector<std::uint64_t>> hashes;
  std::vector<std::vector<int>> values;
};

// The answer read one value after the other, as the contract words it.
std::vector<ColumnRepeats> inOrder(const Columns& columns) {
  std::vector<ColumnRepeats> result(columns.hashes.size());
  for (std::size_t c = 0; c < columns.hashes.size(); ++c) {
    std::map<std::uint64_t, std::vector<std::uint32_t>> kept;
    for (std::uint32_t p = 0; p < columns.count; ++p) {
      bool equal = false;
      for (const std::uint32_t q : kept[columns.hashes[c][p]]) {
        if (columns.values[c][q] == columns.values[c][p]) {
          equal = true;
          break;
        }
        result[c].firstCollision = std::min(result[c].firstCollision, p);
      }
      if (equal) {
        result[c].firstEqual = std::min(result[c].firstEqual, p);
      } else {
        kept[columns.hashes[c][p]].push_back(p);
      }
    }
  }
  return result;
}

std::vector<ColumnRepeats> atOnce(const Columns& columns) {
  std::vector<std::uint64_t> all;
  for (const std::vector<std::uint64_t>& column : columns.hashes) all.insert(all.end(), column.begin(), column.end());
  return firstRepeats(all, columns.hashes.size(), columns.count, [&](std::size_t c, std::uint32_t a, std::uint32_t b) {
    return columns.values[c][a] == columns.values[c][b];
  });
}

// Column c, value v at every position: hash and value equal to the position unless changed.
struct Change {
  std::size_t column;
  std::uint32_t position;
  std::uint64_t hash;
  int value;
};

Columns columnsOf(std::size_t width, std::size_t count, const std::vector<Change>& changes) {
  Columns columns;
  columns.count = count;
  columns.hashes.assign(width, std::vector<std::uint64_t>(count));
  columns.values.assign(width, std::vector<int>(count));
  for (std::size_t c = 0; c < width; ++c) {
    for (std::uint32_t p = 0; p < count; ++p) {
      columns.hashes[c][p] = (std::uint64_t{p} + 1) * 0x9E3779B97F4A7C15ull;  // the same in every column
      columns.values[c][p] = static_cast<int>(p);
    }
  }
  for (const Change& change : changes) {
    columns.hashes[change.column][change.position] = change.hash;
    columns.values[change.column][change.position] = change.value;
  }
  return columns;
}

std::string text(const std::vector<ColumnRepeats>& repeats) {
  std::string out;
  for (const ColumnRepeats& column : repeats) {
    const auto at = [](std::uint32_t p) { return p == ColumnRepeats::kNone ? std::string("-") : std::to_string(p); };
    out += "(" + at(column.firstEqual) + " " + at(column.firstCollision) + ")";
  }
  return out;
}

// Spread over partitions and threads, the first repeat and first collision of every column
// are those of reading it in order: small and long columns, repeats early and in the last
// value, different values of one hash before and after a repeat, columns holding the same
// values, and one value repeated so often that its partition is far above the others.
TEST(FirstRepeats, AgreeWithReadingEachColumnInOrder) {
  const std::uint64_t shared = 0x1234567890ABCDEFull;  // a hash given to different values
  struct Case {
    std::string name;
    std::size_t width;
    std::size_t count;
    std::vector<Change> changes;
    std::string expected;
  };
  std::vector<Change> flood;  // column 1: from 5000 on, one value again and again
  for (std::uint32_t p = 5000; p < 150000; ++p) flood.push_back({1, p, shared, -1});
  const std::vector<Case> cases = {
      {"all different", 3, 10, {}, "(- -)(- -)(- -)"},
      {"a repeat, then a collision", 1, 10, {{0, 3, shared, 100}, {0, 6, shared, 100}, {0, 8, shared, 200}},
       "(6 8)"},
      {"a collision, then a repeat", 1, 10, {{0, 2, shared, 100}, {0, 4, shared, 200}, {0, 7, shared, 100}},
       "(7 4)"},
      {"long columns: a repeat in the last value, collisions far apart", 3, 200000,
       {{1, 199999, 4 * 0x9E3779B97F4A7C15ull, 3},
        {2, 100, shared, 100},
        {2, 150000, shared, 150000},
        {2, 180000, 8 * 0x9E3779B97F4A7C15ull, 7}},
       "(- -)(199999 -)(180000 150000)"},
      {"one value flooding its partition", 2, 150000, flood, "(- -)(5001 -)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Columns columns = columnsOf(test.width, test.count, test.changes);
    EXPECT_EQ(text(inOrder(columns)), test.expected);
    EXPECT_EQ(text(atOnce(columns)), test.expected);
  }
}

}  // namespace
}  // namespace zt::json
