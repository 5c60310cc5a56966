// Our own declarations of the part of DuckDB's published C client API that the binding
// resolves at run time: opaque handles, the result record and one pointer type per entry
// point. Written from the API's documented shapes; no DuckDB header is used.
#pragma once

#include <cstdint>

namespace zt::columnar {

using DuckDbIndex = std::uint64_t;  // idx_t: column and row indexes, counts

// duckdb_state: 0 success, 1 error.
using DuckDbState = int;
inline constexpr DuckDbState kDuckDbError = 1;

struct DuckDbDatabaseObject;
struct DuckDbConnectionObject;
struct DuckDbConfigObject;
using DuckDbDatabaseHandle = DuckDbDatabaseObject*;
using DuckDbConnectionHandle = DuckDbConnectionObject*;
using DuckDbConfigHandle = DuckDbConfigObject*;

// duckdb_result: 48 bytes, filled by the library; the caller zero-fills it before a query
// and hands it back to duckdb_destroy_result. Only the library reads its fields.
struct DuckDbResultRecord {
  DuckDbIndex reservedColumnCount;
  DuckDbIndex reservedRowCount;
  DuckDbIndex reservedRowsChanged;
  void* reservedColumns;
  char* reservedErrorMessage;
  void* internalData;
};
static_assert(sizeof(DuckDbResultRecord) == 48, "the library's result record is 48 bytes");

extern "C" {
using DuckDbOpenExtFunction = DuckDbState (*)(const char* path, DuckDbDatabaseHandle* database,
                                              DuckDbConfigHandle config, char** errorText);
using DuckDbCloseFunction = void (*)(DuckDbDatabaseHandle* database);
using DuckDbConnectFunction = DuckDbState (*)(DuckDbDatabaseHandle database, DuckDbConnectionHandle* connection);
using DuckDbDisconnectFunction = void (*)(DuckDbConnectionHandle* connection);
using DuckDbQueryFunction = DuckDbState (*)(DuckDbConnectionHandle connection, const char* sql,
                                            DuckDbResultRecord* result);
using DuckDbDestroyResultFunction = void (*)(DuckDbResultRecord* result);
using DuckDbColumnCountFunction = DuckDbIndex (*)(DuckDbResultRecord* result);
using DuckDbColumnNameFunction = const char* (*)(DuckDbResultRecord* result, DuckDbIndex column);
using DuckDbRowCountFunction = DuckDbIndex (*)(DuckDbResultRecord* result);
using DuckDbValueVarcharFunction = char* (*)(DuckDbResultRecord* result, DuckDbIndex column, DuckDbIndex row);
using DuckDbValueIsNullFunction = bool (*)(DuckDbResultRecord* result, DuckDbIndex column, DuckDbIndex row);
using DuckDbValueInt64Function = std::int64_t (*)(DuckDbResultRecord* result, DuckDbIndex column, DuckDbIndex row);
using DuckDbFreeFunction = void (*)(void* pointer);
using DuckDbResultErrorFunction = const char* (*)(DuckDbResultRecord* result);
using DuckDbInterruptFunction = void (*)(DuckDbConnectionHandle connection);
}

// The 15 entry points, in the order they are resolved.
struct DuckDbApi {
  DuckDbOpenExtFunction openExt = nullptr;
  DuckDbCloseFunction close = nullptr;
  DuckDbConnectFunction connect = nullptr;
  DuckDbDisconnectFunction disconnect = nullptr;
  DuckDbQueryFunction query = nullptr;
  DuckDbDestroyResultFunction destroyResult = nullptr;
  DuckDbColumnCountFunction columnCount = nullptr;
  DuckDbColumnNameFunction columnName = nullptr;
  DuckDbRowCountFunction rowCount = nullptr;
  DuckDbValueVarcharFunction valueVarchar = nullptr;
  DuckDbValueIsNullFunction valueIsNull = nullptr;
  DuckDbValueInt64Function valueInt64 = nullptr;
  DuckDbFreeFunction free = nullptr;
  DuckDbResultErrorFunction resultError = nullptr;
  DuckDbInterruptFunction interrupt = nullptr;  // any thread: stops the connection's running query
};

}  // namespace zt::columnar
