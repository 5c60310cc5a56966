// table.page with "search": rows where a value of either side contains the text, case
// folded, within the status filter, paged over the matches.
#include <gtest/gtest.h>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

struct SearchCase {
  std::string search;
  std::string filter;
  std::int64_t offset;
  std::int64_t limit;
  Json seqs;           // of the returned rows
  int totalFiltered;
};

TEST(PageSearch, KeepsRowsWhereEitherSideContainsTheText) {
  ScratchFolder folder;
  // seq 1 same "Apple", 2 changed "pear"->"Pineapple", 3 leftOnly "grape", 4 rightOnly 42,
  // then 100 same rows "row N".
  makeDatabase(folder.path("l.db"),
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'Apple'),(2,'pear'),(3,'grape');"
               "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 109)"
               " INSERT INTO t SELECT i, 'row ' || i FROM n;");
  makeDatabase(folder.path("r.db"),
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'Apple'),(2,'Pineapple'),(4,42);"
               "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 109)"
               " INSERT INTO t SELECT i, 'row ' || i FROM n;");
  SqliteEngine engine;
  testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  ASSERT_FALSE(engine.compareTable("t", "t", {}).contains("error"));

  const std::vector<SearchCase> cases = {
      {"APPLE", "all", 0, 200, {1, 2}, 2},             // either side, any case
      {"apple", "changed", 0, 200, {2}, 1},            // within the status filter
      {"pear", "all", 0, 200, {2}, 1},                 // the left value of a changed row
      {"42", "all", 0, 200, {4, 37}, 2},               // the number 42 as written, and "row 42"
      {"grape", "leftOnly", 0, 200, {3}, 1},
      {"kiwi", "all", 0, 200, Json::array(), 0},
      // "row 10".."row 19" (seq 5..14), then "row 100".."row 109" (seq 95..104), paged
      {"row 1", "all", 0, 3, {5, 6, 7}, 20},
      {"row 1", "all", 10, 3, {95, 96, 97}, 20},
      {"row 1", "all", 19, 5, {104}, 20},
      {"", "all", 0, 2, {1, 2}, 104},                  // empty: no search
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.search + " " + c.filter + " " + std::to_string(c.offset));
    const Json page = engine.page(c.offset, c.limit, c.filter, c.search);
    ASSERT_FALSE(page.contains("error")) << page.dump();
    Json seqs = Json::array();
    for (const Json& row : page["rows"]) seqs.push_back(row["seq"]);
    EXPECT_EQ(page["totalFiltered"], c.totalFiltered);
    EXPECT_EQ(seqs, c.seqs);
  }
}

}  // namespace
}  // namespace zt::sqlite
