// The schema of one side of a database pair as read at db.open: tables and views with
// their columns, keys, row counts, indexes and triggers. Plain values owned by the
// session; never refreshed until the next open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::sqlite {

// SQLite's built-in collations; a key declared with any other one is compared as BINARY.
enum class Collation { Binary, NoCase, Rtrim };

inline const char* collationName(Collation collation) {
  switch (collation) {
    case Collation::NoCase: return "NOCASE";
    case Collation::Rtrim: return "RTRIM";
    case Collation::Binary: break;
  }
  return "BINARY";
}

struct SqliteColumn {
  std::string name;
  std::string type;  // declared type as written; may be empty
  bool notNull = false;
  std::optional<std::string> defaultValue;  // default expression text; absent without a default
  bool unique = false;  // covered alone by a UNIQUE index or constraint other than the primary key
};

struct SchemaObject {
  std::string type;  // "index" or "trigger"
  std::string name;
  std::string sql;
};

struct SqliteTable {
  std::string name;  // catalog name; the key of all later requests
  std::string type;  // "table" or "view"
  std::optional<std::string> virtualModule;  // module name, or "virtual" when it cannot be read
  bool moduleMissing = false;                // a virtual table whose module this build lacks
  std::optional<std::string> loadError;      // SQLite's text when columns or row count failed
  std::optional<std::string> sql;            // CREATE statement; absent when the catalog holds NULL
  std::vector<SqliteColumn> columns;         // declaration order
  std::vector<std::string> primaryKey;       // key order; empty when there is none
  std::vector<Collation> keyCollations;      // per primary-key column, as the key's index orders it
  std::vector<SchemaObject> objects;         // indexes and triggers, by type then name
  std::int64_t rowCount = 0;                 // 0 for virtual tables and while rowCountUnknown
  bool rowCountUnknown = false;              // counting ran out of its time budget
  bool hasRowid = true;                      // readable through _rowid_

  bool isVirtual() const { return virtualModule.has_value(); }
  bool isView() const { return type == "view"; }
  const SqliteColumn* findColumn(const std::string& columnName) const {
    for (const SqliteColumn& column : columns)
      if (column.name == columnName) return &column;
    return nullptr;
  }
};

}  // namespace zt::sqlite
