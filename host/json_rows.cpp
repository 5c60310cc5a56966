/*
 * Lists a parent row's children by sending json.children requests one after another, each starting
 * where the last page ended, and handing each item to the callback.
 */
#include "host/json_rows.h"

#include <cstdint>

namespace zt::app {

namespace {

constexpr int kChildrenPage = 5000;  // the most rows json.children gives at once

}  // namespace

std::string replyError(const Json& reply) {
  if (reply.value("type", "") != "error") return {};
  return reply.value("message", std::string("the request failed"));
}

bool forEachChildRow(RoadClient& road, const std::string& parentId, bool onlyDiff,
                     const std::function<bool(const Json& row)>& onRow, std::string& error) {
  for (std::int64_t offset = 0;;) {
    Json reply = road.call({{"type", "json.children"}, {"parentId", parentId}, {"onlyDiff", onlyDiff},
                            {"offset", offset}, {"limit", kChildrenPage}});
    // Assigned on each page, so a good reply leaves `error` empty before the callback runs.
    if (error = replyError(reply); !error.empty()) return false;
    const Json& page = reply["result"];
    const Json& items = page["items"];
    for (const Json& item : items) {
      if (!onRow(item)) return false;
    }
    offset += static_cast<std::int64_t>(items.size());
    // An empty page ends the listing even below the total; otherwise the same offset would be
    // asked for endlessly.
    if (items.empty() || offset >= page.value("filteredTotal", static_cast<std::int64_t>(0))) return true;
  }
}

}  // namespace zt::app
