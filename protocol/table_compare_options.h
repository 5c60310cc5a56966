// The optional parameters of table.compare, read once by the dispatcher and given typed to
// either engine. The defaults compare every column exactly and pair rows as the engine
// always has (by primary key in SQLite, by position in the columnar engine).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zt {

struct TableCompareOptions {
  // Columnar engine only: pair rows by equal values of these columns (present on both sides).
  std::optional<std::vector<std::string>> keyColumns;
  // Compare only the columns present on both sides; one-sided columns are shown, not compared.
  bool sharedColumnsOnly = false;
  std::vector<std::string> ignoreColumns;  // shown, never compared
  double numericTolerance = 0;             // absolute, >= 0; numbers within it are the same

  bool comparesEverything() const { return !sharedColumnsOnly && ignoreColumns.empty() && numericTolerance == 0; }
};

}  // namespace zt
