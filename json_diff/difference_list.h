// Stepping through the differences of the merged tree in document order, and the pages
// that reveal a difference in the outline. May expand rows; worker thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "json_diff/json_session.h"
#include "json_diff/row_listing.h"

namespace zt::json {

// The json.stepDiff result: the difference after (or before) `currentId`, wrapping around,
// with the ids from the root down to its parent and the page of each that shows the path.
Json stepToDifference(JsonSession& session, const ListingParameters& parameters, const std::string& currentId,
                      bool backwards);

}  // namespace zt::json
