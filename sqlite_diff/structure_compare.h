// db.structure: puts one left and one right table of the session side by side (columns,
// primary keys, indexes and triggers, CREATE texts). Reads only the loaded schema lists;
// runs no SQL. Null when a name is not found on its side. Two tables whose CREATE texts
// differ beyond white space and quoting get a first "objects" item of kind "definition"
// with both texts, and so differ.
#pragma once

#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

Json compareStructure(const SqliteSession& session, const std::string& leftName, const std::string& rightName);

}  // namespace zt::sqlite
