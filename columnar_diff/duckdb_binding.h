// The DuckDB runtime library, found and loaded on first use, and the few calls the columnar
// engine makes through it: running one statement, reading cells, quoting SQL text.
// One binding per process (processDuckDbBinding); used only on the request worker thread.
// A failed load is a value (false plus lastError); once loaded the library stays loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "columnar_diff/duckdb_api.h"
#include "platform/platform_info.h"
#include "protocol/protocol.h"

namespace zt::columnar {

// Where ensureLoaded looks for the library: the application folder, the installed files
// folder beside it (../lib/zentrel), ../../../third_party/duckdb/ from the application
// folder, the working folder, then the system's own search; with onlyApplicationFolder,
// the application folder and the system's search alone. The default is the real program's
// folders as this platform allows them; tests point it elsewhere.
struct DuckDbLibrarySearch {
  std::filesystem::path applicationFolder;
  std::filesystem::path workingFolder;
  bool systemSearch = true;  // finally let the system loader look for the bare file name
  bool onlyApplicationFolder = false;

  static DuckDbLibrarySearch forThisProcess();
};

inline const std::string kDuckDbLibraryName = platform::kDuckDbLibraryName;
inline const std::string kDuckDbNotFoundMessage = kDuckDbLibraryName + " not found. Place " + kDuckDbLibraryName +
                                                  " next to " + platform::kExecutableName +
                                                  " to compare DuckDB/Parquet/CSV files.";
inline const std::string kDuckDbSymbolsMessage = kDuckDbLibraryName + " is missing required C API symbols.";
inline constexpr const char* kDuckDbQueryFailed = "DuckDB query failed";

class DuckDbBinding;

// One result record of one statement; destroyed with the library's own call.
class DuckDbResult {
 public:
  explicit DuckDbResult(const DuckDbBinding& binding) : binding(&binding) {}
  ~DuckDbResult() { reset(); }
  DuckDbResult(const DuckDbResult&) = delete;
  DuckDbResult& operator=(const DuckDbResult&) = delete;

  // Destroys what the record holds (if anything) and zero-fills it for the next query.
  void reset();
  DuckDbResultRecord* record() { return &resultRecord; }
  DuckDbIndex rowCount();

 private:
  friend class DuckDbBinding;
  const DuckDbBinding* binding;
  DuckDbResultRecord resultRecord{};
  bool filled = false;  // a query wrote into the record
};

class DuckDbBinding {
 public:
  // Searches the program's own folders, as they are at each load attempt.
  DuckDbBinding() = default;
  // Searches the given folders only.
  explicit DuckDbBinding(DuckDbLibrarySearch search);
  DuckDbBinding(const DuckDbBinding&) = delete;
  DuckDbBinding& operator=(const DuckDbBinding&) = delete;

  // Loads the library once; true at once when already loaded. Returns false and sets
  // lastError() when it cannot be loaded; the next call then searches again from the start.
  bool ensureLoaded();
  bool loaded() const { return isLoaded; }
  const std::string& lastError() const { return lastLoadError; }
  // The candidate path (or the bare name) that gave the library; empty until loaded.
  const std::string& loadedFrom() const { return loadedPath; }
  // The resolved entry points; call only when loaded().
  const DuckDbApi& api() const { return entryPoints; }

  // Runs one statement; returns false and sets `error` to DuckDB's message (or "DuckDB
  // query failed") when it fails, the result then already destroyed. `result` may be null
  // for statements whose rows are not read.
  bool runQuery(DuckDbConnectionHandle connection, const std::string& sql, DuckDbResult* result,
                std::string& error) const;

  std::string cellText(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const;  // "" for NULL
  Json cellValue(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const;        // string or null
  std::int64_t cellInteger(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const;

 private:
  friend class DuckDbResult;
  // The cell's text, or nothing for SQL NULL and for a cell the library gives no text for.
  std::optional<std::string> cellCopy(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const;

  std::optional<DuckDbLibrarySearch> fixedSearch;
  bool isLoaded = false;
  std::string lastLoadError;
  std::string loadedPath;
  DuckDbApi entryPoints;
};

// The binding shared by the whole process, made on first use.
DuckDbBinding& processDuckDbBinding();

}  // namespace zt::columnar
