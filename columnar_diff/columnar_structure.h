// db.structure for the columnar engine: which columns of a table pair exist on one side
// only and which common ones differ in type or NOT NULL. Works on the columns gathered at
// open; sends no SQL. Called on the request worker thread.
#pragma once

#include <string>

#include "columnar_diff/columnar_session.h"
#include "protocol/protocol.h"

namespace zt::columnar {

// The structure result object for two tables ("differs" tells whether anything differs).
Json compareColumnLists(const ColumnarTable& left, const ColumnarTable& right, bool crossType);

// The same for two tables of the session found by exact name; JSON null when either name
// is not on its side.
Json compareColumns(const ColumnarSession& session, const std::string& leftName, const std::string& rightName);

}  // namespace zt::columnar
