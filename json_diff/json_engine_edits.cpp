// json.slice, json.stepDiff, json.setMatch, json.copyNodes, json.undo, json.redo,
// json.save and json.swap of the JSON engine.
#include "json_diff/json_engine.h"

namespace zt::json {

namespace {
Json notBuilt() { return Json{{"error", "Not implemented yet."}}; }
}  // namespace

Json JsonEngine::slice(const Json&) { return notBuilt(); }
Json JsonEngine::setMatch(const Json&) { return notBuilt(); }
Json JsonEngine::stepDiff(const Json&) { return notBuilt(); }
Json JsonEngine::copyNodes(const Json&) { return notBuilt(); }
Json JsonEngine::undo(const Json&) { return notBuilt(); }
Json JsonEngine::redo(const Json&) { return notBuilt(); }
Json JsonEngine::save(const Json&) { return notBuilt(); }
Json JsonEngine::swap(const Json&) { return notBuilt(); }

}  // namespace zt::json
