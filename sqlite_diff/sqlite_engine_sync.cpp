// db.migrationSql, db.applySync and db.exportReport of the SQLite engine.
#include "sqlite_diff/sqlite_engine.h"

namespace zt::sqlite {

Json SqliteEngine::migrationSql(const std::string&, const std::string&, bool) {
  return Json{{"error", "Not implemented yet."}};
}
Json SqliteEngine::applySync(const std::string&, bool) { return Json{{"error", "Not implemented yet."}}; }
Json SqliteEngine::exportReport(const std::string&) { return Json{{"error", "Not implemented yet."}}; }

}  // namespace zt::sqlite
