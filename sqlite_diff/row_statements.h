// The row statements of a migration script: INSERTs that copy a whole table, and the
// INSERT, UPDATE and DELETE statements that bring a target table in line with a source
// table by primary key. Both stream (one pass per query, nothing held beyond the current
// rows) and only read the databases. Every statement ends with ";\n" and adds 1 to the
// caller's counter. A query that cannot be prepared or fails while stepping returns
// false with a message naming the table; the statements written so far then stand
// incomplete, and the caller must not use the script.
#pragma once

#include <cstdint>
#include <string>

#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/script_output.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

// One INSERT per row of `table`; nothing for a table without columns.
bool writeInsertRows(const SqliteConnection& source, const SqliteTable& table, ScriptOutput& output,
                     std::uint64_t& statementCount, std::string& error);

// Which of the statements that bring a target table in line by key one merge writes.
enum class RowChanges {
  InPlace,    // INSERT, UPDATE and DELETE in key order
  Deletions,  // DELETE of target-only rows and of changed rows
  Insertions  // INSERT of source-only rows and of changed rows
};

// Merges both tables in primary-key order (keys paired under the key's collation, as the
// table comparison pairs them) and writes the statements `changes` asks for. Only for a
// pair with the same primary key (not empty) and the same column names; both queries use
// the source's columns. UPDATE and DELETE find the target row by its own key values.
bool writeKeyedChanges(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                       const SqliteTable& targetTable, RowChanges changes, ScriptOutput& output,
                       std::uint64_t& statementCount, std::string& error);

// How a row whose key both tables hold but whose values differ is written.
enum class ChangedRows {
  Update,  // one UPDATE of the differing columns
  Replace  // its DELETE among all deletions, then its INSERT among all insertions: for
           // tables with unique constraints, where an UPDATE in key order could collide
           // with a value another row gives up only later
};

// writeKeyedChanges in place, or as all deletions followed by all insertions.
bool writeDataSync(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                   const SqliteTable& targetTable, ScriptOutput& output, std::uint64_t& statementCount,
                   std::string& error, ChangedRows changedRows = ChangedRows::Update);

}  // namespace zt::sqlite
