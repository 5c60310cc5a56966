#include "columnar_diff/columnar_key.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::columnar {

namespace {

// Past this the proposal stops trying new candidates; a query already running finishes.
constexpr std::chrono::milliseconds kProposalTimeCap{1500};
constexpr std::size_t kMaximumKeySize = 3;
// Combinations grow fast; pairs and triples are drawn from the best-ranked columns only.
constexpr std::size_t kMaximumCombinedColumns = 8;
// A candidate is first tried on this many leading rows of each side, which refutes most
// non-keys at once; only the first that passes is checked on every row.
constexpr int kSampleRows = 100000;

const ColumnarColumn* findColumn(const ColumnarTable& table, const std::string& name) {
  for (const ColumnarColumn& column : table.columns)
    if (column.name == name) return &column;
  return nullptr;
}

// Floating-point, binary, nested and boolean values make poor row keys even when unique.
bool keyableType(const std::string& type) {
  const std::string lower = text::lowerAscii(type);
  static constexpr std::array<const char*, 8> kUnkeyable = {"float", "double", "real", "blob", "bool", "struct", "map", "["};
  for (const char* word : kUnkeyable)
    if (lower.find(word) != std::string::npos) return false;
  return true;
}

// 0 for the usual key names, 1 for names ending in one of them ("order_id"), 2 otherwise.
int nameRank(const std::string& name) {
  static constexpr std::array<const char*, 6> kKeyNames = {"id", "key", "code", "sku", "uuid", "guid"};
  const std::string lower = text::lowerAscii(name);
  for (const char* keyName : kKeyNames)
    if (lower == keyName) return 0;
  for (const char* keyName : kKeyNames) {
    const std::string suffix = keyName;
    if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0) return 1;
  }
  return 2;
}

std::string keyTuple(const std::vector<std::string>& columns) {
  std::string tuple;
  for (const std::string& column : columns) tuple += (tuple.empty() ? "" : ", ") + text::quoteIdentifier(column);
  return columns.size() == 1 ? tuple : "(" + tuple + ")";
}

// One side's test: as many distinct key values as rows, and no NULL in any key column.
std::string uniqueTest(const std::string& source, const std::vector<std::string>& columns) {
  std::string test = "(SELECT COUNT(DISTINCT " + keyTuple(columns) + ") = COUNT(*)";
  for (const std::string& column : columns) test += " AND COUNT(" + text::quoteIdentifier(column) + ") = COUNT(*)";
  return test + " FROM " + source + ")";
}

bool uniqueOnBothSides(const ColumnarSession& session, const ColumnarTable& left, const ColumnarTable& right,
                       const std::vector<std::string>& columns, bool sampled) {
  const auto rows = [sampled](const ColumnarTable& table) {
    return sampled ? "(SELECT * FROM " + table.source + " LIMIT " + std::to_string(kSampleRows) + ")" : table.source;
  };
  DuckDbResult result(session.binding);
  std::string error;
  const std::string sql =
      "SELECT CAST(" + uniqueTest(rows(left), columns) + " AND " + uniqueTest(rows(right), columns) + " AS INTEGER)";
  if (!session.run(sql, &result, error) || result.rowCount() == 0) return false;
  return session.binding.cellInteger(result, 0, 0) == 1;
}

bool presentOnBothSides(const std::vector<std::string>& columns, const ColumnarTable& left, const ColumnarTable& right) {
  if (columns.empty()) return false;
  for (const std::string& column : columns)
    if (!findColumn(left, column) || !findColumn(right, column)) return false;
  return true;
}

Json proposal(const std::vector<std::string>& columns, const char* rule) {
  return Json{{"columns", columns}, {"rule", rule}};
}

Json findProposal(const ColumnarSession& session, const ColumnarTable& left, const ColumnarTable& right) {
  for (const ColumnarTable* table : {&left, &right})
    if (presentOnBothSides(table->primaryKey, left, right)) return proposal(table->primaryKey, "primaryKey");

  std::vector<std::string> candidates;
  for (const ColumnarColumn& column : left.columns) {
    const ColumnarColumn* other = findColumn(right, column.name);
    if (other && keyableType(column.type) && keyableType(other->type)) candidates.push_back(column.name);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const std::string& a, const std::string& b) { return nameRank(a) < nameRank(b); });

  const auto start = std::chrono::steady_clock::now();
  const auto withinCap = [&] { return std::chrono::steady_clock::now() - start < kProposalTimeCap; };
  // Every set of `size` columns in rank order, smallest sets first: the shortest key wins.
  for (std::size_t size = 1; size <= kMaximumKeySize; ++size) {
    const std::size_t pool = size == 1 ? candidates.size() : std::min(candidates.size(), kMaximumCombinedColumns);
    if (pool < size) break;
    std::vector<std::size_t> chosen(size);
    for (std::size_t index = 0; index < size; ++index) chosen[index] = index;
    while (true) {
      if (!withinCap()) return nullptr;
      std::vector<std::string> columns;
      for (std::size_t index : chosen) columns.push_back(candidates[index]);
      if (uniqueOnBothSides(session, left, right, columns, true) && uniqueOnBothSides(session, left, right, columns, false))
        return proposal(columns, "unique");
      // Next combination in lexicographic order of positions.
      std::size_t position = size;
      while (position > 0 && chosen[position - 1] == pool - size + position - 1) --position;
      if (position == 0) break;
      ++chosen[position - 1];
      for (std::size_t index = position; index < size; ++index) chosen[index] = chosen[index - 1] + 1;
    }
  }
  return nullptr;
}

}  // namespace

Json proposeKey(ColumnarSession& session, const ColumnarTable& left, const ColumnarTable& right,
                const CancelSignal* cancel) {
  const auto pair = std::make_pair(left.name, right.name);
  auto found = session.keyProposals.find(pair);
  if (found != session.keyProposals.end()) return found->second;
  Json proposed = findProposal(session, left, right);
  // An interrupted check says nothing about uniqueness.
  if (CancelSignal::raised(cancel)) return nullptr;
  session.keyProposals.emplace(pair, proposed);
  return proposed;
}

bool checkKeyUnique(const ColumnarSession& session, const std::string& source, const std::string& sideName,
                    const std::vector<std::string>& keyColumns, std::string& error) {
  // Grouped by the values themselves, which hash far faster than their text.
  std::string select;
  std::string notNull;
  for (const std::string& column : keyColumns) {
    const std::string quoted = text::quoteIdentifier(column);
    select += (select.empty() ? "" : ", ") + quoted;
    notNull += (notNull.empty() ? "" : " AND ") + quoted + " IS NOT NULL";
  }
  DuckDbResult result(session.binding);
  if (!session.run("SELECT " + select + " FROM " + source + " WHERE " + notNull + " GROUP BY ALL HAVING COUNT(*) > 1 LIMIT 1",
                   &result, error))
    return false;
  if (result.rowCount() == 0) return true;
  std::string names;
  std::string value;
  for (std::size_t index = 0; index < keyColumns.size(); ++index) {
    names += (index ? ", " : "") + keyColumns[index];
    value += (index ? ", " : "") + session.binding.cellText(result, index, 0);
  }
  error = "The key (" + names + ") is not unique on the " + sideName + " side: (" + value + ") occurs more than once.";
  return false;
}

}  // namespace zt::columnar
