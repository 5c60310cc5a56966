// The ordered merge over two statements whose rows come sorted by the same key. The table
// comparison and the migration's row statements both pair rows through it, so both pair
// keys exactly alike: cell by cell under each key column's collation, in the order the
// ORDER BY terms of keyOrderTerms give. Without key columns rows pair by position.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

// The collations the keys of two tables with the same primary key pair under, column by
// column: the key's own where both tables agree, BINARY where they differ (rows whose
// keys are equal byte for byte are the same row under any collation).
std::vector<Collation> sharedKeyCollations(const SqliteTable& a, const SqliteTable& b);

// `"k1" COLLATE NOCASE, "k2" COLLATE BINARY`: the ORDER BY list that sorts rows the way
// the merge compares their keys.
std::string keyOrderTerms(const std::vector<std::string>& keys, const std::vector<Collation>& collations);

// One side of a merge: a statement over sorted rows and the row it stands on.
class MergeCursor {
 public:
  // `keyStart` is the index of the first key value in a result row; a failing step's
  // error is `failurePrefix` followed by SQLite's message.
  MergeCursor(SqliteStatement statement, const SqliteConnection& connection, int keyStart,
              std::string failurePrefix);

  bool hasRow() const { return stepResult == SQLITE_ROW; }
  const SqliteStatement& row() const { return statement; }
  int keyStart() const { return firstKey; }
  // Steps once; false with `error` set when SQLite reports an error rather than a row or
  // the end, so a failing read never passes for the end of the rows.
  bool advance(std::string& error);

 private:
  SqliteStatement statement;
  const SqliteConnection& connection;
  int firstKey;
  std::string failurePrefix;
  int stepResult = SQLITE_DONE;
};

enum class MergeRow { LeftOnly, RightOnly, Both };

// Steps both cursors from before their first rows to their ends. Each row only one side
// holds, and each pair of rows with equal keys, is handed to `visit` while the cursors
// stand on it. Returns false when a step fails (`error` says why) or `visit` returns false
// (which then sets `error` itself when it is a failure).
bool mergeOrdered(MergeCursor& left, MergeCursor& right, const std::vector<Collation>& keyCollations,
                  const std::function<bool(MergeRow)>& visit, std::string& error);

}  // namespace zt::sqlite
