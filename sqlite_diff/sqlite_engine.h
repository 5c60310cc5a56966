// The SQLite comparison engine: one session over two read-only SQLite databases at a time.
// Owned by the Dispatcher and called only on the request worker thread. Every handler
// returns a result object; commands with a failure code signal failure with an "error"
// member holding the message.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/open_inputs.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"
#include "protocol/table_compare_options.h"

namespace zt::sqlite {

class SqliteSession;  // the two read-only connections, schemas, overview and active diff

class SqliteEngine {
 public:
  SqliteEngine();
  ~SqliteEngine();
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  // db.open: replaces the session; failures come back as a "kind" "error" result. Raising
  // `cancel` (may be null) stops it with "Cancelled." and leaves the session closed.
  Json open(const std::string& leftPath, const std::string& rightPath, CancelSignal* cancel = nullptr);
  // Drops the session and its scratch files (db.open switching to the columnar engine).
  void close();

  Json structure(const std::string& left, const std::string& right);                  // db.structure
  // table.compare; raising `cancel` (may be null) stops it with "Cancelled.".
  Json compareTable(const std::string& left, const std::string& right, const ProgressSink& progress,
                    const TableCompareOptions& options = {}, CancelSignal* cancel = nullptr);
  Json page(std::int64_t offset, std::int64_t limit, const std::string& filter,
            const std::string& search = {});                                            // table.page
  Json migrationSql(const std::string& direction, const std::string& outputPath,
                    bool includeDrops);                                                 // db.migrationSql
  Json applySync(const std::string& direction, bool includeDrops);                     // db.applySync
  Json exportReport(const std::string& outputPath);                                    // db.exportReport
  // db.copyRows: the rows of the active comparison with these "seq" values, to the other side.
  Json copyRows(const std::string& direction, const std::string& table, const std::vector<std::int64_t>& rows);

  // Any thread: stops the row counting and probing of a db.open in progress (each object
  // still unread is then reported with its count unknown). For the cancel request.
  void requestCancel();
  // How long db.open may count or probe one object (5 s unless set).
  void setObjectBudget(std::chrono::milliseconds budget);

 private:
  // "the left database" or "the right database" when `file` is one of the open pair.
  std::optional<std::string> inputNamed(const platform::FileIdentity& file) const;

  std::unique_ptr<SqliteSession> session;  // created with the engine; closed until db.open
  platform::InputRegistration inputs;      // answers for the open pair while the engine lives
};

}  // namespace zt::sqlite
