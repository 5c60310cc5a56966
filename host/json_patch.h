// The JSON Patch (RFC 6902) that turns the left document of the open JSON comparison into
// the right one, read from the engine's rows through the road: members by key, array
// elements where the engine paired them, moves where key-matched elements changed order.
// Values are the right file's own bytes at the offsets the engine reports.
#pragma once

#include <string>

#include "host/road_client.h"

namespace zt::app {

// `root` is the root row of the json.open snapshot; `rightPath` the right file the engine
// read. An NDJSON pair is patched as the array of its records. Returns false and sets
// `error` on failure.
bool buildJsonPatch(RoadClient& road, const Json& root, const std::string& rightPath, Json& patch,
                    std::string& error);

}  // namespace zt::app
