// Reads the rows of the open JSON comparison through the road, a page of children at a
// time, for the command-line comparisons. The callback sees each row as the engine lists
// it; returns false and sets `error` when a request fails or the callback returns false.
#pragma once

#include <functional>
#include <string>

#include "host/road_client.h"

namespace zt::app {

// Every child row of `parentId` in the engine's order; with `onlyDiff` the equal ones are
// left out. A callback that returns false stops the listing (and should set `error`).
bool forEachChildRow(RoadClient& road, const std::string& parentId, bool onlyDiff,
                     const std::function<bool(const Json& row)>& onRow, std::string& error);

// The message of an ErrorReply, or empty for any other reply.
std::string replyError(const Json& reply);

}  // namespace zt::app
