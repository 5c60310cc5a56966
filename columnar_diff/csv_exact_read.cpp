#include "columnar_diff/csv_exact_read.h"

#include <algorithm>
#include <vector>

#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::columnar {

namespace {

// What a column's values need to be held exactly, from the narrowest: a column needs the
// greatest of its values' needs.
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

// The reader's failure when a value past its sample does not fit the type it guessed.
bool isConversionError(const std::string& error) { return error.find("Conversion Error") != std::string::npos; }

bool readWithReader(const ColumnarSession& session, const std::string& reader, const std::string& copyName,
                    std::vector<CsvNumberColumn>& numbers, std::string& error) {
  numbers.clear();
  {
    // Describing runs only the reader's detection, on its sample.
    DuckDbResult result(session.binding);
    if (!session.run("DESCRIBE SELECT * FROM " + reader + ")", &result, error)) return false;
    for (DuckDbIndex row = 0; row < result.rowCount(); ++row) {
      CsvNumberColumn column;
      column.name = session.binding.cellText(result, 0, row);
      column.guessedType = session.binding.cellText(result, 1, row);
      if (numericGuess(column.guessedType)) numbers.push_back(std::move(column));
    }
  }
  if (numbers.empty())
    return session.run("CREATE OR REPLACE TEMP TABLE " + copyName + " AS SELECT * FROM " + reader + ")", nullptr, error);

  std::string types;
  std::string needs;
  for (const CsvNumberColumn& column : numbers) {
    const std::string quoted = text::quoteIdentifier(column.name);
    types += (types.empty() ? "" : ", ") + text::quoteLiteral(column.name) + ": 'VARCHAR'";
    // In a column of integers a '-' is a sign, and a negative value rules out UHUGEINT.
    needs += (needs.empty() ? "" : ", ") + std::string("max(") + rankOf(quoted) + "), bool_or(contains(" + quoted +
             ", '-'))";
  }
  if (!session.run("CREATE OR REPLACE TEMP TABLE " + copyName + " AS SELECT * FROM " + reader + ", types = {" + types +
                       "})",
                   nullptr, error))
    return false;

  DuckDbResult result(session.binding);
  if (!session.run("SELECT " + needs + " FROM " + copyName, &result, error)) return false;
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    const DuckDbIndex column = static_cast<DuckDbIndex>(2 * index);
    const std::string need = session.binding.cellText(result, column, 0);
    numbers[index].need = need.size() == 1 ? need[0] - '0' : kNoValue;  // NULL: no rows
    numbers[index].negative = session.binding.cellText(result, column + 1, 0) == "true";
  }
  return true;
}

}  // namespace

bool readCsvAsText(const ColumnarSession& session, const std::string& fileLiteral, const std::string& copyName,
                   std::vector<CsvNumberColumn>& numbers, std::string& error) {
  const std::string reader = "read_csv_auto(" + fileLiteral;
  if (readWithReader(session, reader, copyName, numbers, error)) return true;
  if (!isConversionError(error)) return false;
  // A date, time or truth value guessed from the sample, and a later value that is none: the
  // types are guessed again from every row, which costs a second pass only for such files.
  error.clear();
  return readWithReader(session, reader + ", sample_size = -1", copyName, numbers, error);
}

bool typeCsvNumbers(const ColumnarSession& session, const std::string& copyName,
                    const std::vector<CsvNumberColumn>& numbers, const std::vector<CsvNumberColumn>* otherSide,
                    std::string& error) {
  for (const CsvNumberColumn& column : numbers) {
    int need = column.need;
    bool negative = column.negative;
    if (otherSide) {
      for (const CsvNumberColumn& other : *otherSide) {
        if (other.name != column.name) continue;
        need = std::max(need, other.need);
        negative = negative || other.negative;
      }
    }
    std::string type;
    switch (need) {
      case kNoValue: type = column.guessedType; break;
      case kBigint: type = "BIGINT"; break;
      case kHugeint: type = "HUGEINT"; break;
      case kUhugeint: type = negative ? "" : "UHUGEINT"; break;
      case kDouble: type = "DOUBLE"; break;
      default: break;
    }
    if (type.empty()) continue;  // kept as text
    // Altering one column rewrites only that column.
    if (!session.run("ALTER TABLE " + copyName + " ALTER COLUMN " + text::quoteIdentifier(column.name) +
                         " SET DATA TYPE " + type,
                     nullptr, error))
      return false;
  }
  return true;
}

}  // namespace zt::columnar
