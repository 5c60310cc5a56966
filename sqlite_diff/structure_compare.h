// db.structure: puts one left and one right table of the session side by side (columns,
// primary keys, indexes and triggers, CREATE texts). Reads only the loaded schema lists;
// runs no SQL. Null when a name is not found on its side.
#pragma once

#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

Json compareStructure(const SqliteSession& session, const std::string& leftName, const std::string& rightName);

// The column definition object {"name", "type", "notNull", "unique", "default"}.
Json columnDefinition(const SqliteColumn& column);

}  // namespace zt::sqlite
