/*
 * Looks up tables by name and tears the session down: a full reset drops the comparison with its
 * diff store first, then closes both connections and empties what described them.
 */
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

SqliteSession::~SqliteSession() { resetSession(); }

const SqliteTable* SqliteSession::findTable(Side side, const std::string& name) const {
  for (const SqliteTable& table : tables(side))
    if (table.name == name) return &table;
  return nullptr;
}

// Pointers from findTable lead into the lists cleared here and dangle afterwards.
void SqliteSession::resetSession() {
  resetComparison();
  leftDb.close();
  rightDb.close();
  leftPath.clear();
  rightPath.clear();
  leftTables.clear();
  rightTables.clear();
  leftBackupPath.clear();
  rightBackupPath.clear();
}

void SqliteSession::resetComparison() {
  // Destroying the store closes its connection and deletes its file.
  comparison = TableComparison{};
}

}  // namespace zt::sqlite
