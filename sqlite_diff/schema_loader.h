// Reads the schema of one open database into SqliteTable records (catalog and PRAGMA
// queries only; nothing is written). Failures of single tables show as loadError on that
// table; only a catalog query that cannot be prepared fails the load.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sqlite_diff/query_budget.h"
#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

// Fills `tables` in catalog order (by name); returns false and sets `error` when the
// catalog query cannot be prepared (for example the file is not a database). With a
// budget (installed on this connection) each object's row count gets a fresh one, and a
// count that runs out of it leaves rowCountUnknown set instead of waiting.
bool loadSchema(const SqliteConnection& connection, std::vector<SqliteTable>& tables, std::string& error,
                QueryBudget* budget = nullptr);

// The module of a CREATE VIRTUAL TABLE text ("virtual" when it cannot be read), or
// nothing when the text does not create a virtual table.
std::optional<std::string> virtualModuleOf(const std::optional<std::string>& sql);

}  // namespace zt::sqlite
