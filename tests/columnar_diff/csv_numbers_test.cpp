// CSV numbers that DuckDB's sampled type guess would round: every case must report the
// changed rows a user would see in the files' text, and keep equal numbers equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar_diff/columnar_session.h"
#include "columnar_diff/columnar_table_diff.h"
#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

using testing::TempFolder;

// Builds the same object shape as the summary's "counts", so a single equality checks all four
// numbers and a mismatch prints them together.
Json counts(int same, int changed, int leftOnly, int rightOnly) {
  return Json{{"same", same}, {"changed", changed}, {"leftOnly", leftOnly}, {"rightOnly", rightOnly}};
}

// `rows` lines after the header "n,v": n counts from 1, v is `filler` except on the listed
// lines, which take the given text.
std::string csvText(int rows, const std::string& filler, const std::vector<std::pair<int, std::string>>& lines) {
  // Lines are numbered from 1 without the header, so {rows, "x"} replaces the last one. If a line
  // is listed twice, the later entry wins; a number outside 1 to rows has no effect.
  std::string text = "n,v\n";
  for (int line = 1; line <= rows; ++line) {
    std::string value = filler;
    for (const auto& [at, replacement] : lines)
      if (at == line) value = replacement;
    text += std::to_string(line) + "," + value + "\n";
  }
  return text;
}

// Keeps a pair of CSV files and their session alive together. The folder is declared before the
// session, so it is created first and removed only after the session has been destroyed. The
// constructor does not check the outcome: callers test opened["kind"] before using the session.
struct OpenedCsv {
  OpenedCsv(const std::string& leftText, const std::string& rightText) : session(testing::runtimeBinding()) {
    opened = openColumnar(session, folder.write("l.csv", leftText), folder.write("r.csv", rightText));
  }
  // The type the engine settled on for a column of the first left table. It throws when no table
  // was opened, which is why the tests assert "ok" first.
  std::string leftType(const std::string& column) const {
    for (const ColumnarColumn& c : session.leftTables.at(0).columns)
      if (c.name == column) return c.type;
    // An unknown column gives an empty type, which fails the caller's expectation instead of
    // ending the test with an exception.
    return "";
  }
  TempFolder folder;
  ColumnarSession session;
  Json opened;
};

// Checks the type chosen for the left column as well as the counts, so a failure shows whether the
// reading or the comparing went wrong.
TEST(ColumnarCsvNumbers, ValuesBeyondADoubleCompareByEveryDigit) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    std::string type;  // the left column v as read
    Json expected;
  };
  // Past the reader's sample of 20,480 rows, so its guess is made from the filler alone.
  constexpr int kLong = 30000;
  // The values sit at type limits. 340282366920938463463374607431768211455 is 2^128 - 1, the
  // largest UHUGEINT; beside a -1 no integer type holds both, so text remains.
  // -9223372036854775809 is one below the smallest BIGINT. Doubles near 12345678901234567890 are
  // 2048 apart, so a DOUBLE column would hide a changed last digit. In the case that stays DOUBLE,
  // comparing text would report three changed rows: 1.5 against 1.50, 2 against 2.0 and 1e3
  // against 1000.
  const std::vector<Case> cases = {
      {"20-digit ids differing in the last digit", "v\n12345678901234567890\n12345678901234567891\n99999999999999999999\n",
       "v\n12345678901234567890\n12345678901234567892\n99999999999999999998\n", "HUGEINT", counts(1, 2, 0, 0)},
      {"negative beyond BIGINT", "v\n-12345678901234567890\n-9223372036854775809\n",
       "v\n-12345678901234567891\n-9223372036854775809\n", "HUGEINT", counts(1, 1, 0, 0)},
      {"39 digits above HUGEINT", "v\n340282366920938463463374607431768211455\n1\n",
       "v\n340282366920938463463374607431768211454\n1\n", "UHUGEINT", counts(1, 1, 0, 0)},
      {"39 digits above HUGEINT beside a negative value", "v\n340282366920938463463374607431768211455\n-1\n",
       "v\n340282366920938463463374607431768211454\n-1\n", "VARCHAR", counts(1, 1, 0, 0)},
      {"40-digit integers", "v\n1234567890123456789012345678901234567890\n7\n",
       "v\n1234567890123456789012345678901234567891\n7\n", "VARCHAR", counts(1, 1, 0, 0)},
      {"decimals with more digits than a double keeps", "v\n0.12345678901234567891\n2.5\n",
       "v\n0.12345678901234567892\n2.5\n", "VARCHAR", counts(1, 1, 0, 0)},
      {"numbers a double holds stay numbers: trailing zeros and exponents are the same number",
       "v\n1.5\n2\n0.30000000000000004\n1e3\n", "v\n1.50\n2.0\n0.30000000000000004\n1000\n", "DOUBLE",
       counts(4, 0, 0, 0)},
      {"a 20-digit value after the sample of small integers", csvText(kLong, "5", {{kLong, "12345678901234567890"}}),
       csvText(kLong, "5", {{kLong, "12345678901234567891"}}), "HUGEINT", counts(kLong - 1, 1, 0, 0)},
      {"a long decimal after the sample of short ones", csvText(kLong, "0.5", {{kLong - 1, "0.12345678901234567891"}}),
       csvText(kLong, "0.5", {{kLong - 1, "0.12345678901234567892"}}), "VARCHAR", counts(kLong - 1, 1, 0, 0)},
      {"a fraction after the sample of integers, which the guessed BIGINT would round to 2",
       csvText(kLong, "5", {{kLong, "1.5"}}), csvText(kLong, "5", {{kLong, "2"}}), "DOUBLE", counts(kLong - 1, 1, 0, 0)},
      {"a word after the sample of integers", csvText(kLong, "5", {{kLong, "n/a"}}), csvText(kLong, "5", {{kLong, "n/b"}}),
       "VARCHAR", counts(kLong - 1, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder and session for each case, so no tables or comparison carry over from the one
    // before.
    OpenedCsv files(c.left, c.right);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    EXPECT_EQ(files.leftType("v"), c.type);
    const Json summary = compareTables(files.session, "data", "data");
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    EXPECT_EQ(summary["counts"], c.expected);
  }
}

// Only the left file holds the late value, and the right one is filler throughout. Exactly one row
// may change: the other 29,999 must still compare equal when the left column is read as VARCHAR.
TEST(ColumnarCsvTypes, AValuePastTheSampleThatTheGuessedTypeCannotHoldStillOpens) {
  struct Case {
    std::string name;
    std::string filler;
    std::string late;  // on the last line of the left file only
    std::string type;  // the left column v as read
  };
  constexpr int kLong = 30000;
  // The last case is the counterpart of the others: a late value that fits must not push the
  // column to VARCHAR.
  const std::vector<Case> cases = {
      {"a word in a column of truth values", "true", "maybe", "VARCHAR"},
      {"a word in a column of dates", "2024-01-02", "soon", "VARCHAR"},
      {"a word in a column of timestamps", "2024-01-02 10:00:00", "later", "VARCHAR"},
      {"a valid date keeps the guessed type", "2024-01-02", "2024-03-04", "DATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedCsv files(csvText(kLong, c.filler, {{kLong, c.late}}), csvText(kLong, c.filler, {}));
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    EXPECT_EQ(files.leftType("v"), c.type);
    const Json summary = compareTables(files.session, "data", "data");
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    EXPECT_EQ(summary["counts"], counts(kLong - 1, 1, 0, 0));
  }
}

TEST(ColumnarCsvNumbers, ABigIntegerKeyPairsTheRowsItNames) {
  // The ids differ only in their last digits; read as doubles they would pair the wrong rows.
  const std::string left = "id,v\n12345678901234567890,a\n12345678901234567891,b\n12345678901234567892,c\n";
  // The same ids in another order, with 'b' changed to 'B' and one id added, so pairing by
  // position would match different ids in every row.
  const std::string right = "id,v\n12345678901234567892,c\n12345678901234567890,a\n12345678901234567891,B\n"
                            "12345678901234567893,d\n";
  OpenedCsv files(left, right);
  ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
  // Compared without a key first, only to see that the engine proposes id; the proposal is not
  // applied by itself, so the key is passed explicitly below.
  const Json proposed = compareTables(files.session, "data", "data");
  EXPECT_EQ(proposed["keyProposal"]["columns"], Json::array({"id"})) << proposed.dump();
  TableCompareOptions byId;
  byId.keyColumns = {"id"};
  const Json summary = compareTables(files.session, "data", "data", byId);
  ASSERT_FALSE(summary.contains("error")) << summary.dump();
  // By id, ...890 and ...892 are the same, ...891 changed from b to B, and ...893 exists only on
  // the right: 2, 1, 0, 1.
  EXPECT_EQ(summary["counts"], counts(2, 1, 0, 1));
}

}  // namespace
}  // namespace zt::columnar
