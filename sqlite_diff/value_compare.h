// Comparison of two result cells of current rows of two statements, by storage class:
// NULL < numbers < text < blobs; numbers compare numerically across INTEGER and REAL,
// blobs bytewise, text bytewise under left collation. Pure reads of the current rows.
#pragma once

#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

// -1, 0 or 1; `collation` applies when both cells are text: NOCASE folds ASCII letters only
// and RTRIM ignores trailing spaces, exactly as SQLite orders them.
int compareValues(const SqliteStatement& left, int leftColumn, const SqliteStatement& right, int rightColumn,
                  Collation collation = Collation::Binary);

// Equal storage class (INTEGER and REAL count as one) and compareValues 0: so INTEGER 1
// equals REAL 1.0, TEXT '1' differs from INTEGER 1, NULL equals NULL.
bool valuesEqual(const SqliteStatement& left, int leftColumn, const SqliteStatement& right, int rightColumn);

}  // namespace zt::sqlite
