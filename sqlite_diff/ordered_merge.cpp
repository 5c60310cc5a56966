/*
 * Pairs the rows of two sorted statements by walking them side by side, like the merge step of a
 * merge sort. sharedKeyCollations picks the collations, keyOrderTerms turns them into the ORDER BY
 * of both queries, and mergeOrdered must then get that same list, since it takes a smaller key on
 * one side as proof that the other side lacks it. Each side's position lives in its MergeCursor,
 * which stands on one row at a time.
 */
#include "sqlite_diff/ordered_merge.h"

#include <utility>

#include "sqlite_diff/value_compare.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

std::vector<Collation> sharedKeyCollations(const SqliteTable& a, const SqliteTable& b) {
  std::vector<Collation> shared(a.primaryKey.size(), Collation::Binary);
  // An index past the end of either collation list leaves BINARY in place, so a short list is no
  // error.
  for (std::size_t index = 0; index < shared.size(); ++index)
    if (index < a.keyCollations.size() && index < b.keyCollations.size() &&
        a.keyCollations[index] == b.keyCollations[index])
      shared[index] = a.keyCollations[index];
  return shared;
}

std::string keyOrderTerms(const std::vector<std::string>& keys, const std::vector<Collation>& collations) {
  std::string terms;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (index > 0) terms += ", ";
    terms += text::quoteIdentifier(keys[index]) + " COLLATE " +
             collationName(index < collations.size() ? collations[index] : Collation::Binary);
  }
  return terms;
}

// stepResult starts as SQLITE_DONE, so hasRow is false until the first advance. The connection is
// kept by reference and must outlive the cursor.
MergeCursor::MergeCursor(SqliteStatement statement, const SqliteConnection& connection, int keyStart,
                         std::string failurePrefix)
    : statement(std::move(statement)), connection(connection), firstKey(keyStart),
      failurePrefix(std::move(failurePrefix)) {}

bool MergeCursor::advance(std::string& error) {
  stepResult = statement.step();
  if (stepResult == SQLITE_ROW || stepResult == SQLITE_DONE) return true;
  error = failurePrefix + connection.errorMessage();
  return false;
}

bool mergeOrdered(MergeCursor& left, MergeCursor& right, const std::vector<Collation>& keyCollations,
                  const std::function<bool(MergeRow)>& visit, std::string& error) {
  if (!left.advance(error) || !right.advance(error)) return false;
  const int keyCount = static_cast<int>(keyCollations.size());
  while (left.hasRow() || right.hasRow()) {
    // Negative means the left key comes first, positive the right one. Left keys 1, 3 against
    // right keys 1, 2 give Both, RightOnly, LeftOnly.
    int order = 0;
    if (!left.hasRow()) {
      order = 1;
    } else if (!right.hasRow()) {
      order = -1;
    } else {
      for (int key = 0; key < keyCount && order == 0; ++key)
        order = compareValues(left.row(), left.keyStart() + key, right.row(), right.keyStart() + key,
                              keyCollations[static_cast<std::size_t>(key)]);
    }
    if (order < 0) {
      if (!visit(MergeRow::LeftOnly) || !left.advance(error)) return false;
    } else if (order > 0) {
      if (!visit(MergeRow::RightOnly) || !right.advance(error)) return false;
    } else if (!visit(MergeRow::Both) || !left.advance(error) || !right.advance(error)) {
      return false;
    }
  }
  return true;
}

}  // namespace zt::sqlite
