// db.migrationSql, db.applySync and db.exportReport of the SQLite engine.
#include "sqlite_diff/html_report.h"
#include "sqlite_diff/migration_script.h"
#include "sqlite_diff/sqlite_engine.h"
#include "sqlite_diff/sqlite_session.h"
#include "sqlite_diff/sync_apply.h"

namespace zt::sqlite {

Json SqliteEngine::migrationSql(const std::string& direction, const std::string& outputPath, bool includeDrops) {
  return buildMigrationScript(*session, direction, outputPath, includeDrops);
}

Json SqliteEngine::applySync(const std::string& direction, bool includeDrops) {
  // The sqlite:: qualifier is needed here and in exportReport: unqualified, the name would find
  // this member first and hide the free function, and the call with the session as its first
  // argument would not compile.
  return sqlite::applySync(*session, direction, includeDrops);
}

Json SqliteEngine::exportReport(const std::string& outputPath) { return sqlite::exportReport(*session, outputPath); }

}  // namespace zt::sqlite
