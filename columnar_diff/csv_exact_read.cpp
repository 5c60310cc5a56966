#include "columnar_diff/csv_exact_read.h"

#include <vector>

#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::columnar {

namespace {

// What a column's values need to be held exactly, from the narrowest: a column takes the
// greatest rank among its values.
enum NumberRank { kNoValue = 0, kBigint = 1, kHugeint = 2, kUhugeint = 3, kDouble = 4, kText = 5 };

// The digits of a number's text without the exponent, sign, point and the zeros at either
// end: "-0.01230e5" gives "123".
std::string significantDigits(const std::string& text) {
  return "trim(regexp_replace(regexp_replace(" + text + ", '[eE].*', ''), '[^0-9]', '', 'g'), '0')";
}

// The rank of one value. The integer casts round "1.5" to 2, so only plain digit strings
// may take an integer type. A text with at most 15 digits and no exponent is held by a
// double exactly; a longer one when the double's shortest text has the same significant
// digits (then both are the same number, and no two such texts share a double).
std::string rankOf(const std::string& column) {
  const std::string number = "TRY_CAST(" + column + " AS DOUBLE)";
  const std::string shortest = "CAST(" + number + " AS VARCHAR)";
  return "CASE WHEN " + column + " IS NULL THEN 0"
         " WHEN NOT regexp_full_match(" + column + ", ' *[+-]?[0-9]+ *') THEN (CASE WHEN " + number + " IS NULL THEN 5"
         " WHEN (length(" + column + ") <= 15 AND NOT contains(" + column + ", 'e') AND NOT contains(" + column + ", 'E'))"
         " OR " + shortest + " = " + column + " OR " + significantDigits(column) + " = " + significantDigits(shortest) +
         " THEN 4 ELSE 5 END)"
         // At most 18 digits always fit; a longer text is tried as the next wider type.
         " WHEN length(" + column + ") <= 18 OR TRY_CAST(" + column + " AS BIGINT) IS NOT NULL THEN 1"
         " WHEN TRY_CAST(" + column + " AS HUGEINT) IS NOT NULL THEN 2"
         " WHEN TRY_CAST(" + column + " AS UHUGEINT) IS NOT NULL THEN 3"
         " ELSE 5 END";
}

bool numericGuess(const std::string& type) {
  const std::string lower = text::lowerAscii(type);
  return lower == "bigint" || lower == "double";
}

struct GuessedColumn {
  std::string name;
  std::string type;
};

}  // namespace

bool readCsvExactly(const ColumnarSession& session, const std::string& fileLiteral, const std::string& copyName,
                    std::string& error) {
  const std::string reader = "read_csv_auto(" + fileLiteral;
  std::vector<GuessedColumn> numeric;
  {
    // Describing runs only the reader's detection, on its sample.
    DuckDbResult result(session.binding);
    if (!session.run("DESCRIBE SELECT * FROM " + reader + ")", &result, error)) return false;
    for (DuckDbIndex row = 0; row < result.rowCount(); ++row) {
      GuessedColumn column{session.binding.cellText(result, 0, row), session.binding.cellText(result, 1, row)};
      if (numericGuess(column.type)) numeric.push_back(std::move(column));
    }
  }
  if (numeric.empty())
    return session.run("CREATE OR REPLACE TEMP TABLE " + copyName + " AS SELECT * FROM " + reader + ")", nullptr, error);

  std::string types;
  std::string ranks;
  for (const GuessedColumn& column : numeric) {
    const std::string quoted = text::quoteIdentifier(column.name);
    types += (types.empty() ? "" : ", ") + text::quoteLiteral(column.name) + ": 'VARCHAR'";
    // A negative value rules out UHUGEINT; in a column of integers a '-' is a sign.
    ranks += (ranks.empty() ? "" : ", ") + std::string("max(") + rankOf(quoted) + "), bool_or(contains(" + quoted +
             ", '-'))";
  }
  if (!session.run("CREATE OR REPLACE TEMP TABLE " + copyName + " AS SELECT * FROM " + reader + ", types = {" + types +
                       "})",
                   nullptr, error))
    return false;

  DuckDbResult result(session.binding);
  if (!session.run("SELECT " + ranks + " FROM " + copyName, &result, error)) return false;
  for (std::size_t index = 0; index < numeric.size(); ++index) {
    const DuckDbIndex column = static_cast<DuckDbIndex>(2 * index);
    const std::string rankText = session.binding.cellText(result, column, 0);
    const int rank = rankText.size() == 1 ? rankText[0] - '0' : kNoValue;  // NULL: no rows
    const bool negative = session.binding.cellText(result, column + 1, 0) == "true";
    std::string type;
    switch (rank) {
      case kNoValue: type = numeric[index].type; break;
      case kBigint: type = "BIGINT"; break;
      case kHugeint: type = "HUGEINT"; break;
      case kUhugeint: type = negative ? "" : "UHUGEINT"; break;
      case kDouble: type = "DOUBLE"; break;
      default: break;
    }
    if (type.empty()) continue;  // kept as text
    // Altering one column rewrites only that column.
    if (!session.run("ALTER TABLE " + copyName + " ALTER COLUMN " + text::quoteIdentifier(numeric[index].name) +
                         " SET DATA TYPE " + type,
                     nullptr, error))
      return false;
  }
  return true;
}

}  // namespace zt::columnar
