/*
 * Loads the DuckDB library at run time and runs SQL through the function pointers found in it.
 * ensureLoaded has to succeed first: it tries a list of candidate files, then the system's own
 * search if allowed, and publishes the pointers only once they have all resolved. runQuery then
 * fills a DuckDbResult, whose record belongs to the library until reset hands it back. The cell
 * functions read out of that record, so they need a result that a successful runQuery has filled.
 */
#include "columnar_diff/duckdb_binding.h"

#include <memory>
#include <vector>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/application_folder.h"
#include "platform/dynamic_library.h"

namespace zt::columnar {

namespace {

// Binds one entry point by name; false when the library does not export it.
template <typename Function>
bool resolve(const platform::DynamicLibrary& library, const char* name, Function& target) {
  void* address = library.symbol(name);
  target = reinterpret_cast<Function>(address);
  return address != nullptr;
}

bool resolveAll(const platform::DynamicLibrary& library, DuckDbApi& api) {
  // The order of the published list; every one is tried so the table is never half-filled
  // by accident of order.
  bool complete = true;
  // &= evaluates its right side even when complete is already false, which && would not do.
  complete &= resolve(library, "duckdb_open_ext", api.openExt);
  complete &= resolve(library, "duckdb_close", api.close);
  complete &= resolve(library, "duckdb_connect", api.connect);
  complete &= resolve(library, "duckdb_disconnect", api.disconnect);
  complete &= resolve(library, "duckdb_query", api.query);
  complete &= resolve(library, "duckdb_destroy_result", api.destroyResult);
  complete &= resolve(library, "duckdb_column_count", api.columnCount);
  complete &= resolve(library, "duckdb_column_name", api.columnName);
  complete &= resolve(library, "duckdb_row_count", api.rowCount);
  complete &= resolve(library, "duckdb_value_varchar", api.valueVarchar);
  complete &= resolve(library, "duckdb_value_is_null", api.valueIsNull);
  complete &= resolve(library, "duckdb_value_int64", api.valueInt64);
  complete &= resolve(library, "duckdb_free", api.free);
  complete &= resolve(library, "duckdb_result_error", api.resultError);
  complete &= resolve(library, "duckdb_interrupt", api.interrupt);
  return complete;
}

}  // namespace

DuckDbLibrarySearch DuckDbLibrarySearch::forThisProcess() {
  // The working folder stays empty here, so ensureLoaded has no candidate from it.
  if (platform::kLibrariesOnlyBesideExecutable) return DuckDbLibrarySearch{platform::applicationFolder(), {}, true, true};
  return DuckDbLibrarySearch{platform::applicationFolder(), platform::workingFolder(), true};
}

// Clearing filled makes a second reset harmless, and the zeroed record is what the next query
// needs to start from.
void DuckDbResult::reset() {
  if (filled && binding->loaded()) binding->api().destroyResult(&resultRecord);
  filled = false;
  resultRecord = DuckDbResultRecord{};
}

DuckDbIndex DuckDbResult::rowCount() {
  if (!filled) return 0;
  return binding->api().rowCount(&resultRecord);
}

// A search given here is used for every load attempt in place of forThisProcess.
DuckDbBinding::DuckDbBinding(DuckDbLibrarySearch librarySearch) : fixedSearch(std::move(librarySearch)) {}

bool DuckDbBinding::ensureLoaded() {
  if (isLoaded) return true;

  // The working folder is the one current at this attempt, not at start-up.
  const DuckDbLibrarySearch search = fixedSearch ? *fixedSearch : DuckDbLibrarySearch::forThisProcess();
  const std::filesystem::path& application = search.applicationFolder;
  std::vector<std::filesystem::path> candidates;
  if (!application.empty()) candidates.push_back(application / kDuckDbLibraryName);
  if (!application.empty() && !search.onlyApplicationFolder) {
    // The package's own copy, before any other: /usr/lib/zentrel for /usr/bin/zentrel.
    candidates.push_back(platform::installedFilesFolder(application) / kDuckDbLibraryName);
    // Three levels up from the executable's folder: /work/out/x64/bin leads to
    // /work/third_party/duckdb.
    candidates.push_back(application / ".." / ".." / ".." / "third_party" / "duckdb" / kDuckDbLibraryName);
  }
  if (!search.workingFolder.empty() && !search.onlyApplicationFolder)
    candidates.push_back(search.workingFolder / kDuckDbLibraryName);

  platform::DynamicLibrary library;
  std::string from;
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    // The error_code overload reports a missing file without throwing. symlink_status does not
    // follow links, so a dangling link still reaches open, fails there, and the loop goes on to
    // the next candidate.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) continue;
    library = platform::DynamicLibrary::open(candidate.string());
    if (library.isLoaded()) {
      from = candidate.string();
      break;
    }
  }
  if (!library.isLoaded() && search.systemSearch) {
    // A bare name leaves the choice of folder to the system's loader, so loadedPath then holds
    // just that name.
    library = platform::DynamicLibrary::open(kDuckDbLibraryName);
    if (library.isLoaded()) from = kDuckDbLibraryName;
  }
  if (!library.isLoaded()) {
    lastLoadError = kDuckDbNotFoundMessage;
    return false;
  }

  // Resolved into a local table, so a failure leaves entryPoints untouched.
  DuckDbApi resolved;
  if (!resolveAll(library, resolved)) {
    // The library object releases it here; a later call searches from the start again.
    lastLoadError = kDuckDbSymbolsMessage;
    return false;
  }
  // Without this the local library object would release the library on return, and entryPoints
  // would point into unloaded code.
  library.keepLoaded();
  entryPoints = resolved;
  loadedPath = std::move(from);
  isLoaded = true;
  return true;
}

bool DuckDbBinding::runQuery(DuckDbConnectionHandle connection, const std::string& sql, DuckDbResult* result,
                             std::string& error) const {
  if (!isLoaded || !connection) {
    error = kDuckDbQueryFailed;
    return false;
  }
  // The library reads the text up to its first NUL; a statement with one inside would run
  // as a different, shorter statement.
  if (sql.find('\0') != std::string::npos) {
    error = "SQL text contains a NUL character";
    return false;
  }
  // The library needs a record to fill even when the caller wants no rows.
  DuckDbResult scratch(*this);
  DuckDbResult& target = result ? *result : scratch;
  // A reused result gives back its earlier record before the query overwrites it.
  target.reset();
  // Set before the query because a failed one also leaves a record to destroy, the one holding its
  // message.
  target.filled = true;
  if (entryPoints.query(connection, sql.c_str(), target.record()) != kDuckDbError) return true;
  const char* message = entryPoints.resultError(target.record());
  // The message lives in the record, so it is copied before reset frees it.
  error = message ? message : kDuckDbQueryFailed;
  target.reset();
  return false;
}

std::optional<std::string> DuckDbBinding::cellCopy(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const {
  if (entryPoints.valueIsNull(result.record(), column, row)) return std::nullopt;
  // The text belongs to the library until it is handed back, even if copying it fails.
  std::unique_ptr<char, DuckDbFreeFunction> text(entryPoints.valueVarchar(result.record(), column, row),
                                                 entryPoints.free);
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// NULL and an empty string both come back as ""; use cellValue where they must differ.
std::string DuckDbBinding::cellText(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const {
  return cellCopy(result, column, row).value_or(std::string());
}

// SQL NULL becomes JSON null, and any other value a JSON string: 42 gives "42".
Json DuckDbBinding::cellValue(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const {
  std::optional<std::string> text = cellCopy(result, column, row);
  if (!text) return nullptr;
  return Json(std::move(*text));
}

std::int64_t DuckDbBinding::cellInteger(DuckDbResult& result, DuckDbIndex column, DuckDbIndex row) const {
  return entryPoints.valueInt64(result.record(), column, row);
}

// Built on the first call and shared by all callers, so one successful load serves them all.
DuckDbBinding& processDuckDbBinding() {
  static DuckDbBinding binding;
  return binding;
}

}  // namespace zt::columnar
