// Plans the text edits that make selected rows of one side identical on the other side,
// keeping the target's own layout (indentation, line endings, separators). Reads the
// session only; the caller applies the edits. Worker thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json_diff/json_session.h"
#include "json_diff/text_edit.h"

namespace zt::json {

struct CopyPlan {
  std::vector<TextEdit> edits;  // on the target document
  std::string skipReason;       // "same" or "parentMissing": the first reason a row was skipped
};

// Edits on the document of the side that is not `source`, for the given rows (valid row
// indices, each once, in selection order). Rows below another selected row are covered by it.
CopyPlan planCopy(const JsonSession& session, Side source, const std::vector<std::uint32_t>& selectedRows);

}  // namespace zt::json
