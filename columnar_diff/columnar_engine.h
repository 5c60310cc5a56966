// The columnar comparison engine: DuckDB databases, Parquet and CSV/TSV files compared
// inside a private in-memory DuckDB database, through the runtime loaded on first use.
// Owned by the Dispatcher; called only on the request worker thread. Expected failures come
// back as result objects ("kind" "error" for open, "error" for compare and page).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/open_inputs.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"
#include "protocol/table_compare_options.h"

namespace zt::columnar {

class DuckDbBinding;
struct ColumnarSession;

class ColumnarEngine {
 public:
  // Uses the process's DuckDB binding.
  ColumnarEngine();
  // Uses the given binding (which must outlive the engine); tests point its search elsewhere.
  explicit ColumnarEngine(DuckDbBinding& binding);
  ~ColumnarEngine();
  ColumnarEngine(const ColumnarEngine&) = delete;
  ColumnarEngine& operator=(const ColumnarEngine&) = delete;

  // db.open: replaces the session; failures come back as a "kind" "error" result. Raising
  // `cancel` (may be null) stops it with "Cancelled.".
  Json open(const std::string& leftPath, const std::string& rightPath, CancelSignal* cancel = nullptr);
  // Drops the session (db.open switching to the SQLite engine).
  void close();
  // DuckDB worker threads from the next open on (0, the default: one per core); lets a
  // shared machine keep cores for others.
  void limitThreads(int threads);

  // db.structure, with the key the engine proposes ("keyProposal").
  Json structure(const std::string& left, const std::string& right);
  // table.compare; raising `cancel` (may be null) stops it with "Cancelled.".
  Json compareTable(const std::string& left, const std::string& right, const TableCompareOptions& options = {},
                    CancelSignal* cancel = nullptr);
  Json page(std::int64_t offset, std::int64_t limit, const std::string& filter);  // table.page

 private:
  // "the left file" or "the right file" when `file` is one of the open pair.
  std::optional<std::string> inputNamed(const platform::FileIdentity& file) const;

  std::unique_ptr<ColumnarSession> session;
  std::string openLeftPath;  // the pair of the last successful open; empty when closed
  std::string openRightPath;
  platform::InputRegistration inputs;  // answers for the open pair while the engine lives
};

// The columnar kind of a path by its lower-cased extension: "duckdb" (.duckdb, .ddb),
// "parquet" (.parquet, .pq) or "csv" (.csv, .tsv); empty when the path is not columnar.
std::string columnarKind(const std::string& path);

}  // namespace zt::columnar
