/*
 * Forwards each database command to the function that implements it, passing the one session that
 * all of them share. The engine itself handles only the session's lifetime, the cancelling of an
 * open, and the answer to whether a given file belongs to the open pair. The session object exists
 * from construction on, so commands can dereference it even before an open.
 */
#include "sqlite_diff/sqlite_engine.h"

#include "sqlite_diff/copy_rows.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/diff_page.h"
#include "sqlite_diff/html_report.h"
#include "sqlite_diff/migration_script.h"
#include "sqlite_diff/sqlite_session.h"
#include "sqlite_diff/structure_compare.h"
#include "sqlite_diff/sync_apply.h"
#include "sqlite_diff/table_compare.h"

namespace zt::sqlite {

// The callback reads `session` through `this`. Since `session` is declared before `inputs`, it is
// built first and destroyed last, so the registration never outlives what its callback needs; keep
// that member order.
SqliteEngine::SqliteEngine()
    : session(std::make_unique<SqliteSession>()),
      inputs([this](const platform::FileIdentity& file) { return inputNamed(file); }) {}

// Only raises a flag. A request that arrives between opens does not carry over, because open
// lowers the flag at its start.
void SqliteEngine::requestCancel() { session->cancelRequested = true; }

void SqliteEngine::setObjectBudget(std::chrono::milliseconds budget) { session->objectBudget = budget; }

std::optional<std::string> SqliteEngine::inputNamed(const platform::FileIdentity& file) const {
  if (!session->isOpen()) return std::nullopt;
  // Left is tested first, so a file opened on both sides is reported as the left database.
  if (platform::isSameFile(session->leftPath, file)) return "the left database";
  if (platform::isSameFile(session->rightPath, file)) return "the right database";
  return std::nullopt;
}
// Defined here because unique_ptr needs the complete SqliteSession to delete it, and the header
// only declares that class.
SqliteEngine::~SqliteEngine() = default;

Json SqliteEngine::open(const std::string& leftPath, const std::string& rightPath, CancelSignal* cancel) {
  // Lowered before the interrupter goes in, which raises it at once for a cancel already sent.
  session->cancelRequested = false;
  Json opened;
  {
    const CancelSignal::Interruption interruption = CancelSignal::interruptWith(cancel, [this] { requestCancel(); });
    opened = openSqlite(*session, leftPath, rightPath);
  }
  // The signal is checked after the work, so a cancel that arrives just as openSqlite finishes
  // still discards a complete result.
  if (!CancelSignal::raised(cancel)) return opened;
  // A cancelled open has counted and probed only part of the pair: none of it is kept.
  close();
  return Json{{"kind", "error"}, {"code", "INSPECT_FAILED"}, {"message", kCancelledMessage}, {"prompts", Json::array()}};
}

void SqliteEngine::close() { session->resetSession(); }

Json SqliteEngine::structure(const std::string& left, const std::string& right) {
  return compareStructure(*session, left, right);
}

Json SqliteEngine::compareTable(const std::string& left, const std::string& right, const ProgressSink& progress,
                                const TableCompareOptions& options, CancelSignal* cancel) {
  // The namespace is spelled out because the member of the same name hides the free function; the
  // other commands that share a name do likewise.
  return sqlite::compareTable(*session, left, right, progress, options, cancel);
}

Json SqliteEngine::page(std::int64_t offset, std::int64_t limit, const std::string& filter,
                        const std::string& search) {
  return readPage(*session, offset, limit, filter, search);
}

Json SqliteEngine::migrationSql(const std::string& direction, const std::string& outputPath, bool includeDrops) {
  return buildMigrationScript(*session, direction, outputPath, includeDrops);
}

Json SqliteEngine::applySync(const std::string& direction, bool includeDrops) {
  return sqlite::applySync(*session, direction, includeDrops);
}

Json SqliteEngine::copyRows(const std::string& direction, const std::string& table,
                            const std::vector<std::int64_t>& rows) {
  return sqlite::copyRows(*session, direction, table, rows);
}

Json SqliteEngine::exportReport(const std::string& outputPath) { return sqlite::exportReport(*session, outputPath); }

}  // namespace zt::sqlite
