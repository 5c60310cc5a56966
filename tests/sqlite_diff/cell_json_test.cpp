// Cell comparison, display values and row-key texts.
#include <gtest/gtest.h>

#include <cmath>

#include "sqlite_diff/cell_json.h"
#include "sqlite_diff/value_compare.h"

namespace zt::sqlite {
namespace {

// Each call opens a separate empty database. No tables are needed, since the tests only evaluate
// literal SELECT lists.
SqliteConnection memoryDatabase() {
  std::string error;
  return SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error, "");
}

// A statement positioned on the single row of `selectList`.
SqliteStatement rowOf(const SqliteConnection& connection, const std::string& selectList) {
  // SQLite evaluates the literals itself, so the cells carry genuine storage classes. Failures use
  // EXPECT because gtest's ASSERT macros cannot return from a function with a result; the step is
  // skipped when preparing failed.
  SqliteStatement statement = SqliteStatement::prepare(connection, "SELECT " + selectList);
  EXPECT_TRUE(statement) << connection.errorMessage() << " in " << selectList;
  if (statement) {
    EXPECT_EQ(statement.step(), SQLITE_ROW);
  }
  return statement;
}

// `a` and `b` are SQL expressions, and `order` is the exact result expected, -1, 0 or 1, not just
// its sign.
struct CompareCase {
  std::string a;
  std::string b;
  int order;
  bool equal;
};

TEST(CellCompare, CompareValuesAndValuesEqual) {
  // The order across classes is NULL, numbers, text, blob, so 'b' sorts before x'00'. INTEGER and
  // REAL compare by value. The two largest integers would round to the same double, so they must
  // be compared as integers. NULL equals NULL here, unlike with SQL's = operator.
  const std::vector<CompareCase> cases = {
      {"1", "1.0", 0, true},
      {"'1'", "1", 1, false},
      {"NULL", "NULL", 0, true},
      {"NULL", "-5", -1, false},
      {"9.5", "'a'", -1, false},
      {"'b'", "x'00'", -1, false},
      {"'abc'", "'abd'", -1, false},
      {"'ab'", "'abc'", -1, false},
      {"'é'", "'z'", 1, false},  // unsigned bytes: 0xC3 > 'z'
      {"x''", "x''", 0, true},
      {"x''", "x'00'", -1, false},
      {"x'FF'", "x'01'", 1, false},
      {"9223372036854775807", "9223372036854775806", 1, false},
      {"2", "2.5", -1, false},
      {"5", "5.0", 0, true},
  };
  SqliteConnection connection = memoryDatabase();
  for (const CompareCase& testCase : cases) {
    SCOPED_TRACE(testCase.a + " vs " + testCase.b);
    SqliteStatement a = rowOf(connection, testCase.a);
    SqliteStatement b = rowOf(connection, testCase.b);
    EXPECT_EQ(compareValues(a, 0, b, 0), testCase.order);
    // Swapping the sides must flip the sign, so an order that depends on argument position fails.
    EXPECT_EQ(compareValues(b, 0, a, 0), -testCase.order);
    EXPECT_EQ(valuesEqual(a, 0, b, 0), testCase.equal);
  }
}

TEST(CellJson, DisplayValues) {
  // Integers a double cannot hold exactly are shown as text: 9007199254740993 would round to
  // 9007199254740992 in a reader that uses doubles. Infinities are text because JSON has no number
  // for them. A blob shows at most its first 16 bytes, so 21 bytes end in "..." and exactly 16 do
  // not.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"42", 42},
      {"-9007199254740991", -9007199254740991},
      {"9007199254740993", "9007199254740993"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1.5", 1.5},
      {"9e999", "inf"},
      {"-9e999", "-inf"},
      {"'text ü'", "text ü"},
      {"NULL", nullptr},
      {"x'01ABFF'", "[BLOB 3 bytes: 01ABFF]"},
      {"x''", "[BLOB 0 bytes]"},
      {"x'000102030405060708090A0B0C0D0E0F1011121314'", "[BLOB 21 bytes: 000102030405060708090A0B0C0D0E0F...]"},
      {"x'000102030405060708090A0B0C0D0E0F'", "[BLOB 16 bytes: 000102030405060708090A0B0C0D0E0F]"},
  };
  SqliteConnection connection = memoryDatabase();
  for (const auto& [sql, expected] : cases) {
    SqliteStatement row = rowOf(connection, sql);
    EXPECT_EQ(cellJson(row, 0), expected) << sql;
  }
}

// A key text must bind back to exactly the value it came from, whatever its class.
TEST(RowKey, RoundTripsEveryStorageClass) {
  // Values plain JSON cannot carry exactly get a tagged object: blobs, large integers, infinities,
  // and text that is not UTF-8, such as C3 28, where 28 cannot continue C3. 1.0 keeps its ".0" so
  // that it binds back as REAL and not INTEGER.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"7, 'a'", R"j([7,"a"])j"},
      {"x'00FF10'", R"j([{"blob":"00FF10"}])j"},
      {"x''", R"j([{"blob":""}])j"},
      {"9007199254740993", R"j([{"integer":"9007199254740993"}])j"},
      {"0.1", "[0.1]"},
      {"9e999", R"j([{"real":"inf"}])j"},
      {"CAST(x'C328' AS TEXT)", R"j([{"text":"C328"}])j"},
      {"NULL, 'ü'", R"j([null,"ü"])j"},
      {"1.0, -2.5, 1e300", "[1.0,-2.5,1e+300]"},
      {"'q\"b\\' || char(10) || char(1)", R"j(["q\"b\\\u000a\u0001"])j"},
      {"-9007199254740991", "[-9007199254740991]"},
  };
  SqliteConnection connection = memoryDatabase();
  for (const auto& [selectList, expectedText] : cases) {
    SCOPED_TRACE(selectList);
    SqliteStatement row = rowOf(connection, selectList);
    const int count = row.columnCount();
    const std::string keyText = renderKey(row, 0, count);
    EXPECT_EQ(keyText, expectedText);
    std::string echo = "SELECT ";
    // Two key columns give "SELECT ?, ?". A bare parameter has no affinity, so each result column
    // returns the class that was bound.
    for (int index = 1; index <= count; ++index) echo += (index > 1 ? ", ?" : "?");
    SqliteStatement bound = SqliteStatement::prepare(connection, echo);
    ASSERT_TRUE(bindRowKey(bound, keyText));
    ASSERT_EQ(bound.step(), SQLITE_ROW);
    for (int index = 0; index < count; ++index) {
      // The class is checked separately because compareValues returns 0 for 1 against 1.0 and
      // would miss a REAL that came back as INTEGER.
      EXPECT_EQ(bound.columnType(index), row.columnType(index));
      EXPECT_EQ(compareValues(bound, index, row, index), 0);
    }
  }
}

}  // namespace
}  // namespace zt::sqlite
