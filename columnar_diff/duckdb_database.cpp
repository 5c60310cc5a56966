/*
 * Opens a private in-memory database with one connection and closes both exactly once. The two
 * handles travel together: openInMemory fills them, a move takes them and leaves nulls behind, and
 * release skips nulls, so a moved-from or half-opened object can still be destroyed.
 */
#include "columnar_diff/duckdb_database.h"

#include <utility>

namespace zt::columnar {

std::variant<DuckDbDatabase, std::string> DuckDbDatabase::openInMemory(const DuckDbBinding& binding) {
  const DuckDbApi& api = binding.api();
  DuckDbDatabase database(binding);
  char* errorText = nullptr;
  if (api.openExt(":memory:", &database.databaseHandle, nullptr, &errorText) == kDuckDbError) {
    // Copied before the free below, which ends the life of the library's buffer.
    std::string message = errorText ? errorText : "Failed to initialize DuckDB engine";
    if (errorText) api.free(errorText);
    return message;
  }
  if (errorText) api.free(errorText);
  if (api.connect(database.databaseHandle, &database.connectionHandle) == kDuckDbError) {
    // The local's destructor closes the database that did open.
    return std::string("Failed to connect DuckDB");
  }
  // Moved into the variant; the emptied local then closes nothing.
  return database;
}

DuckDbDatabase::~DuckDbDatabase() { release(); }

DuckDbDatabase::DuckDbDatabase(DuckDbDatabase&& other) noexcept
    : owner(other.owner),
      databaseHandle(std::exchange(other.databaseHandle, nullptr)),
      connectionHandle(std::exchange(other.connectionHandle, nullptr)) {}

DuckDbDatabase& DuckDbDatabase::operator=(DuckDbDatabase&& other) noexcept {
  if (this != &other) {
    // Must precede the change of owner: these handles are closed through the binding that opened
    // them.
    release();
    owner = other.owner;
    databaseHandle = std::exchange(other.databaseHandle, nullptr);
    connectionHandle = std::exchange(other.connectionHandle, nullptr);
  }
  return *this;
}

void DuckDbDatabase::interrupt() const {
  if (connectionHandle) owner->api().interrupt(connectionHandle);
}

void DuckDbDatabase::release() {
  // The connection goes first: it belongs to the database.
  if (connectionHandle) owner->api().disconnect(&connectionHandle);
  if (databaseHandle) owner->api().close(&databaseHandle);
  connectionHandle = nullptr;
  databaseHandle = nullptr;
}

}  // namespace zt::columnar
